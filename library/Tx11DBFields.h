#pragma once
// Dataset fields that keep dates and times as integers and show them as text:
//   Tx11DateField / Tx60DateField   YYYYMMDD (Gregorian or Hijri), shown "d-m-yyyy"
//   Tx11TimeField / Tx60TimeField   HHMM, shown "hh:mm" (T11 also "hh:mm am")
// A form declares them on its dataset before opening it:
//     auto& start = db1.addField<Tx11DateField>("Date_start");
// The T11 pair is what the screens use; the T60 pair (English messages only, looser token rules)
// sits on the body-measurements screen. An edit bound to one of them accepts only the characters
// of the field's validChars (and, for the T11 time field, isValidChar).
#include <string>

#include "platform/data/Field.h"

// What both generations' date fields share: the integer YYYYMMDD shown as "d-m-yyyy" (day and
// month without leading zero, the year with four digits), the empty text for NULL.
class TxIntDateField : public data::Field {
public:
    explicit TxIntDateField(std::string FieldName);
    std::string asString() const override;
    void setAsVariant(const data::Value& V) override;
    int dataSize() const override { return 4; }

protected:
    std::string getText(bool) const override { return asString(); }
};

// What both generations' time fields share: the integer HHMM shown as "hh:mm", and the value as
// minute of the day.
class TxIntTimeField : public data::Field {
public:
    explicit TxIntTimeField(std::string FieldName);
    std::string asString() const override;
    void setAsVariant(const data::Value& V) override;
    int AsMinIndex() const;
    void SetAsMinIndex(int Minutes);

protected:
    std::string getText(bool) const override { return asString(); }
};

class Tx11DateField : public TxIntDateField {
public:
    using TxIntDateField::TxIntDateField;
    void setAsString(const std::string& S) override;
    data::DateTime asDateTime() const override;
    void setAsDateTime(data::DateTime D) override;

    // The integer of a typed date; throws the date error of the library's language.
    static int ParseDate(const std::string& S);

protected:
    void setText(const std::string& S) override;
};

class Tx11TimeField : public TxIntTimeField {
public:
    using TxIntTimeField::TxIntTimeField;

    // True: "09:05"; False: "09:05 am" (Arabic markers in an Arabic session).
    bool Format24 = true;

    std::string asString() const override;
    void setAsString(const std::string& S) override;
    data::DateTime asDateTime() const override;
    void setAsDateTime(data::DateTime D) override;
    bool isValidChar(char32_t C) const override;

protected:
    void setText(const std::string& S) override;
};

class Tx60DateField : public TxIntDateField {
public:
    using TxIntDateField::TxIntDateField;
    void setAsString(const std::string& S) override;
    data::DateTime asDateTime() const override;
    void setAsDateTime(data::DateTime D) override;
};

class Tx60TimeField : public TxIntTimeField {
public:
    using TxIntTimeField::TxIntTimeField;
    void setAsString(const std::string& S) override;
    data::DateTime asDateTime() const override;
    void setAsDateTime(data::DateTime D) override;
};
