/*
 * Converts a Value to each target type with lenient rules: Empty and Null give that type's zero
 * (0, false, empty text, no bytes), text is trimmed of blanks and then parsed, and numbers round
 * half to even. Anything that does not fit or parse throws ConversionError with describe()'s text.
 * The parsing and rounding helpers in the anonymous namespace are shared by the as* methods, and
 * describe() also serves operator<<.
 */
#include "platform/data/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>

#include "platform/data/Drivers.h"
#include "platform/data/Error.h"

namespace data {

namespace {

std::string_view trimBlanks(std::string_view s) {
  const char* blanks = " \t\r\n";
  auto b = s.find_first_not_of(blanks);
  // A text of only blanks becomes an empty view, which every parser then rejects.
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

std::optional<int64_t> parseInteger(std::string_view s) {
  // std::from_chars refuses a leading '+', so it is dropped first, and the whole text must be
  // consumed: "+42" gives 42, while "42x", "" and "+" give nothing.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseFloat(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  // Only decimal or exponent form is accepted. Out-of-range text such as "1e400" fails with an
  // error code, and "inf" or "nan" parse but are refused by the isfinite test.
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

[[noreturn]] void cannotConvert(const Value& v, const char* to) {
  throw ConversionError("Could not convert " + describe(v) + " to " + to + ".");
}

// Rounded half to even (the default floating-point rounding mode), inside the 64-bit range.
int64_t roundToInteger(double d, const Value& from) {
  // 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  double r = std::nearbyint(d);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
    cannotConvert(from, "an integer");
  return static_cast<int64_t>(r);
}

int64_t currencyToInteger(Currency c) {
  // Division truncates toward zero, so rem has the amount's sign. Raw 35000 (3.5) gives q 3 and
  // rem 5000, and q is odd, so the result is 4. Raw -25000 gives q -2 and rem -5000, and q is
  // even, so it stays -2. Raw -35000 gives -4.
  int64_t q = c.raw() / 10000, rem = c.raw() % 10000;
  // Half to even, as for floats.
  if (rem > 5000 || (rem == 5000 && (q & 1))) ++q;
  if (rem < -5000 || (rem == -5000 && (q & 1))) --q;
  return q;
}


// Fifteen significant digits, so that 0.1 + 0.2 reads "0.3" and a whole float has no decimals.
std::string formatFloat(double d) {
  char buf[40];
  // %.15g prints 0.30000000000000004 as "0.3", 2.0 as "2" and 1e20 as "1e+20".
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

}  // namespace

const char* valueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Empty: return "Empty";
    case ValueType::Null: return "Null";
    case ValueType::Boolean: return "Boolean";
    case ValueType::Integer: return "Integer";
    case ValueType::Float: return "Float";
    case ValueType::Currency: return "Currency";
    case ValueType::Text: return "Text";
    case ValueType::DateTime: return "DateTime";
    case ValueType::Bytes: return "Bytes";
  }
  return "?";
}

bool Value::isNumber() const {
  auto t = type();
  return t == ValueType::Integer || t == ValueType::Float || t == ValueType::Currency;
}

int64_t Value::asInteger() const {
  switch (type()) {
    case ValueType::Empty:
    case ValueType::Null: return 0;
    case ValueType::Boolean: return boolean() ? 1 : 0;
    case ValueType::Integer: return integer();
    case ValueType::Float: return roundToInteger(floating(), *this);
    case ValueType::Currency: return currencyToInteger(currency());
    case ValueType::DateTime: return roundToInteger(dateTime(), *this);
    case ValueType::Text: {
      auto s = trimBlanks(text());
      // Parsing as an integer first keeps texts beyond a double's 53-bit precision exact, so "
      // 9007199254740993 " gives that number. "2.5" falls through to the float parse and gives 2.
      if (auto i = parseInteger(s)) return *i;
      if (auto d = parseFloat(s)) return roundToInteger(*d, *this);
      break;
    }
    case ValueType::Bytes: break;
  }
  cannotConvert(*this, "an integer");
}

double Value::asFloat() const {
  switch (type()) {
    case ValueType::Empty:
    case ValueType::Null: return 0.0;
    case ValueType::Boolean: return boolean() ? 1.0 : 0.0;
    case ValueType::Integer: return static_cast<double>(integer());
    case ValueType::Float: return floating();
    case ValueType::Currency: return currency().toDouble();
    case ValueType::DateTime: return dateTime();
    case ValueType::Text:
      if (auto d = parseFloat(trimBlanks(text()))) return *d;
      break;
    case ValueType::Bytes: break;
  }
  cannotConvert(*this, "a float");
}

Currency Value::asCurrency() const {
  // The largest whole amount a Currency holds.
  constexpr int64_t maxWhole = std::numeric_limits<int64_t>::max() / 10000;
  switch (type()) {
    case ValueType::Empty:
    case ValueType::Null: return Currency{};
    case ValueType::Boolean: return Currency::fromRaw(boolean() ? 10000 : 0);
    case ValueType::Integer:
      if (integer() > maxWhole || integer() < -maxWhole) break;
      return Currency::fromRaw(integer() * 10000);
    case ValueType::Currency: return currency();
    case ValueType::Float:
    case ValueType::DateTime: {
      double d = asFloat();
      if (!std::isfinite(d) || std::fabs(d) >= static_cast<double>(maxWhole)) break;
      return Currency::fromDouble(d);
    }
    case ValueType::Text:
      if (auto c = Currency::parse(trimBlanks(text()))) return *c;
      break;
    case ValueType::Bytes: break;
  }
  cannotConvert(*this, "a currency");
}

bool Value::asBoolean() const {
  switch (type()) {
    case ValueType::Empty:
    case ValueType::Null: return false;
    case ValueType::Boolean: return boolean();
    case ValueType::Integer: return integer() != 0;
    case ValueType::Float: return floating() != 0.0;
    case ValueType::Currency: return currency().raw() != 0;
    case ValueType::DateTime: return dateTime() != 0.0;
    case ValueType::Text: {
      auto s = trimBlanks(text());
      // Accepts "TRUE" or " false " in any letter case, or a number ("0" is false, "0.5" is true).
      // Anything else, such as "yes", throws.
      if (detail::equalsNoCase(s, "true")) return true;
      if (detail::equalsNoCase(s, "false")) return false;
      if (auto d = parseFloat(s)) return *d != 0.0;
      break;
    }
    case ValueType::Bytes: break;
  }
  cannotConvert(*this, "a boolean");
}

std::string Value::asString() const {
  switch (type()) {
    case ValueType::Empty:
    case ValueType::Null: return {};
    case ValueType::Boolean: return boolean() ? "True" : "False";
    case ValueType::Integer: return std::to_string(integer());
    case ValueType::Float: return formatFloat(floating());
    case ValueType::Currency: return currency().toString();
    case ValueType::Text: return text();
    case ValueType::DateTime: return toIsoText(dateTime());
    case ValueType::Bytes: return std::string(bytes().begin(), bytes().end());
  }
  return {};
}

DateTime Value::asDateTime() const {
  switch (type()) {
    case ValueType::Empty:
    case ValueType::Null: return 0.0;
    case ValueType::DateTime: return dateTime();
    case ValueType::Integer:
    case ValueType::Float:
    // A number is taken as the date-time's serial value; Boolean is not accepted here, although
    // asFloat takes it.
    case ValueType::Currency: return asFloat();
    case ValueType::Text: {
      auto s = trimBlanks(text());
      if (auto dt = parseIsoText(s)) return *dt;
      if (auto d = parseFloat(s)) return *d;
      break;
    }
    case ValueType::Boolean:
    case ValueType::Bytes: break;
  }
  cannotConvert(*this, "a date-time");
}

Bytes Value::asBytes() const {
  switch (type()) {
    case ValueType::Empty:
    case ValueType::Null: return {};
    case ValueType::Bytes: return bytes();
    // Text gives its bytes unchanged; numbers, booleans and date-times throw.
    case ValueType::Text: return Bytes(text().begin(), text().end());
    default: break;
  }
  cannotConvert(*this, "bytes");
}

std::string describe(const Value& v) {
  // Produces texts such as "Null", "Text 'abc'", "Bytes of 3 bytes", "Integer 5" or "Boolean
  // True".
  std::string out = valueTypeName(v.type());
  switch (v.type()) {
    case ValueType::Empty:
    case ValueType::Null: break;
    case ValueType::Text: out += " '" + v.text() + "'"; break;
    case ValueType::Bytes: out += " of " + std::to_string(v.bytes().size()) + " bytes"; break;
    default: out += " " + v.asString(); break;
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Value& v) { return os << describe(v); }

}  // namespace data
