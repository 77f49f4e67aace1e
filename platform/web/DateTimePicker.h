#pragma once
// A date or a time picker: a box showing the value in the picker's format, where the user types
// a date or a time (or picks a day from a month calendar). The formats are patterns of the data
// layer's date formatting: "dd/mm/yyyy", "dd-mm-yyyy"; a time format with an AM marker ("HH:mm AM")
// gives a 12-hour clock, otherwise "HH:mm" a 24-hour one.
#include "platform/data/DateTime.h"
#include "platform/web/Control.h"

#include <string>

namespace web {

enum class PickerKind : uint8_t { Date, Time };

class DateTimePicker : public Control {
public:
  explicit DateTimePicker(Control* parent, std::string name = {});
  const char* kind() const override { return "picker"; }

  PickerKind pickerKind() const { return kind_; }
  void setKind(PickerKind k);
  const std::string& dateFormat() const { return dateFormat_; }
  void setDateFormat(std::string f);
  const std::string& timeFormat() const { return timeFormat_; }
  void setTimeFormat(std::string f);
  bool twelveHour() const;

  // The value: a date-time (day count); the date part and the time part of it.
  data::DateTime dateTime() const { return value_; }
  void setDateTime(data::DateTime v);
  data::DateTime date() const;
  data::DateTime time() const;
  // The value as the box shows it.
  std::string text() const;
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool r);
  // Runs after the user changed the value.
  using Control::onChange;

  bool acceptsValue(const ClientValue& v) const override;
  void takeValue(const ClientValue& v) override;
  bool editable() const override { return !readOnly_ && Control::editable(); }
  void fire(EventType t) override;
  // "pick" (d: "yyyy-mm-dd"): a day chosen in the calendar.
  bool acceptsEvent(std::string_view name, const EventArgs& args) const override;
  void fireEvent(std::string_view name, const EventArgs& args) override;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  std::string pattern() const;
  bool parse(const std::string& text, data::DateTime& out) const;
  PickerKind kind_ = PickerKind::Date;
  std::string dateFormat_ = "dd/mm/yyyy";
  std::string timeFormat_ = "HH:mm";
  data::DateTime value_ = 0;
  std::string typed_;
  bool hasTyped_ = false;
  bool readOnly_ = false;
};

}  // namespace web
