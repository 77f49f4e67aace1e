/*
 * Shows a date-time value as a date or a time in the picker's format and reads typed or
 * calendar-picked input back into it. Text typed in the browser is stored by takeValue and only
 * parsed when the Change event fires. Bad text is refused with an exception, and the box is sent
 * its old value. Good text replaces only the date or only the time part, keeping the other part.
 * Change handlers run only when the value really differs.
 */
#include "platform/web/DateTimePicker.h"

#include "platform/data/FormatSettings.h"
#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <cctype>
#include <stdexcept>

namespace web {

namespace {

// True when "AM" appears anywhere in any letter case: "HH:mm AM" is true and "HH:mm" is false. A
// format shorter than two characters never matches.
bool hasAmMarker(const std::string& f) {
  for (size_t i = 0; i + 1 < f.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(f[i])) == 'A' && std::toupper(static_cast<unsigned char>(f[i + 1])) == 'M')
      return true;
  return false;
}

// The settings a picker reads and writes with: its date format (and the separator it uses) and
// the day-half markers of the session's language.
data::FormatSettings pickerSettings(const std::string& dateFormat, bool arabic) {
  data::FormatSettings fs = data::FormatSettings::defaults();
  fs.shortDateFormat = dateFormat;
  // The separator is the first non-letter of the format ("dd/mm/yyyy" gives '/', "dd-mm-yyyy"
  // gives '-'). A format of letters only keeps the default separator.
  for (char c : dateFormat)
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      fs.dateSeparator = c;
      break;
    }
  if (arabic) {
    fs.timeAMString = "ص";
    fs.timePMString = "م";
  }
  return fs;
}

}  // namespace

DateTimePicker::DateTimePicker(Control* parent, std::string name) : Control(parent, std::move(name)) {
  // What the user typed reaches the server when the box is left, to be read as a date or time.
  setEvent(EventType::Change, true);
  value_ = data::today();
}

void DateTimePicker::setKind(PickerKind k) {
  if (kind_ == k) return;
  kind_ = k;
  changed();
}

void DateTimePicker::setDateFormat(std::string f) {
  if (f.empty() || f == dateFormat_) return;
  dateFormat_ = std::move(f);
  changed();
}

void DateTimePicker::setTimeFormat(std::string f) {
  if (f.empty() || f == timeFormat_) return;
  timeFormat_ = std::move(f);
  changed();
}

bool DateTimePicker::twelveHour() const { return hasAmMarker(timeFormat_); }

void DateTimePicker::setDateTime(data::DateTime v) {
  // A pending typed text is dropped even when the value stays the same, so a later Change does not
  // parse it.
  hasTyped_ = false;
  if (v == value_) return;
  value_ = v;
  changed();
}

data::DateTime DateTimePicker::date() const { return data::dateOf(value_); }
data::DateTime DateTimePicker::time() const { return data::timeOf(value_); }

std::string DateTimePicker::pattern() const {
  if (kind_ == PickerKind::Date) return dateFormat_;
  // For a time picker, timeFormat_ only chooses between 12 and 24 hours; the shown pattern is
  // always one of these two.
  return twelveHour() ? "hh:nn ampm" : "hh:nn";
}

std::string DateTimePicker::text() const {
  auto fs = pickerSettings(dateFormat_, session().rtl());
  return data::formatDateTime(pattern(), value_, fs);
}

void DateTimePicker::setReadOnly(bool r) {
  if (readOnly_ == r) return;
  readOnly_ = r;
  changed();
}

bool DateTimePicker::parse(const std::string& text, data::DateTime& out) const {
  auto fs = pickerSettings(dateFormat_, session().rtl());
  if (kind_ == PickerKind::Date) {
    auto d = data::tryStrToDate(text, fs);
    if (!d) return false;
    // The time part of the current value is kept. A picker at 10:30 given a new date holds that
    // date at 10:30.
    out = data::composeDateTime(*d, data::timeOf(value_));
  } else {
    auto t = data::tryStrToTime(text, fs);
    if (!t) return false;
    out = data::composeDateTime(data::dateOf(value_), *t);
  }
  return true;
}

bool DateTimePicker::acceptsValue(const ClientValue& v) const { return std::holds_alternative<std::string>(v); }

void DateTimePicker::takeValue(const ClientValue& v) {
  typed_ = std::get<std::string>(v);
  hasTyped_ = true;
}

void DateTimePicker::fire(EventType t) {
  if (t == EventType::Change && hasTyped_) {
    // Cleared before parsing, so a refused text is not parsed again on the next event.
    hasTyped_ = false;
    data::DateTime v = 0;
    if (!parse(typed_, v)) {
      changed();  // the box shows the value it had
      bool ar = session().rtl();
      std::string what = kind_ == PickerKind::Date ? (ar ? "تاريخ" : "date") : (ar ? "وقت" : "time");
      throw std::runtime_error(ar ? "'" + typed_ + "' ليس " + what + " صحيحاً"
                                  : "'" + typed_ + "' is not a valid " + what);
    }
    bool differs = v != value_;
    value_ = v;
    changed();  // shown again in the picker's own format
    // An unchanged value is shown again in the picker's format, but no change handler runs.
    if (!differs) return;
  }
  Control::fire(t);
}

bool DateTimePicker::acceptsEvent(std::string_view name, const EventArgs& args) const {
  // Only date pickers take calendar picks, and only with a "d" that parses, which lets fireEvent
  // dereference the parse result unchecked.
  return name == "pick" && kind_ == PickerKind::Date && data::parseIsoText(args.text("d")).has_value();
}

void DateTimePicker::fireEvent(std::string_view, const EventArgs& args) {
  data::DateTime d = data::dateOf(*data::parseIsoText(args.text("d")));
  hasTyped_ = false;
  data::DateTime v = data::composeDateTime(d, data::timeOf(value_));
  bool differs = v != value_;
  value_ = v;
  changed();
  if (differs) Control::fire(EventType::Change);
}

void DateTimePicker::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.field("text", text());
  w.field("pk", kind_ == PickerKind::Date ? "date" : "time");
  // Only the first ten characters of the ISO text (yyyy-mm-dd) are sent, which is the day the
  // calendar marks.
  if (kind_ == PickerKind::Date) w.field("iso", data::toIsoText(data::dateOf(value_)).substr(0, 10));
  if (readOnly_) w.field("ro", true);
}

}  // namespace web
