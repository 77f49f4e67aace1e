/*
 * Implements the plain controls: setters that report real changes, intake of the values the
 * browser sends, and the properties written for the browser. Each setter stores through assign, so
 * changed() runs only when the value actually differs. A browser value is first checked by
 * acceptsValue and then stored by takeValue. takeValue usually skips changed(), because the
 * browser already shows that value; Edit is the exception, and reports a change when cleaning
 * altered the text. Each writeProps writes the base properties first, then only the fields that
 * differ from their defaults, under short keys. Image keeps session-only bytes in a private Data
 * block and serves them under a versioned URL.
 */
#include "platform/web/Controls.h"

#include "platform/web/Form.h"
#include "platform/web/Images.h"
#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <algorithm>

namespace web {

namespace {

// Any value other than Center or Right, Left included, maps to "left".
const char* textAlignName(TextAlign a) {
  switch (a) {
    case TextAlign::Center: return "center";
    case TextAlign::Right: return "right";
    default: return "left";
  }
}

// Splits UTF-8 text into its characters (each a short string of bytes).
std::vector<std::string_view> utf8Chars(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The byte count comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives
    // 3 and 11110xxx gives 4. A stray continuation byte or an invalid lead byte counts as one
    // character of 1 byte. For example, C3 A9 gives C3 >> 5 == 6, so both bytes form one
    // character.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off at the end of the text is clamped to the bytes left. For example, a
    // 3-byte lead byte with only 1 byte remaining yields a 1-byte piece, so substr never reads
    // past the end.
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Returns true only when the slot held a different value; the setters use this to call changed()
// once per real change, and to skip it when the same value is set again.
template <class T>
bool assign(T& slot, T value) {
  if (slot == value) return false;
  slot = std::move(value);
  return true;
}

}  // namespace

// --- Label ---

void Label::setAlignment(TextAlign a) { if (assign(alignment_, a)) changed(); }
void Label::setWordWrap(bool w) { if (assign(wordWrap_, w)) changed(); }

void Label::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  if (alignment_ != TextAlign::Left) w.field("ta", textAlignName(alignment_));
  if (wordWrap_) w.field("wrap", true);
}

// --- Edit ---

std::string Edit::clean(std::string t) const {
  // With no character filter and no length limit, the text is returned untouched.
  if (allowed_.empty() && maxLength_ <= 0) return t;
  auto allowed = utf8Chars(allowed_);
  std::string out;
  int count = 0;
  for (auto ch : utf8Chars(t)) {
    // kind() is virtual, so this branch applies to Memo. There a newline is always kept, needs no
    // place in the allowed set and does not count toward maxLength.
    if (ch == "\n" && kind() == std::string_view("memo")) { out += ch; continue; }
    // Characters are compared as whole UTF-8 sequences, so a multi-byte character in the allowed
    // set matches as one unit.
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), ch) == allowed.end()) continue;
    // Worked case: maxLength 3, allowed "0123456789", typed "12a345". The characters 1 and 2 are
    // kept, a is skipped, 3 brings the count to 3, and 4 stops the loop, giving "123".
    if (maxLength_ > 0 && count >= maxLength_) break;
    out += ch;
    ++count;
  }
  return out;
}

void Edit::setText(std::string t) { if (assign(text_, std::move(t))) changed(); }
void Edit::setPasswordMask(bool on) { if (assign(password_, on)) changed(); }
// A negative length is stored as 0, which means no limit.
void Edit::setMaxLength(int n) { if (assign(maxLength_, std::max(0, n))) changed(); }
void Edit::setAllowedChars(std::string chars) { if (assign(allowed_, std::move(chars))) changed(); }
void Edit::setReadOnly(bool r) { if (assign(readOnly_, r)) changed(); }
void Edit::setAlignment(TextAlign a) { if (assign(alignment_, a)) changed(); }

bool Edit::acceptsValue(const ClientValue& v) const { return std::holds_alternative<std::string>(v); }

// Precondition: acceptsValue has confirmed that the value holds a string; std::get throws
// otherwise.
void Edit::takeValue(const ClientValue& v) {
  const auto& typed = std::get<std::string>(v);
  std::string kept = clean(typed);
  if (kept != typed) changed();  // the browser shows what was kept
  text_ = std::move(kept);
}

void Edit::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.field("text", text_);
  if (password_) w.field("pw", true);
  // A maxLength of 0 (no limit) is left out.
  if (maxLength_) w.field("max", maxLength_);
  if (!allowed_.empty()) w.field("chars", allowed_);
  if (readOnly_) w.field("ro", true);
  if (alignment_ != TextAlign::Left) w.field("ta", textAlignName(alignment_));
}

// --- Memo ---

std::vector<std::string> Memo::lines() const {
  std::vector<std::string> out;
  // Empty text gives no lines at all, not one empty line.
  if (text_.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t nl = text_.find('\n', start);
    std::string line = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // A trailing carriage return is dropped, so CRLF text splits the same way as LF text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
    // A final newline adds no empty last line. "a\nb\n" gives {"a","b"}, while "a\n\nb" gives
    // {"a","","b"}.
    if (start == text_.size()) break;
  }
  return out;
}

void Memo::addLine(const std::string& line) {
  // The separator is added only when text already exists, so the first line has no leading
  // newline; going through setText reports the change.
  setText(text_.empty() ? line : text_ + "\n" + line);
}

void Memo::setWordWrap(bool w) { if (assign(wordWrap_, w)) changed(); }

void Memo::writeProps(JsonWriter& w) const {
  Edit::writeProps(w);
  // A memo wraps by default, so only turning wrapping off is written.
  if (!wordWrap_) w.field("nowrap", true);
}

// --- Button ---

bool Button::loadGlyph(const std::string& path) {
  // An empty URL from the store counts as failure; it is still assigned, so the glyph is cleared.
  std::string url = ImageStore::instance().addFile(path);
  if (assign(glyph_, url)) changed();
  return !url.empty();
}

void Button::clearGlyph() { if (assign(glyph_, std::string())) changed(); }

// The result is kept as an int, where 0 means none; the enum is only forward-declared here, with
// int as its underlying type.
ModalResult Button::modalResult() const { return static_cast<ModalResult>(modalResult_); }
void Button::setModalResult(ModalResult r) { modalResult_ = static_cast<int>(r); }

void Button::click() {
  Control::click();
  // Runs after the base click. It sets the form's result only when a result is set and the button
  // has a form.
  if (modalResult_ && form()) form()->setModalResult(static_cast<ModalResult>(modalResult_));
}

void Button::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  if (!glyph_.empty()) w.field("img", glyph_);
  // A button always answers clicks (its modal result closes the form even without a handler).
  if (modalResult_ && !handles(EventType::Click)) w.field("mr", true);
}

// --- CheckBox and RadioButton ---

void CheckBox::setChecked(bool c) { if (assign(checked_, c)) changed(); }
void CheckBox::setReadOnly(bool r) { if (assign(readOnly_, r)) changed(); }

bool CheckBox::acceptsValue(const ClientValue& v) const { return std::holds_alternative<bool>(v); }
// The browser already shows the new state, so nothing is reported back.
void CheckBox::takeValue(const ClientValue& v) { checked_ = std::get<bool>(v); }

void CheckBox::fire(EventType t) {
  // A browser Click and a Change are handled alike: the Change handlers run first, then the base
  // click path.
  if (t == EventType::Change || t == EventType::Click) {
    Control::fire(EventType::Change);
    Control::click();
  } else {
    Control::fire(t);
  }
}

// Toggles through setChecked so the change is reported. fire(Change) then reaches Control::click,
// not this override, so there is no recursion.
void CheckBox::click() {
  setChecked(!checked_);
  fire(EventType::Change);
}

void CheckBox::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  if (checked_) w.field("chk", true);
  if (readOnly_) w.field("ro", true);
}

void RadioButton::setChecked(bool c) {
  CheckBox::setChecked(c);
  // Unchecking, or having no parent, leaves the siblings alone.
  if (!c || !parent()) return;
  // Siblings are unchecked through CheckBox::setChecked, so each reports its change without
  // running this sibling-clearing loop again.
  for (Control* sib : parent()->controls())
    if (sib != this)
      if (auto* r = dynamic_cast<RadioButton*>(sib)) r->CheckBox::setChecked(false);
}

// Fields are set directly with no changed(), because the browser has already unchecked the other
// buttons itself.
void RadioButton::takeValue(const ClientValue& v) {
  bool on = std::get<bool>(v);
  if (!on) {  // the browser unchecks a radio button only by checking another one
    checked_ = false;
    return;
  }
  checked_ = true;
  if (parent())
    for (Control* sib : parent()->controls())
      if (sib != this)
        if (auto* r = dynamic_cast<RadioButton*>(sib)) r->checked_ = false;
}

void RadioButton::click() {
  // Clicking an already checked button changes nothing but still fires Change.
  if (!checked_) setChecked(true);
  fire(EventType::Change);
}

// --- Lists ---

void ItemsControl::setItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // A new item list always clears the selection, even if the old selected text is still present.
  itemIndex_ = -1;
  changed();
}

void ItemsControl::addItem(std::string item) {
  // The selection index is kept as it was.
  items_.push_back(std::move(item));
  changed();
}

void ItemsControl::setItemIndex(int i) {
  // Any out-of-range index, such as -5 or items.size(), becomes -1 instead of failing.
  if (i < -1 || i >= static_cast<int>(items_.size())) i = -1;
  if (assign(itemIndex_, i)) changed();
}

std::string ItemsControl::selectedText() const {
  return itemIndex_ >= 0 && itemIndex_ < static_cast<int>(items_.size()) ? items_[itemIndex_] : std::string();
}

// Finds the first exact, case-sensitive match.
int ItemsControl::selectText(std::string_view text) {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == text) {
      setItemIndex(static_cast<int>(i));
      return static_cast<int>(i);
    }
  return -1;
}

bool ItemsControl::acceptsValue(const ClientValue& v) const {
  // Only an int64 from -1 to size-1 is accepted; that lets takeValue store it without a check.
  auto* i = std::get_if<int64_t>(&v);
  return i && *i >= -1 && *i < static_cast<int64_t>(items_.size());
}

void ItemsControl::takeValue(const ClientValue& v) { itemIndex_ = static_cast<int>(std::get<int64_t>(v)); }

void ItemsControl::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.key("items").beginArray();
  for (const auto& item : items_) w.value(item);
  w.endArray();
  // The index is always written, -1 when nothing is selected.
  w.field("idx", itemIndex_);
}

void RadioGroup::setItems(std::vector<Text> items) {
  texts_ = std::move(items);
  std::vector<std::string> picked;
  // Each bilingual Text is resolved to one string through the session's pick; texts_ keeps the
  // originals.
  for (const auto& t : texts_) picked.push_back(session().pick(t));
  ItemsControl::setItems(std::move(picked));
}

// Fewer than 1 column is raised to 1; only more than 1 is written.
void RadioGroup::setColumns(int c) { if (assign(columns_, std::max(1, c))) changed(); }

void RadioGroup::writeProps(JsonWriter& w) const {
  ItemsControl::writeProps(w);
  if (columns_ > 1) w.field("cols", columns_);
}

// --- Panels ---

void Panel::setBorder(bool b) { if (assign(border_, b)) changed(); }
void Panel::setCaptionBar(bool on) { if (assign(captionBar_, on)) changed(); }
void Panel::setAlignment(TextAlign a) { if (assign(alignment_, a)) changed(); }

void Panel::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  if (border_) w.field("border", true);
  if (captionBar_) w.field("bar", true);
  // A panel's default is centred, unlike Label and Edit, so only a non-centre alignment is
  // written.
  if (alignment_ != TextAlign::Center) w.field("ta", textAlignName(alignment_));
}

// --- Image ---

struct Image::Data {
  std::string bytes;
  std::string mime;
};

Image::Image(Control* parent, std::string name) : Control(parent, std::move(name)) {}
Image::~Image() = default;

bool Image::loadFromFile(const std::string& path) {
  // Loading a file drops any session bytes set earlier.
  data_.reset();
  std::string url = ImageStore::instance().addFile(path);
  if (assign(url_, url)) changed();
  return !url.empty();
}

void Image::setData(std::string bytes, std::string mime) {
  // Empty bytes act like clear().
  if (bytes.empty()) return clear();
  // When no type is given, it is guessed from the first bytes.
  if (mime.empty()) mime = imageMimeType(bytes);
  data_ = std::make_unique<Data>(Data{std::move(bytes), std::move(mime)});
  // The URL carries the control id and a counter that rises with each call, so each setData gives
  // a new URL; for id 42, the third call gives "/api/img/42?v=3".
  url_ = "/api/img/" + std::to_string(id()) + "?v=" + std::to_string(++version_);
  // changed() is unconditional because the URL always differs.
  changed();
}

void Image::clear() {
  data_.reset();
  if (assign(url_, std::string())) changed();
}

const std::string& Image::data() const {
  // A static empty string is returned, so the reference stays valid when there are no bytes.
  static const std::string none;
  return data_ ? data_->bytes : none;
}

const std::string& Image::dataMime() const {
  static const std::string none;
  return data_ ? data_->mime : none;
}

void Image::setStretch(bool s) { if (assign(stretch_, s)) changed(); }
void Image::setProportional(bool p) { if (assign(proportional_, p)) changed(); }
void Image::setCenter(bool c) { if (assign(center_, c)) changed(); }

void Image::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  if (!url_.empty()) w.field("src", url_);
  if (stretch_) w.field("stretch", true);
  if (proportional_) w.field("prop", true);
  if (center_) w.field("center", true);
}

std::string imageMimeType(std::string_view b) {
  // substr on shorter input returns a shorter view, so short data simply fails the comparison.
  auto starts = [&](std::string_view p) { return b.substr(0, p.size()) == p; };
  if (starts("\x89PNG")) return "image/png";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF8")) return "image/gif";
  if (starts("BM")) return "image/bmp";
  if (starts("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  // The prefix is built with an explicit length because it contains NUL characters, where a C
  // string would stop.
  if (starts(std::string_view("\0\0\1\0", 4))) return "image/x-icon";
  return "application/octet-stream";
}

// --- ProgressBar ---

void ProgressBar::setMin(int v) { if (assign(min_, v)) changed(); }
void ProgressBar::setMax(int v) { if (assign(max_, v)) changed(); }
void ProgressBar::setPosition(int v) { if (assign(position_, v)) changed(); }

void ProgressBar::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  // All three values are always written, as set, with no clamping of position to [min, max].
  w.field("min", min_).field("max", max_).field("pos", position_);
}

// --- Timer ---

Timer::Timer(Control* parent, std::string name) : Control(parent, std::move(name)) {}

// A negative interval is stored as 0.
void Timer::setInterval(int ms) { if (assign(interval_, std::max(0, ms))) changed(); }

void Timer::fire(EventType t) {
  // Only the Timer event is handled, and only when a handler is bound; any other event is dropped
  // without reaching Control::fire.
  if (t == EventType::Timer && timer_) timer_(*this);
}

void Timer::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.field("ms", interval_);
}

}  // namespace web
