#pragma once
// A database value: what a column of a row, a bound parameter or a domain function's result holds.
//
// A value is empty (never assigned), null (SQL NULL), or holds a boolean, a 64-bit integer, a
// double, an exact `Currency`, a UTF-8 text, a date-time (a day count, see DateTime.h) or bytes.
// Empty and null are kept apart because callers tell "no answer at all" from "the database said
// NULL".
//
// The conversions read a value as the caller needs it. Empty and null read as 0, 0.0, the empty
// text, false and the date-time 0. A text reads as a number when it is one (blanks around it
// allowed, '.' as the decimal point) and throws `ConversionError` otherwise; numbers never read as
// texts of another locale. A float read as an integer is rounded half to even; a value outside the
// 64-bit range throws.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/data/Currency.h"
#include "platform/data/DateTime.h"

namespace data {

using Bytes = std::vector<unsigned char>;

enum class ValueType : unsigned char {
  Empty,
  Null,
  Boolean,
  Integer,
  Float,
  Currency,
  Text,
  DateTime,
  Bytes,
};

// The name of a type, for messages: "Empty", "Null", "Integer", ...
const char* valueTypeName(ValueType type);

class Value {
 public:
  // Null, as a marker: Value(data::null).
  struct NullTag {
    friend bool operator==(NullTag, NullTag) = default;
  };

  Value() = default;  // empty
  Value(NullTag) : v_(NullTag{}) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(int64_t{i}) {}
  Value(unsigned i) : v_(int64_t{i}) {}
  Value(long i) : v_(int64_t{i}) {}
  Value(long long i) : v_(int64_t{i}) {}
  Value(unsigned long i) : v_(static_cast<int64_t>(i)) {}
  Value(unsigned long long i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(Currency c) : v_(c) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}
  // DateTime is a plain double, so a date-time value is made by name.
  static Value fromDateTime(DateTime dt) { Value v; v.v_ = DateBox{dt}; return v; }
  static Value null() { return Value(NullTag{}); }

  ValueType type() const { return static_cast<ValueType>(v_.index()); }
  bool isEmpty() const { return type() == ValueType::Empty; }
  bool isNull() const { return type() == ValueType::Null; }
  // Empty or null: no value to read.
  bool isNullOrEmpty() const { return v_.index() <= 1; }
  bool isNumber() const;  // integer, float or currency

  int64_t asInteger() const;
  double asFloat() const;
  Currency asCurrency() const;
  bool asBoolean() const;
  std::string asString() const;
  DateTime asDateTime() const;
  Bytes asBytes() const;

  // The stored value itself; the caller checks type() first.
  bool boolean() const { return std::get<bool>(v_); }
  int64_t integer() const { return std::get<int64_t>(v_); }
  double floating() const { return std::get<double>(v_); }
  Currency currency() const { return std::get<Currency>(v_); }
  const std::string& text() const { return std::get<std::string>(v_); }
  DateTime dateTime() const { return std::get<DateBox>(v_).v; }
  const Bytes& bytes() const { return std::get<Bytes>(v_); }

  // Same type and same content (a float and an integer of equal amount differ).
  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  struct DateBox {
    DateTime v;
    friend bool operator==(DateBox, DateBox) = default;
  };
  // The order follows ValueType.
  std::variant<std::monostate, NullTag, bool, int64_t, double, Currency, std::string, DateBox, Bytes>
      v_;
};

inline constexpr Value::NullTag null{};

// For test failure messages: the type and the value ("Integer 42", "Text 'abc'").
std::string describe(const Value& v);
std::ostream& operator<<(std::ostream& os, const Value& v);

}  // namespace data
