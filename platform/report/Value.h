#pragma once
// The values a report works with: what data sources deliver for a field, what variables and
// expressions evaluate to. Money is exact (ten-thousandths in a 64-bit integer) and a date-time is
// a day count from 30 December 1899 with the time of day as its fraction, as in the data layer, so
// an adapter of the forms' dataset maps its values one to one.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace report {

struct Money {
  int64_t raw = 0;  // ten-thousandths
  friend bool operator==(Money, Money) = default;
};

struct DateTime {
  double days = 0;  // from 1899-12-30; fraction = time of day
  friend bool operator==(DateTime, DateTime) = default;
};

using Bytes = std::vector<unsigned char>;

class Value {
public:
  enum class Kind { Null, Bool, Integer, Float, Money, DateTime, Text, Bytes };

  Value() = default;
  Value(bool b) : v_(b) {}
  Value(int i) : v_(int64_t(i)) {}
  Value(int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(report::Money m) : v_(m) {}
  Value(report::DateTime d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(report::Bytes b) : v_(std::move(b)) {}

  static Value money(int64_t raw) { return Value(report::Money{raw}); }
  static Value dateTime(double days) { return Value(report::DateTime{days}); }

  Kind kind() const { return Kind(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isNumeric() const;  // bool, integer, float, money or date-time

  bool asBool() const { return std::get<bool>(v_); }
  int64_t asInteger() const { return std::get<int64_t>(v_); }
  double asFloat() const { return std::get<double>(v_); }
  report::Money asMoney() const { return std::get<report::Money>(v_); }
  report::DateTime asDateTime() const { return std::get<report::DateTime>(v_); }
  const std::string& asText() const { return std::get<std::string>(v_); }
  const report::Bytes& asBytes() const { return std::get<report::Bytes>(v_); }

  // The number a numeric value stands for (money as a double, a date-time as its day count,
  // true as 1); a text that holds a number in the C locale gives that number; anything else 0.
  double toDouble() const;
  // The text a report prints when no display format is given: integers plainly, money with up to
  // four decimals and no trailing zeros, floats with fifteen significant digits, date-times as
  // dd/mm/yyyy (with hh:nn:ss when there is a time of day; a time alone as hh:nn:ss), booleans as
  // True/False, null and bytes as nothing.
  std::string toText() const;
  // Truth of a condition: booleans as they are, numbers when not zero, texts other than "", "0"
  // and "false" (letter case ignored), never null or bytes.
  bool truthy() const;

  friend bool operator==(const Value&, const Value&) = default;

private:
  std::variant<std::monostate, bool, int64_t, double, report::Money, report::DateTime, std::string,
               report::Bytes>
      v_;
};

// Money from a decimal value, rounded to four decimals with halves to even.
Money moneyFromDouble(double d);
// Money as plain decimal text, up to four decimals, no trailing zeros: "12.5", "-3", "0.0001".
std::string moneyToText(Money m);

// The calendar fields of a date-time (the fraction gives the time of day). Negative values count
// back from 30 December 1899 with the time taken from the fraction's magnitude.
struct CivilDateTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 7;  // 1 = Sunday .. 7 = Saturday
};
CivilDateTime decodeDateTime(DateTime dt);
DateTime encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0);
DateTime nowLocal();

}  // namespace report
