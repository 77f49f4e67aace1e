#pragma once
// A field of a dataset: one column of the current record (a data field), or a value the dataset
// computes for each record (a calculated or a lookup field).
//
// Reading and writing go through virtual accessors, so a field class can hold a value in one form
// and show and take it in another (a date kept as the integer YYYYMMDD and typed as "5-3-2024").
// Writing a data field needs the dataset in edit or insert state; each write runs the field's
// validate event, stores the value, recomputes the calculated fields and then fires the change
// event once.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/data/Currency.h"
#include "platform/data/DateTime.h"
#include "platform/data/Error.h"
#include "platform/data/Value.h"

namespace data {

class Dataset;

enum class FieldType : unsigned char {
    Unknown,
    String,
    Memo,
    Boolean,
    SmallInt,  // 16-bit integer
    Integer,   // 32-bit integer
    LargeInt,  // 64-bit integer
    Float,
    Currency,
    DateTime,
    Blob,
};

const char* fieldTypeName(FieldType type);

enum class FieldKind : unsigned char { Data, Calculated, Lookup };

// A failure of a dataset or field operation that the user caused or can understand: a field that
// does not exist, a state that does not allow the operation, a value that does not fit.
class DatasetError : public Error {
public:
    using Error::Error;
};

class Field {
public:
    Field(std::string fieldName, FieldType type, int size = 0, FieldKind kind = FieldKind::Data);
    virtual ~Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    FieldKind fieldKind() const { return kind_; }
    int size() const { return size_; }
    Dataset* dataSet() const { return dataset_; }
    // The position among the dataset's fields.
    int index() const { return index_; }
    bool isNumeric() const;

    // Properties.
    std::string displayLabel;   // caption of a grid column; the field name when empty
    std::string displayFormat;  // numbers: "0.00", "#,##0.###" (';' separates positive/negative/zero)
    bool required = false;      // a post refuses a null value
    bool readOnly = false;      // the field refuses writes
    bool visible = true;
    int displayWidth = 0;
    // Characters an edit bound to the field accepts as typed; empty: any. A field class may narrow
    // this further per character with isValidChar.
    std::u32string validChars;

    // Lookup fields: the value of lookupResultField in lookupDataSet on the row whose
    // lookupKeyFields equal this dataset's keyFields ("a;b" for several).
    std::string keyFields;
    Dataset* lookupDataSet = nullptr;
    std::string lookupKeyFields;
    std::string lookupResultField;

    // Events.
    std::function<void(Field&)> onChange;
    // Runs before a new value is stored; reading the field inside gives the new value. Throwing
    // refuses the value and keeps the old one.
    std::function<void(Field&)> onValidate;
    // Replaces the field's text: (field, text to fill, displayText).
    std::function<void(Field&, std::string&, bool)> onGetText;
    // Replaces the parsing of a typed text.
    std::function<void(Field&, const std::string&)> onSetText;

    std::string displayName() const { return displayLabel.empty() ? name_ : displayLabel; }

    // Value access.
    bool isNull() const;
    void clear();  // sets null
    Value value() const { return getData(); }
    void setValue(const Value& v) { setAsVariant(v); }
    // The value the record had when it was read (for a new record: null).
    Value oldValue() const;

    virtual int64_t asInteger() const;
    virtual void setAsInteger(int64_t v);
    virtual double asFloat() const;
    virtual void setAsFloat(double v);
    virtual Currency asCurrency() const;
    virtual void setAsCurrency(Currency v);
    virtual bool asBoolean() const;
    virtual void setAsBoolean(bool v);
    virtual DateTime asDateTime() const;
    virtual void setAsDateTime(DateTime v);
    virtual std::string asString() const;
    virtual void setAsString(const std::string& v);
    virtual Value asVariant() const;
    virtual void setAsVariant(const Value& v);

    // The text for display (displayText true) or for editing; the onGetText hook when set.
    std::string text() const { return getTextWithHook(false); }
    std::string displayText() const { return getTextWithHook(true); }
    // Takes a typed text: the onSetText hook when set, else setText of the field class.
    void setTextValue(const std::string& s);

    virtual bool isValidChar(char32_t c) const;
    virtual int dataSize() const;

protected:
    virtual std::string getText(bool displayText) const;
    virtual void setText(const std::string& s) { setAsString(s); }

    // The stored value and its write: every accessor goes through these two.
    Value getData() const;
    void setData(const Value& v);

    [[noreturn]] void conversionError(std::string_view what) const;

private:
    friend class Dataset;
    std::string getTextWithHook(bool displayText) const;
    Value convertForStore(const Value& v) const;

    std::string name_;
    FieldType type_;
    int size_;
    FieldKind kind_;
    Dataset* dataset_ = nullptr;
    int index_ = -1;
    int column_ = -1;  // data fields: the column of the row; others: the slot of the calculated values
};

// Formats a number with a display format of '0', '#', ',' and '.' and literal text.
std::string formatFloat(std::string_view format, double value);

}  // namespace data
