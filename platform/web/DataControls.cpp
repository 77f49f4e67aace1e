/*
 * Binds controls to dataset fields and drives data-entry buttons from dataset state. A FieldLink
 * watches one dataset and finds its named field on demand. It calls its owner's sync whenever the
 * dataset, the field name, or that field changes. The bound controls share one cycle: sync copies
 * the field into the control, takeValue stores what the browser sent, and fire on Change writes it
 * back through link_.edit() with writing_ set, then syncs again. If the write throws, the control
 * is restored or kept for correction, and the error is rethrown. DataButtons enables buttons named
 * btn_<Action>_<Dataset> from their dataset's state and gives them default click actions.
 */
#include "platform/web/DataControls.h"

#include "platform/web/Form.h"
#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace web {

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes. For example, U+0627 is below 0x800, so it becomes
// 0xC0|(0x627>>6) = 0xD8 followed by 0x80|0x27 = 0xA7.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Compares byte by byte with ASCII-style tolower; strings of different lengths are never equal.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// --- FieldLink ---

FieldLink::FieldLink(std::function<void()> changed) : changed_(std::move(changed)) {}

FieldLink::~FieldLink() {
  // Unregisters so the dataset no longer calls back into a destroyed link.
  if (dataset_) dataset_->removeObserver(this);
}

void FieldLink::setDataSet(data::Dataset* ds) {
  // Setting the same dataset again does nothing and sends no callback.
  if (ds == dataset_) return;
  if (dataset_) dataset_->removeObserver(this);
  dataset_ = ds;
  if (dataset_) dataset_->addObserver(this);
  // The owner resyncs against the new dataset, or against none.
  changed_();
}

void FieldLink::setFieldName(std::string name) {
  if (name == fieldName_) return;
  fieldName_ = std::move(name);
  changed_();
}

data::Field* FieldLink::field() const {
  // With no dataset, an inactive one or an empty name, the result is null, so callers treat
  // "unbound" and "not found" alike.
  if (!dataset_ || !dataset_->active() || fieldName_.empty()) return nullptr;
  return dataset_->findField(fieldName_);
}

bool FieldLink::canModify() const {
  data::Field* f = field();
  // Modifiable only when the field exists, neither the dataset nor the field is read-only, and the
  // field's kind is FieldKind::Data.
  return f && !dataset_->readOnly && !f->readOnly && f->fieldKind() == data::FieldKind::Data;
}

data::Field& FieldLink::edit() {
  data::Field* f = field();
  if (!f) throw data::DatasetError("Field '" + fieldName_ + "' not found");
  // A dataset already in Edit or Insert is not asked to edit again.
  if (dataset_->state() != data::DatasetState::Edit && dataset_->state() != data::DatasetState::Insert)
    dataset_->edit();
  // The dataset's edit may have run events that closed or changed it.
  f = field();
  if (!f) throw data::DatasetError("Field '" + fieldName_ + "' not found");
  return *f;
}

void FieldLink::fieldChanged(data::Dataset&, data::Field& f) {
  // The name match ignores case; changes to other fields do not resync the owner.
  if (equalsNoCase(f.fieldName(), fieldName_)) changed_();
}

void FieldLink::dataSetDestroyed(data::Dataset&) {
  // The dataset is being destroyed, so the pointer is dropped without removeObserver.
  dataset_ = nullptr;
  changed_();
}

std::string fieldInputChars(const data::Field& field) {
  // Candidates: the field's own valid characters, printable ASCII and the Arabic letters; when
  // the field takes every candidate there is no filter.
  std::u32string candidates = field.validChars;
  for (char32_t c = 0x20; c < 0x7F; ++c) candidates += c;
  for (char32_t c = 0x600; c < 0x700; ++c) candidates += c;
  std::string out;
  bool all = true;
  std::u32string seen;
  for (char32_t c : candidates) {
    // validChars may repeat printable ASCII or Arabic letters; each character is tested once.
    if (seen.find(c) != std::u32string::npos) continue;
    seen += c;
    if (field.isValidChar(c)) appendUtf8(out, c);
    else all = false;
  }
  // An empty result means no filter, which matches Edit's empty allowed set meaning "any". If, for
  // example, validChars lists the digits and isValidChar accepts nothing else, the result is those
  // digits in validChars order.
  return all ? std::string() : out;
}

// --- DataEditT ---

template <class Base>
DataEditT<Base>::DataEditT(Control* parent, std::string name) : Base(parent, std::move(name)), DataBinding([this] { sync(); }) {
  // The typed text reaches the server when the edit is left, to be written to the field.
  this->setEvent(EventType::Change, true);
  // At construction no dataset is set, so the edit starts empty and read-only, because canModify
  // is false.
  sync();
}

template <class Base>
void DataEditT<Base>::setReadOnly(bool r) {
  // The user's flag is kept apart; sync combines it with the field's own writability.
  userReadOnly_ = r;
  sync();
}

template <class Base>
void DataEditT<Base>::sync() {
  // Skipped while this control writes its field, so the change notice echoed back does not
  // overwrite the text mid-write.
  if (writing_) return;
  data::Field* f = link_.field();
  bool ro = userReadOnly_ || !link_.canModify();
  std::string chars = f ? fieldInputChars(*f) : std::string();
  // The length limit comes from the field size only for string fields; other types get 0, which
  // means no limit.
  int max = f && f->dataType() == data::FieldType::String ? f->size() : 0;
  std::string text = f ? f->text() : std::string();
  // The control now mirrors the field, so a later Change with no new typing writes nothing.
  typed_ = false;
  if (this->readOnly_ != ro || this->text_ != text || this->maxLength_ != max || this->allowedChars() != chars) {
    this->readOnly_ = ro;
    this->text_ = std::move(text);
    this->maxLength_ = max;
    // allowed_ is private in Edit, so it is set through the setter.
    this->setAllowedChars(std::move(chars));
    this->changed();
  }
}

template <class Base>
void DataEditT<Base>::takeValue(const ClientValue& v) {
  // Base::takeValue cleans the text first; typed_ records that the browser sent new text.
  Base::takeValue(v);
  typed_ = true;
}

template <class Base>
void DataEditT<Base>::fire(EventType t) {
  if (t == EventType::Change && typed_) {
    // The typed text is copied now because sync, or the failure path, replaces text_.
    std::string typed = this->text_;
    try {
      writing_ = true;
      data::Field& f = link_.edit();
      f.setTextValue(typed);
      writing_ = false;
    } catch (...) {
      writing_ = false;
      // The field kept its value; the edit keeps what was typed and the focus, to be mended.
      this->text_ = typed;
      this->changed();
      this->setFocus();
      throw;
    }
    // Shows the field's text as it now reads, which may differ from what was typed.
    sync();
  }
  // The base handlers run after the write, so onChange sees the field already updated; after a
  // failed write they do not run.
  Base::fire(t);
}

// The template is defined in this file, so each used base needs an explicit instantiation.
template class DataEditT<Edit>;
template class DataEditT<Memo>;

// --- DBCheckBox ---

DBCheckBox::DBCheckBox(Control* parent, std::string name) : CheckBox(parent, std::move(name)), DataBinding([this] { sync(); }) {
  setEvent(EventType::Change, true);
  sync();
}

void DBCheckBox::setReadOnly(bool r) {
  userReadOnly_ = r;
  sync();
}

void DBCheckBox::sync() {
  if (writing_) return;
  data::Field* f = link_.field();
  bool ro = userReadOnly_ || !link_.canModify();
  // With no field, the box shows unchecked.
  bool on = f && f->asBoolean();
  if (ro != readOnly_ || on != checked_) {
    readOnly_ = ro;
    checked_ = on;
    changed();
  }
}

// The browser's state is stored as is; fire compares it with the field.
void DBCheckBox::takeValue(const ClientValue& v) { checked_ = std::get<bool>(v); }

void DBCheckBox::fire(EventType t) {
  if (t == EventType::Change || t == EventType::Click) {
    data::Field* f = link_.field();
    // Writes only when the box differs from the field's boolean.
    if (f && checked_ != f->asBoolean()) {
      bool wanted = checked_;
      try {
        writing_ = true;
        link_.edit().setAsBoolean(wanted);
        writing_ = false;
      } catch (...) {
        writing_ = false;
        // sync shows the field's value again, and changed() resends the box even when sync found
        // nothing to update.
        sync();
        changed();
        throw;
      }
      sync();
    }
  }
  // CheckBox::fire then runs the Change handlers and the base click.
  CheckBox::fire(t);
}

void DBCheckBox::click() {
  // Ignored when read-only. The box toggles directly and reports the change, then writes through
  // fire.
  if (readOnly_) return;
  checked_ = !checked_;
  changed();
  fire(EventType::Change);
}

// --- DBText ---

DBText::DBText(Control* parent, std::string name) : Label(parent, std::move(name)), DataBinding([this] { sync(); }) { sync(); }

void DBText::sync() {
  data::Field* f = link_.field();
  // Shows the field's display text, or an empty caption when unbound.
  setCaption(Text(f ? f->displayText() : std::string()));
}

// --- DBLookupComboBox ---

bool sameKeyValue(const data::Value& a, const data::Value& b) {
  // Two null or empty keys match; a null or empty key never matches a real one.
  if (a.isNullOrEmpty() || b.isNullOrEmpty()) return a.isNullOrEmpty() && b.isNullOrEmpty();
  try {
    if (a.isNumber() && b.isNumber()) return a.asFloat() == b.asFloat();
    if (a.isNumber() || b.isNumber()) {
      // A key kept as text in one place and as a number in the other ("7" and 7).
      const data::Value& num = a.isNumber() ? a : b;
      // The text side must parse fully as a number: "7" matches 7, but "7x" and "" do not.
      std::string text = (a.isNumber() ? b : a).asString();
      char* end = nullptr;
      double d = std::strtod(text.c_str(), &end);
      return !text.empty() && end && *end == '\0' && d == num.asFloat();
    }
    return a.asString() == b.asString();
  } catch (const std::exception&) {
    return false;
  }
}

DBLookupComboBox::DBLookupComboBox(Control* parent, std::string name)
    : Control(parent, std::move(name)), DataBinding([this] { sync(); }) {
  // The list observer keeps a back-pointer to this combo.
  list_.owner = this;
  setEvent(EventType::Change, true);
}

DBLookupComboBox::~DBLookupComboBox() {
  if (list_.dataset) list_.dataset->removeObserver(&list_);
}

void DBLookupComboBox::setListDataSet(data::Dataset* ds) {
  // Setting the same list dataset again does nothing.
  if (ds == list_.dataset) return;
  if (list_.dataset) list_.dataset->removeObserver(&list_);
  list_.dataset = ds;
  if (ds) ds->addObserver(&list_);
  refreshList();
}

void DBLookupComboBox::setKeyField(std::string name) {
  keyField_ = std::move(name);
  refreshList();
}

void DBLookupComboBox::setListField(std::string name) {
  listField_ = std::move(name);
  refreshList();
}

void DBLookupComboBox::setReadOnly(bool r) {
  if (userReadOnly_ == r) return;
  userReadOnly_ = r;
  changed();
}

void DBLookupComboBox::refreshList() {
  // items_ and keys_ are rebuilt in parallel, so index i in each refers to the same list row.
  items_.clear();
  keys_.clear();
  data::Dataset* ds = list_.dataset;
  // If the key field or the list field is missing, the list stays empty.
  data::Field* key = ds && ds->active() ? ds->findField(keyField_) : nullptr;
  data::Field* text = ds && ds->active() ? ds->findField(listField_) : nullptr;
  if (key && text) {
    int n = ds->recordCount();
    items_.reserve(static_cast<size_t>(n));
    keys_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      ds->readRow(i, [&] {
        keys_.push_back(key->value());
        items_.push_back(text->displayText());
      });
  }
  // Marks the list for resending on the next update.
  itemsChanged_ = true;
  // Matches the current key against the new list.
  sync();
}

int DBLookupComboBox::indexOfKey(const data::Value& key) const {
  // A null or empty key selects nothing; otherwise the first matching row wins.
  if (key.isNullOrEmpty()) return -1;
  for (size_t i = 0; i < keys_.size(); ++i)
    if (sameKeyValue(keys_[i], key)) return static_cast<int>(i);
  return -1;
}

void DBLookupComboBox::sync() {
  if (writing_) return;
  // A key found in no row gives -1.
  itemIndex_ = indexOfKey(keyValue());
  changed();  // the choice or the read-only state may have changed with the dataset
}

data::Value DBLookupComboBox::keyValue() const {
  // With no field name, the combo keeps its own key in ownKey_, unbound from any field.
  if (link_.fieldName().empty()) return ownKey_;
  data::Field* f = link_.field();
  return f ? f->value() : data::Value::null();
}

void DBLookupComboBox::setKeyValue(const data::Value& key) {
  if (link_.fieldName().empty()) {
    ownKey_ = key;
    sync();
    return;
  }
  // A bound combo writes through the field link, which may throw.
  link_.edit().setValue(key);
}

std::string DBLookupComboBox::text() const {
  return itemIndex_ >= 0 && itemIndex_ < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(itemIndex_)]
                                                                          : std::string();
}

bool DBLookupComboBox::acceptsValue(const ClientValue& v) const {
  auto* i = std::get_if<int64_t>(&v);
  // Accepts only int64 values from -1 to size-1, the same check ItemsControl makes.
  return i && *i >= -1 && *i < static_cast<int64_t>(items_.size());
}

void DBLookupComboBox::takeValue(const ClientValue& v) { itemIndex_ = static_cast<int>(std::get<int64_t>(v)); }

bool DBLookupComboBox::editable() const {
  if (userReadOnly_) return false;
  // A bound field must be modifiable; an unbound combo is not restricted by any field.
  if (!link_.fieldName().empty() && !link_.canModify()) return false;
  return Control::editable();
}

void DBLookupComboBox::fire(EventType t) {
  if (t == EventType::Change) {
    // -1, or an index beyond the keys, gives a null key, which clears the field.
    data::Value chosen =
        itemIndex_ >= 0 && itemIndex_ < static_cast<int>(keys_.size()) ? keys_[static_cast<size_t>(itemIndex_)] : data::Value::null();
    // Writes only when the key really changes; for example, row key "7" against a field holding 7
    // writes nothing.
    if (!sameKeyValue(chosen, keyValue())) {
      try {
        writing_ = true;
        setKeyValue(chosen);
        writing_ = false;
      } catch (...) {
        writing_ = false;
        sync();  // the choice shown again from the field
        throw;
      }
      sync();
    }
  }
  // The base handlers run after the key has been written.
  Control::fire(t);
}

void DBLookupComboBox::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  // The full item list is sent on the first full write or after a refresh; other updates carry
  // only the index.
  if (!writingUpdate() || itemsChanged_) {
    w.key("items").beginArray();
    for (const auto& item : items_) w.value(item);
    w.endArray();
    itemsChanged_ = false;
  }
  w.field("idx", itemIndex_);
  // Mirrors the read-only checks in editable(), without Control::editable().
  if (userReadOnly_ || (!link_.fieldName().empty() && !link_.canModify())) w.field("ro", true);
}

// --- DataButtons ---

DataButtons::DataButtons(Form& form) : Component(&form, "DataButtons"), form_(form) {}

DataButtons::~DataButtons() {
  // Datasets already destroyed were set to null, so they are skipped.
  for (auto& [name, ds] : datasets_)
    if (ds) ds->removeObserver(this);
}

bool DataButtons::parseName(std::string_view name, std::string& action, std::string& dataset) {
  // The "btn_" prefix is matched without regard to case. For example, "BTN_save_Orders" gives
  // action "Save" and dataset "Orders".
  if (name.size() < 4 || !equalsNoCase(name.substr(0, 4), "btn_")) return false;
  std::string_view rest = name.substr(4);
  size_t cut = rest.find('_');
  // Both parts must be non-empty: "btn__X" and "btn_Add_" are rejected. Only the first underscore
  // splits, so "btn_Del_order_lines" names "order_lines".
  if (cut == std::string_view::npos || cut == 0 || cut + 1 >= rest.size()) return false;
  std::string_view act = rest.substr(0, cut);
  static const char* const actions[] = {"Add", "Edit", "Save", "Cancel", "Del"};
  for (const char* a : actions)
    if (equalsNoCase(act, a)) {
      // The canonical spelling is returned, so update can compare actions exactly.
      action = a;
      dataset = std::string(rest.substr(cut + 1));
      return true;
    }
  return false;
}

void DataButtons::setDataSet(const std::string& name, data::Dataset* ds) {
  // An entry with the same name, in any case, is replaced and its observer removed; the new entry
  // goes at the end.
  for (auto it = datasets_.begin(); it != datasets_.end(); ++it)
    if (equalsNoCase(it->first, name)) {
      if (it->second) it->second->removeObserver(this);
      datasets_.erase(it);
      break;
    }
  datasets_.emplace_back(name, ds);
  if (ds) ds->addObserver(this);
  update();
}

data::Dataset* DataButtons::find(const std::string& name) const {
  for (const auto& [n, ds] : datasets_)
    if (equalsNoCase(n, name)) return ds;
  return nullptr;
}

void DataButtons::dataSetDestroyed(data::Dataset& ds) {
  for (auto& [name, d] : datasets_)
    if (d == &ds) d = nullptr;
  update();
}

void DataButtons::update(data::Dataset&) { update(); }

void DataButtons::update() {
  std::string action, dsName;
  // Every button on the form is rechecked each time; components that are not buttons, or whose
  // names do not parse, are skipped.
  for (Component* c : form_.components()) {
    auto* button = dynamic_cast<Button*>(c);
    if (!button || !parseName(button->name(), action, dsName)) continue;
    data::Dataset* ds = find(dsName);
    // A button stays disabled unless its dataset is found and active.
    bool on = false;
    if (ds && ds->active()) {
      auto st = ds->state();
      bool browsing = st == data::DatasetState::Browse;
      bool editing = st == data::DatasetState::Edit || st == data::DatasetState::Insert;
      // Add and Edit need Browse, Save and Cancel need Edit or Insert, and Del needs Browse with
      // at least one record.
      if (action == "Add" || action == "Edit") on = browsing;
      else if (action == "Save" || action == "Cancel") on = editing;
      else if (action == "Del") on = browsing && ds->recordCount() > 0;
    }
    button->setEnabled(on);
    // Del gets no default handler. A button already bound, or one with its own click handler, is
    // skipped, so each button id is bound at most once.
    if (action == "Del" || bound_.count(button->id()) || button->handles(EventType::Click)) continue;
    bound_.insert(button->id());
    // The default action looks the dataset up when clicked, so a rebound dataset is used.
    button->onClick([this, action, dsName] {
      data::Dataset* d = find(dsName);
      // If the dataset is no longer registered when the button is clicked, the click does nothing.
      if (!d) return;
      if (action == "Add") d->insert();
      else if (action == "Edit") d->edit();
      else if (action == "Save") d->post();
      else if (action == "Cancel") d->cancel();
    });
  }
}

}  // namespace web
