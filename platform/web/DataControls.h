#pragma once
// Data-aware controls: an edit, a memo, a check box, a lookup combo and a text label bound to one
// field of a dataset. Each follows the dataset's current record and state: it shows the field's
// value, is read-only while the dataset cannot be changed, and writes what the user typed into
// the field (putting a browsing dataset into edit first), through the field's own text rules, so
// that a date typed wrongly is refused by the date field with its message and stored nowhere.
//
// And the data buttons of a form: a button named "btn_" + action + "_" + dataset name acts on that
// dataset and is enabled by its state (DataButtons).
#include "platform/data/Dataset.h"
#include "platform/web/Controls.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace web {

// Links a control to one field of a dataset: `changed` runs whenever what the control shows may
// have changed (state, current record, the field's value, the dataset opened, closed or gone).
class FieldLink : private data::DatasetObserver {
public:
  explicit FieldLink(std::function<void()> changed);
  ~FieldLink() override;
  FieldLink(const FieldLink&) = delete;
  FieldLink& operator=(const FieldLink&) = delete;

  data::Dataset* dataSet() const { return dataset_; }
  void setDataSet(data::Dataset* ds);
  const std::string& fieldName() const { return fieldName_; }
  void setFieldName(std::string name);
  // The bound field while the dataset is open and has it; nullptr otherwise.
  data::Field* field() const;
  // The user may change the field now: open dataset that is not read-only, a writable data field.
  bool canModify() const;
  // The field, with a browsing dataset put into edit for a change the user made.
  data::Field& edit();

private:
  void stateChanged(data::Dataset&) override { changed_(); }
  void recordChanged(data::Dataset&) override { changed_(); }
  void dataSetChanged(data::Dataset&) override { changed_(); }
  void fieldChanged(data::Dataset&, data::Field& f) override;
  void dataSetDestroyed(data::Dataset&) override;

  std::function<void()> changed_;
  data::Dataset* dataset_ = nullptr;
  std::string fieldName_;
};

// What the data-aware controls share: the dataset and the field they are bound to.
class DataBinding {
public:
  data::Dataset* dataSet() const { return link_.dataSet(); }
  void setDataSet(data::Dataset* ds) { link_.setDataSet(ds); }
  const std::string& dataField() const { return link_.fieldName(); }
  void setDataField(std::string name) { link_.setFieldName(std::move(name)); }
  // The bound field while the dataset is open and has it.
  data::Field* field() const { return link_.field(); }

protected:
  explicit DataBinding(std::function<void()> changed) : link_(std::move(changed)) {}
  FieldLink link_;
};

// The characters an edit bound to `field` lets the user type ("" for any): the field's valid
// characters, as its class narrows or widens them.
std::string fieldInputChars(const data::Field& field);

// An edit (or memo) bound to a field. The text is the field's text; a change the user made is
// written to the field when the edit is left (its change event).
template <class Base>
class DataEditT : public Base, public DataBinding {
public:
  explicit DataEditT(Control* parent, std::string name = {});
  // Read-only by the screen's choice; the edit is also read-only while the field cannot change.
  bool readOnly() const { return userReadOnly_; }
  void setReadOnly(bool r);

  void takeValue(const ClientValue& v) override;
  void fire(EventType t) override;

private:
  void sync();
  bool userReadOnly_ = false;
  bool typed_ = false;    // the text holds a change the user has not yet written
  bool writing_ = false;  // this edit is writing the field
};

extern template class DataEditT<Edit>;
extern template class DataEditT<Memo>;
using DBEdit = DataEditT<Edit>;
using DBMemo = DataEditT<Memo>;

// A check box bound to a flag field (Boolean, or an integer flag holding 0 or 1).
class DBCheckBox : public CheckBox, public DataBinding {
public:
  explicit DBCheckBox(Control* parent, std::string name = {});
  bool readOnly() const { return userReadOnly_; }
  void setReadOnly(bool r);

  void takeValue(const ClientValue& v) override;
  void fire(EventType t) override;
  void click() override;

private:
  void sync();
  bool userReadOnly_ = false;
  bool writing_ = false;
};

// A label that shows a field's display text.
class DBText : public Label, public DataBinding {
public:
  explicit DBText(Control* parent, std::string name = {});

private:
  void sync();
};

// A drop-down that shows the rows of a list dataset by their list field and stands for the key
// field's value: bound to a data field it shows the row whose key equals the field's value and
// writes the chosen row's key into it; unbound it keeps the chosen key itself.
class DBLookupComboBox : public Control, public DataBinding {
public:
  explicit DBLookupComboBox(Control* parent, std::string name = {});
  ~DBLookupComboBox() override;
  const char* kind() const override { return "lookup"; }

  data::Dataset* listDataSet() const { return list_.dataset; }
  void setListDataSet(data::Dataset* ds);
  const std::string& keyField() const { return keyField_; }
  void setKeyField(std::string name);
  const std::string& listField() const { return listField_; }
  void setListField(std::string name);
  bool readOnly() const { return userReadOnly_; }
  void setReadOnly(bool r);

  // Reads the list dataset's rows again.
  void refreshList();
  const std::vector<std::string>& items() const { return items_; }
  // The chosen row: its index in the list (-1: none), its key (null: none), its list text.
  int itemIndex() const { return itemIndex_; }
  data::Value keyValue() const;
  void setKeyValue(const data::Value& key);
  std::string text() const;
  // Runs after the user chose a row (and its key was written to the data field).
  using Control::onChange;

  bool acceptsValue(const ClientValue& v) const override;
  void takeValue(const ClientValue& v) override;
  bool editable() const override;
  void fire(EventType t) override;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  struct ListWatch : data::DatasetObserver {
    DBLookupComboBox* owner = nullptr;
    data::Dataset* dataset = nullptr;
    void dataSetChanged(data::Dataset&) override { owner->refreshList(); }
    void stateChanged(data::Dataset&) override {}
    void dataSetDestroyed(data::Dataset&) override {
      dataset = nullptr;
      owner->refreshList();
    }
  };
  void sync();
  int indexOfKey(const data::Value& key) const;
  ListWatch list_;
  std::string keyField_, listField_;
  std::vector<std::string> items_;
  std::vector<data::Value> keys_;
  data::Value ownKey_;  // unbound: the chosen key
  int itemIndex_ = -1;
  mutable bool itemsChanged_ = true;  // the browser needs the items again
  bool userReadOnly_ = false;
  bool writing_ = false;
};

// Two keys are the same value: numbers by their value (1, 1.0 and a currency 1 agree), texts as
// written, null only with null.
bool sameKeyValue(const data::Value& a, const data::Value& b);

// The data buttons of a form: every button whose name is "btn_" + action + "_" + dataset name
// (btn_Save_db, btn_Del_db2; letter case ignored) belongs to that dataset. After every open,
// scroll, insert, edit, post, cancel and delete of a dataset its buttons are enabled by its
// state: Add and Edit while browsing, Save and Cancel while editing or inserting, Del while
// browsing with at least one row; a button whose dataset is not bound (or gone) is disabled.
// Buttons without a click handler of their own act on their dataset: Add inserts, Edit edits,
// Save posts, Cancel cancels (Del is left to the screen, which asks first).
class DataButtons : public Component, private data::DatasetObserver {
public:
  explicit DataButtons(Form& form);
  ~DataButtons() override;
  // Binds the buttons named after `name` to `ds` (nullptr: they are disabled).
  void setDataSet(const std::string& name, data::Dataset* ds);
  void setDataSet(data::Dataset& ds) { setDataSet(ds.name(), &ds); }
  // Enables every data button of the form by its dataset's state now (buttons made after the
  // last call are found too).
  void update();

  // "btn_Save_db" gives action "Save" and dataset "db"; false for a name that is no data button.
  static bool parseName(std::string_view name, std::string& action, std::string& dataset);

private:
  void stateChanged(data::Dataset& ds) override { update(ds); }
  void recordChanged(data::Dataset& ds) override { update(ds); }
  void dataSetChanged(data::Dataset& ds) override { update(ds); }
  void dataSetDestroyed(data::Dataset& ds) override;
  void update(data::Dataset& ds);
  data::Dataset* find(const std::string& name) const;

  Form& form_;
  std::vector<std::pair<std::string, data::Dataset*>> datasets_;
  std::set<int> bound_;  // buttons that got the default action
};

}  // namespace web
