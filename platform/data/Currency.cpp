#include "platform/data/Currency.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace data {
namespace {

using i128 = __int128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

[[noreturn]] void overflow() { throw std::overflow_error("Currency value out of range"); }

int64_t checked(i128 v) {
  if (v > i128(kMax) || v < i128(kMin)) overflow();
  return int64_t(v);
}

// n / d rounded to the nearest integer, halves to even (d != 0).
i128 divideHalfEven(i128 n, i128 d) {
  i128 q = n / d;
  const i128 r = n % d;
  if (r != 0) {
    const i128 twiceR = (r < 0 ? -r : r) * 2;
    const i128 absD = d < 0 ? -d : d;
    const bool negative = (n < 0) != (d < 0);
    if (twiceR > absD || (twiceR == absD && (q % 2 != 0))) q += negative ? -1 : 1;
  }
  return q;
}

i128 pow10(int n) {
  i128 r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// A double as the decimal it was meant to be: the shortest text that reads back as the same
// double, mantissa * 10^exponent. So 0.05 is 5 * 10^-2 and rounding treats 0.00005 as a half.
struct Decimal {
  i128 mantissa;  // below 10^17 in magnitude
  int exponent;
};

Decimal decimalOf(double value) {
  if (!std::isfinite(value)) overflow();
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view text(buf, size_t(res.ptr - buf));
  const size_t e = text.find('e');
  Decimal d{0, 0};
  int fractionDigits = 0;
  bool afterPoint = false;
  for (size_t i = 0; i < e; ++i) {
    const char c = text[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c >= '0' && c <= '9') {
      d.mantissa = d.mantissa * 10 + (c - '0');
      fractionDigits += afterPoint;
    }
  }
  if (text[0] == '-') d.mantissa = -d.mantissa;
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  d.exponent = exponent - fractionDigits;
  return d;
}

// n * 10^exponent rounded half-even to an integer of the 64-bit range (|n| below 10^37).
int64_t scaleChecked(i128 n, int exponent) {
  if (n == 0) return 0;
  if (exponent >= 0) {
    if (exponent > 19) overflow();
    return checked(n * pow10(exponent));
  }
  if (exponent < -37) return 0;  // below half a unit
  return checked(divideHalfEven(n, pow10(-exponent)));
}

}  // namespace

Currency Currency::fromInt(int64_t units) { return fromRaw(checked(i128(units) * kScale)); }

Currency Currency::fromDouble(double value) {
  const Decimal d = decimalOf(value);
  return fromRaw(scaleChecked(d.mantissa, d.exponent + 4));
}

std::optional<Currency> Currency::parse(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  i128 whole = 0;
  size_t digits = 0;
  // Beyond 30 significant digits the value is out of range anyway; stop before i128 overflows.
  auto push = [&](char c) {
    whole = whole * 10 + (c - '0');
    return whole <= i128(kMax) * 10;
  };
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (!push(text[i++])) return std::nullopt;
    ++digits;
  }
  int decimals = 0;
  i128 extra = 0, extraScale = 1;  // decimals beyond the fourth
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (decimals < 4) {
        if (!push(text[i])) return std::nullopt;
        ++decimals;
      } else if (extraScale < i128(1000000000000000000)) {
        extra = extra * 10 + (text[i] - '0');
        extraScale *= 10;
      } else if (text[i] != '0' && extra * 2 == extraScale) {
        ++extra;  // a non-zero digit far out lifts an exact half above it
      }
      ++i;
      ++digits;
    }
  }
  if (digits == 0 || i != text.size()) return std::nullopt;
  for (; decimals < 4; ++decimals) whole *= 10;
  if (extra * 2 > extraScale || (extra * 2 == extraScale && whole % 2 != 0)) ++whole;
  if (negative) whole = -whole;
  if (whole > i128(kMax) || whole < i128(kMin)) return std::nullopt;
  return fromRaw(int64_t(whole));
}

std::string Currency::toString() const {
  const bool negative = raw_ < 0;
  // Unsigned magnitude so that the minimum value does not overflow.
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(raw_) : uint64_t(raw_);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / kScale);
  uint64_t frac = magnitude % kScale;
  if (frac != 0) {
    std::string decimals = std::to_string(frac);
    decimals.insert(0, 4 - decimals.size(), '0');
    decimals.erase(decimals.find_last_not_of('0') + 1);
    out += '.';
    out += decimals;
  }
  return out;
}

Currency Currency::operator-() const { return fromRaw(checked(-i128(raw_))); }

Currency& Currency::operator+=(Currency other) {
  raw_ = checked(i128(raw_) + other.raw_);
  return *this;
}

Currency& Currency::operator-=(Currency other) {
  raw_ = checked(i128(raw_) - other.raw_);
  return *this;
}

Currency& Currency::operator*=(Currency other) {
  raw_ = checked(divideHalfEven(i128(raw_) * other.raw_, kScale));
  return *this;
}

Currency& Currency::operator*=(int64_t factor) {
  raw_ = checked(i128(raw_) * factor);
  return *this;
}

Currency& Currency::operator*=(double factor) {
  const Decimal d = decimalOf(factor);
  raw_ = scaleChecked(i128(raw_) * d.mantissa, d.exponent);
  return *this;
}

Currency& Currency::operator/=(int64_t divisor) {
  if (divisor == 0) throw std::domain_error("Currency division by zero");
  raw_ = checked(divideHalfEven(raw_, divisor));
  return *this;
}

Currency& Currency::operator/=(double divisor) {
  if (divisor == 0) throw std::domain_error("Currency division by zero");
  const Decimal d = decimalOf(divisor);
  if (raw_ == 0) return *this;
  if (d.exponent > 20) {
    raw_ = 0;  // the divisor is more than 10^20: below half a unit
  } else if (d.exponent >= 0) {
    raw_ = checked(divideHalfEven(raw_, d.mantissa * pow10(d.exponent)));
  } else if (d.exponent >= -19) {
    raw_ = checked(divideHalfEven(i128(raw_) * pow10(-d.exponent), d.mantissa));
  } else {
    // A tiny divisor with many digits: the exact product would not fit; long double is close
    // enough for a quotient this far beyond the fourth decimal of the divisor.
    const long double q = std::nearbyintl(static_cast<long double>(raw_) / divisor);
    if (!(q < 9223372036854775808.0L && q >= -9223372036854775808.0L)) overflow();
    raw_ = int64_t(q);
  }
  return *this;
}

}  // namespace data
