#pragma once
// Money: a 64-bit integer count of ten-thousandths, exact. Every operation that produces more
// than four decimals rounds to four, halves to even. A result outside the 64-bit range throws
// std::overflow_error, never wraps; division by zero throws std::domain_error.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace data {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;

  static constexpr Currency fromRaw(int64_t raw) {
    Currency c;
    c.raw_ = raw;
    return c;
  }
  // A whole number of units.
  static Currency fromInt(int64_t units);
  // Rounded to four decimals, halves to even; throws std::overflow_error when out of range or NaN.
  static Currency fromDouble(double value);
  // C-locale text: optional sign, digits, optional '.' and decimals ("123.4567", "-0.5", ".5").
  // More than four decimals round half to even. No blanks, no exponent; nothing when invalid or
  // out of range.
  static std::optional<Currency> parse(std::string_view text);

  constexpr int64_t raw() const { return raw_; }
  double toDouble() const { return double(raw_) / double(kScale); }
  // C-locale text with only the decimals needed: "12.5", "-3", "0.0001".
  std::string toString() const;

  Currency operator-() const;
  Currency& operator+=(Currency other);
  Currency& operator-=(Currency other);
  Currency& operator*=(Currency other);
  Currency& operator*=(int64_t factor);
  Currency& operator*=(double factor);
  Currency& operator/=(int64_t divisor);
  Currency& operator/=(double divisor);

  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  friend Currency operator*(Currency a, Currency b) { return a *= b; }
  friend Currency operator*(Currency a, int64_t b) { return a *= b; }
  friend Currency operator*(int64_t a, Currency b) { return b *= a; }
  friend Currency operator*(Currency a, int b) { return a *= int64_t(b); }
  friend Currency operator*(int a, Currency b) { return b *= int64_t(a); }
  friend Currency operator*(Currency a, double b) { return a *= b; }
  friend Currency operator*(double a, Currency b) { return b *= a; }
  friend Currency operator/(Currency a, int64_t b) { return a /= b; }
  friend Currency operator/(Currency a, int b) { return a /= int64_t(b); }
  friend Currency operator/(Currency a, double b) { return a /= b; }

  friend constexpr auto operator<=>(Currency, Currency) = default;
  friend constexpr bool operator==(Currency, Currency) = default;

 private:
  int64_t raw_ = 0;
};

}  // namespace data
