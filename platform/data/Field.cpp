/*
 * Implements the field accessors and a number formatter. Every typed getter reads through getData,
 * which asks the owning dataset, and maps a null or empty value to the zero of its type. Every
 * setter goes through setData, which turns null or empty into null and otherwise converts the
 * value to the form the field type keeps, with range checks, before the dataset stores it.
 * setAsString parses typed text with the dataset's format settings, or the defaults for a field
 * with no dataset. formatFloat renders numeric fields under displayFormat for display text.
 */
#include "platform/data/Field.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/data/Dataset.h"
#include "platform/data/FormatSettings.h"

namespace data {

const char* fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown: return "Unknown";
    case FieldType::String: return "String";
    case FieldType::Memo: return "Memo";
    case FieldType::Boolean: return "Boolean";
    case FieldType::SmallInt: return "SmallInt";
    case FieldType::Integer: return "Integer";
    case FieldType::LargeInt: return "LargeInt";
    case FieldType::Float: return "Float";
    case FieldType::Currency: return "Currency";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Blob: return "Blob";
    }
    return "Unknown";
}

Field::Field(std::string fieldName, FieldType type, int size, FieldKind kind)
    : name_(std::move(fieldName)), type_(type), size_(size), kind_(kind)
{
}

bool Field::isNumeric() const
{
    switch (type_) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency: return true;
    default: return false;
    }
}

Value Field::getData() const
{
    // A field not attached to a dataset has nowhere to read from; setData and oldValue make the
    // same check.
    if (!dataset_) throw DatasetError("Field '" + name_ + "' has no dataset");
    return dataset_->fieldData(*this);
}

void Field::setData(const Value& v)
{
    if (!dataset_) throw DatasetError("Field '" + name_ + "' has no dataset");
    // Null and empty values skip convertForStore and its range checks and are stored as plain
    // null.
    dataset_->setFieldData(*this, v.isNullOrEmpty() ? Value::null() : convertForStore(v));
}

Value Field::oldValue() const
{
    if (!dataset_) throw DatasetError("Field '" + name_ + "' has no dataset");
    return dataset_->oldFieldData(*this);
}

bool Field::isNull() const { return getData().isNullOrEmpty(); }

void Field::clear() { setData(Value::null()); }

void Field::conversionError(std::string_view what) const
{
    throw ConversionError(std::string(what) + " is not a valid value for field '" + displayName() + "'");
}

// Converts a value to the form the field's type keeps, checking the range of the integer types.
Value Field::convertForStore(const Value& v) const
{
    // Throws DatasetError rather than ConversionError, because the value converted but does not
    // fit: 40000 into a SmallInt reports the range -32768 to 32767.
    auto checkRange = [&](int64_t i, int64_t lo, int64_t hi) {
        if (i < lo || i > hi)
            throw DatasetError(std::to_string(i) + " is not a valid value for field '" + displayName() +
                               "'. The allowed range is " + std::to_string(lo) + " to " + std::to_string(hi));
        return Value(i);
    };
    switch (type_) {
    case FieldType::String:
    // A value already of type Text passes through unchanged; anything else is turned into text by
    // asString.
    case FieldType::Memo: return v.type() == ValueType::Text ? v : Value(v.asString());
    case FieldType::Boolean: return Value(v.asBoolean());
    case FieldType::SmallInt: return checkRange(v.asInteger(), -32768, 32767);
    case FieldType::Integer:
        return checkRange(v.asInteger(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // LargeInt has no range check because asInteger already yields 64 bits.
    case FieldType::LargeInt: return Value(v.asInteger());
    case FieldType::Float: return Value(v.asFloat());
    case FieldType::Currency: return Value(v.asCurrency());
    case FieldType::DateTime: return Value::fromDateTime(v.asDateTime());
    case FieldType::Blob: return v.type() == ValueType::Bytes ? v : Value(v.asBytes());
    // Unknown keeps the value in whatever form it came; the return after the switch covers kind
    // values outside the enumerators.
    case FieldType::Unknown: return v;
    }
    return v;
}

int64_t Field::asInteger() const
{
    Value v = getData();
    // A null field reads as 0 here, and as 0.0, a default Currency, false or the zero date in the
    // sibling getters; only isNull tells it apart from a real zero.
    return v.isNullOrEmpty() ? 0 : v.asInteger();
}

void Field::setAsInteger(int64_t v) { setData(Value(v)); }

double Field::asFloat() const
{
    Value v = getData();
    return v.isNullOrEmpty() ? 0.0 : v.asFloat();
}

void Field::setAsFloat(double v) { setData(Value(v)); }

Currency Field::asCurrency() const
{
    Value v = getData();
    return v.isNullOrEmpty() ? Currency() : v.asCurrency();
}

void Field::setAsCurrency(Currency v) { setData(Value(v)); }

bool Field::asBoolean() const
{
    Value v = getData();
    return v.isNullOrEmpty() ? false : v.asBoolean();
}

void Field::setAsBoolean(bool v) { setData(Value(v)); }

DateTime Field::asDateTime() const
{
    Value v = getData();
    return v.isNullOrEmpty() ? 0.0 : v.asDateTime();
}

void Field::setAsDateTime(DateTime v) { setData(Value::fromDateTime(v)); }

std::string Field::asString() const
{
    Value v = getData();
    if (v.isNullOrEmpty()) return "";
    switch (v.type()) {
    // Booleans become "True"/"False", and floats get up to 15 significant digits, so 0.1 prints as
    // 0.1.
    case ValueType::Boolean: return v.boolean() ? "True" : "False";
    case ValueType::Float: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", v.floating());
        return buf;
    }
    case ValueType::DateTime: {
        // Dates are written with the "c" pattern under the dataset's settings, or the defaults
        // when the field has no dataset.
        const FormatSettings& fs = dataset_ ? dataset_->formatSettings : FormatSettings::defaults();
        return dateTimeToStr(v.dateTime(), fs);
    }
    default: return v.asString();
    }
}

void Field::setAsString(const std::string& s)
{
    // Text-like types take the text verbatim, blanks included; only the other types test for
    // blanks and parse.
    if (type_ == FieldType::String || type_ == FieldType::Memo || type_ == FieldType::Unknown) {
        setData(Value(s));
        return;
    }
    // An empty text empties a field of any other type.
    if (s.find_first_not_of(" \t") == std::string::npos) {
        // A text of only spaces and tabs counts as empty too.
        setData(Value::null());
        return;
    }
    const FormatSettings& fs = dataset_ ? dataset_->formatSettings : FormatSettings::defaults();
    switch (type_) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        size_t used = 0;
        long long i = 0;
        try {
            // stoll skips leading whitespace and stops at the first non-digit, and `used` records
            // where it stopped. The check below refuses trailing text other than blanks, so "12 "
            // is 12 while "12a" fails. Text with no digits, or out of the 64-bit range, throws;
            // the catch turns that into used == 0.
            i = std::stoll(s, &used, 10);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || s.find_first_not_of(" \t", used) != std::string::npos)
            throw ConversionError("'" + s + "' is not a valid integer value");
        // The SmallInt and Integer ranges are checked later, by convertForStore inside setData, so
        // "70000" into a SmallInt raises DatasetError, not ConversionError.
        setData(Value(i));
        return;
    }
    case FieldType::Float: {
        // The text is parsed with the dataset's decimal separator.
        auto d = tryStrToFloat(s, fs);
        if (!d) throw ConversionError("'" + s + "' is not a valid floating point value");
        setData(Value(*d));
        return;
    }
    case FieldType::Currency: {
        std::string t = s;
        // Currency::parse expects a '.' point, so with a ',' separator "12,50" becomes "12.50"
        // first.
        if (fs.decimalSeparator != '.')
            for (char& c : t)
                if (c == fs.decimalSeparator) c = '.';
        // The blank test above guarantees both ends are found; the surrounding blanks are cut off
        // before parsing.
        size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
        auto c = Currency::parse(std::string_view(t).substr(a, b - a + 1));
        if (!c) throw ConversionError("'" + s + "' is not a valid floating point value");
        setData(Value(*c));
        return;
    }
    case FieldType::Boolean: {
        std::string lower;
        // The text is lowered but not trimmed, so " yes" with a leading blank is refused.
        for (char ch : s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (lower == "true" || lower == "t" || lower == "1" || lower == "yes") setData(Value(true));
        else if (lower == "false" || lower == "f" || lower == "0" || lower == "no") setData(Value(false));
        else throw ConversionError("'" + s + "' is not a valid boolean value");
        return;
    }
    case FieldType::DateTime: {
        auto d = tryStrToDateTime(s, fs);
        if (!d) throw ConversionError("'" + s + "' is not a valid date and time");
        setData(Value::fromDateTime(*d));
        return;
    }
    // Blob and any other type receive the raw text; convertForStore inside setData turns it into
    // the stored form.
    default: setData(Value(s));
    }
}

Value Field::asVariant() const
{
    Value v = getData();
    // Empty values are normalised to null, so callers see one absent state.
    return v.isNullOrEmpty() ? Value::null() : v;
}

void Field::setAsVariant(const Value& v) { setData(v); }

std::string Field::getText(bool displayText) const
{
    // displayFormat applies only to display text of numeric fields, and the value is read through
    // asFloat for every numeric type. Editing text and all other cases go through asString.
    if (displayText && !displayFormat.empty() && isNumeric()) {
        Value v = getData();
        if (v.isNullOrEmpty()) return "";
        return formatFloat(displayFormat, v.asFloat());
    }
    return asString();
}

std::string Field::getTextWithHook(bool displayText) const
{
    if (onGetText) {
        std::string text;
        // The hook fills `text` by reference; the const_cast lets this const read hand the hook
        // the non-const field its signature takes.
        onGetText(const_cast<Field&>(*this), text, displayText);
        return text;
    }
    return getText(displayText);
}

void Field::setTextValue(const std::string& s)
{
    if (onSetText) onSetText(*this, s);
    else setText(s);
}

bool Field::isValidChar(char32_t c) const
{
    // An empty set accepts every character; otherwise the character must be in it.
    return validChars.empty() || validChars.find(c) != std::u32string::npos;
}

int Field::dataSize() const
{
    // Byte sizes of the stored forms. A String of size 30 gives 31, and types with no fixed size
    // give 0.
    switch (type_) {
    case FieldType::Boolean:
    case FieldType::SmallInt: return 2;
    case FieldType::Integer: return 4;
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::DateTime: return 8;
    case FieldType::String: return size_ + 1;
    default: return 0;
    }
}

namespace {

// One section of a display format: literal text around a digit pattern.
struct NumberPattern {
    // Literal text before the first digit character goes to prefix, and literal text after the
    // digit run goes to suffix.
    std::string prefix, suffix;
    // minInt counts '0' before the point, maxFrac counts '0' and '#' after it, and minFrac is the
    // position of the last '0' after it.
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool thousands = false;
    bool hasDigits = false;
};

// Scans one section left to right. The first run of digit characters builds the pattern, and
// everything after that run, including later digit characters, goes to suffix. "#,##0.0#" gives
// thousands, minInt 1, minFrac 1 and maxFrac 2.
NumberPattern parsePattern(std::string_view f)
{
    NumberPattern p;
    bool inNumber = false, afterPoint = false, done = false;
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '"' || c == '\'') {
            // An unclosed quote takes the rest of the section as literal; a quote inside the
            // number run ends the run.
            size_t end = f.find(c, i + 1);
            std::string lit(f.substr(i + 1, (end == std::string_view::npos ? f.size() : end) - i - 1));
            (inNumber || done ? p.suffix : p.prefix) += lit;
            if (inNumber) done = true, inNumber = false;
            i = end == std::string_view::npos ? f.size() : end;
            continue;
        }
        bool numberChar = c == '0' || c == '#' || c == ',' || c == '.';
        if (numberChar && !done) {
            inNumber = true;
            p.hasDigits = true;
            if (c == '.') afterPoint = true;
            else if (c == ',') p.thousands = true;
            else if (afterPoint) {
                ++p.maxFrac;
                // "0.#0" still forces two decimals, since minFrac jumps to the last '0'.
                if (c == '0') p.minFrac = p.maxFrac;
            } else if (c == '0') ++p.minInt;
            continue;
        }
        if (inNumber) done = true, inNumber = false;
        (done ? p.suffix : p.prefix) += c;
    }
    return p;
}

// Splits on ';' outside quotes and always returns at least one section (an empty one for an empty
// format), so sections[0] below always exists.
std::vector<std::string_view> splitSections(std::string_view f)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (quote) {
            if (f[i] == quote) quote = 0;
        } else if (f[i] == '"' || f[i] == '\'') {
            quote = f[i];
        } else if (f[i] == ';') {
            out.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(f.substr(start));
    return out;
}

}  // namespace

std::string formatFloat(std::string_view format, double value)
{
    auto sections = splitSections(format);
    std::string_view section = sections[0];
    bool negativeSection = false;
    // The negative section is used only when it is present and non-empty; it then supplies its own
    // sign, so no '-' is added.
    if (value < 0 && sections.size() > 1 && !sections[1].empty()) section = sections[1], negativeSection = true;
    NumberPattern p = parsePattern(section);
    // A section with no digit characters is returned as its literal text alone.
    if (!p.hasDigits) return p.prefix + p.suffix;

    char buf[64];
    // Rounds the absolute value to maxFrac decimals; the sign is added back at the end.
    std::snprintf(buf, sizeof buf, "%.*f", p.maxFrac, std::fabs(value));
    std::string digits = buf;
    // The zero section applies when the rounded value is zero: with "0.00;;none", 0.004 rounds to
    // "0.00" and gives "none".
    if (value == 0 || std::stod(digits) == 0) {
        if (sections.size() > 2 && !sections[2].empty()) return formatFloat(sections[2], 0.0);
    }
    std::string intPart = digits.substr(0, digits.find('.'));
    // Trailing zeros beyond minFrac are dropped next: under "0.0#", 2.50 becomes "2.5" and 2.00
    // becomes "2.0".
    std::string frac = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
    while (static_cast<int>(frac.size()) > p.minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
    // With no required integer digit, "#.##" renders 0.5 as ".5".
    if (intPart == "0" && p.minInt == 0) intPart.clear();
    while (static_cast<int>(intPart.size()) < p.minInt) intPart.insert(intPart.begin(), '0');
    // Inserts a comma every three digits counting from the right: 1234567 becomes 1,234,567.
    if (p.thousands)
        for (int i = static_cast<int>(intPart.size()) - 3; i > 0; i -= 3) intPart.insert(static_cast<size_t>(i), ",");
    std::string number = intPart;
    if (!frac.empty()) number += "." + frac;
    // A result showing only zeros gets no minus, so -0.001 under "0.00" reads "0.00".
    bool isZero = number.find_first_not_of("0.,") == std::string::npos;
    std::string sign = value < 0 && !negativeSection && !isZero ? "-" : "";
    // The sign goes before the prefix, so "$0.00" gives "-$5.00".
    return sign + p.prefix + number + p.suffix;
}

}  // namespace data
