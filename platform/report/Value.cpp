#include "platform/report/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace report {

bool Value::isNumeric() const {
  switch (kind()) {
    case Kind::Bool: case Kind::Integer: case Kind::Float: case Kind::Money: case Kind::DateTime:
      return true;
    default:
      return false;
  }
}

double Value::toDouble() const {
  switch (kind()) {
    case Kind::Bool: return asBool() ? 1 : 0;
    case Kind::Integer: return double(asInteger());
    case Kind::Float: return asFloat();
    // Raw is ten-thousandths: raw 125000 gives 12.5.
    case Kind::Money: return double(asMoney().raw) / 10000.0;
    case Kind::DateTime: return asDateTime().days;
    case Kind::Text: {
      const std::string& s = asText();
      double d = 0;
      // Only spaces are trimmed from both ends; a tab or other blank makes the text non-numeric.
      const char* b = s.data();
      const char* e = b + s.size();
      while (b < e && *b == ' ') ++b;
      while (e > b && e[-1] == ' ') --e;
      // from_chars ignores the process locale, takes no leading '+', and must consume the whole
      // trimmed span: " 12.5 " gives 12.5, while "12abc", "+5" and "" give 0.
      auto [p, ec] = std::from_chars(b, e, d);
      return (ec == std::errc() && p == e) ? d : 0;
    }
    default: return 0;
  }
}

static std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string Value::toText() const {
  switch (kind()) {
    case Kind::Null: case Kind::Bytes: return {};
    case Kind::Bool: return asBool() ? "True" : "False";
    case Kind::Integer: return std::to_string(asInteger());
    case Kind::Float: {
      double d = asFloat();
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
      // Fifteen significant digits, as reports have always printed floats: 0.1 + 0.2 is 0.3.
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", d);
      std::string s(buf);
      // %.15g prints negative zero as "-0"; it is shown as "0".
      return s == "-0" ? "0" : s;
    }
    case Kind::Money: return moneyToText(asMoney());
    case Kind::DateTime: {
      CivilDateTime c = decodeDateTime(asDateTime());
      std::string time = twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + twoDigits(c.second);
      double days = asDateTime().days;
      // Example: 0.5 gives "12:00:00" and -0.25 gives "06:00:00"; zero itself is a date,
      // 30/12/1899.
      if (days > -1 && days < 1 && days != 0) return time;  // a time of day without a date
      std::string s = twoDigits(c.day) + "/" + twoDigits(c.month) + "/" + std::to_string(c.year);
      // Midnight prints the date alone; milliseconds never show.
      if (c.hour || c.minute || c.second) s += " " + time;
      return s;
    }
    case Kind::Text: return asText();
  }
  return {};
}

bool Value::truthy() const {
  switch (kind()) {
    case Kind::Bool: return asBool();
    case Kind::Integer: return asInteger() != 0;
    case Kind::Float: return asFloat() != 0;
    case Kind::Money: return asMoney().raw != 0;
    case Kind::DateTime: return asDateTime().days != 0;
    case Kind::Text: {
      const std::string& s = asText();
      if (s.empty() || s == "0") return false;
      // Only a five-letter text can spell false in some letter case, so other texts skip the
      // lowercasing; "FALSE" is false, while " 0" and "no" are true.
      if (s.size() == 5) {
        std::string l;
        for (char ch : s) l += char(std::tolower(static_cast<unsigned char>(ch)));
        if (l == "false") return false;
      }
      return true;
    }
    default: return false;
  }
}

Money moneyFromDouble(double d) {
  // Round the shortest decimal form of d (the number the user meant, e.g. 0.00005 rather than its
  // binary neighbour) to four decimals, halves to even.
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e14) return Money{0};
  char buf[400];
  // Without a precision, to_chars writes the shortest fixed text that reads back as the same
  // double.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::fixed);
  std::string s(buf, p);
  auto dot = s.find('.');
  std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
  std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
  while (fp.size() < 5) fp += '0';
  // fp is padded to at least five decimals, so fp[4] decides the rounding and later digits only
  // break a tie. Example: 0.00015 gives raw 1, next '5', no rest, raw odd, so 2 (0.0002); 2.00005
  // stays 20000 because it is even; 2.000051 rounds up.
  int64_t raw = std::stoll(ip) * 10000 + std::stoll(fp.substr(0, 4));
  char next = fp[4];
  bool rest = fp.find_first_not_of('0', 5) != std::string::npos;
  if (next > '5' || (next == '5' && (rest || raw % 2 == 1))) ++raw;
  // Rounding works on the magnitude and the sign is applied last, so -0.00015 gives -2.
  return Money{d < 0 ? -raw : raw};
}

std::string moneyToText(Money m) {
  int64_t raw = m.raw;
  bool neg = raw < 0;
  // The negation is done in unsigned arithmetic, so even the most negative raw has a magnitude.
  uint64_t u = neg ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
  std::string s = std::to_string(u / 10000);
  uint64_t frac = u % 10000;
  if (frac) {
    std::string f = std::to_string(frac);
    // Example: raw -125000 gives u 125000, "12", frac 5000 padded to "5000" and trimmed to "5", so
    // "-12.5"; raw 1 gives "0.0001".
    f.insert(0, 4 - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return neg ? "-" + s : s;
}

// Days since 1970-01-01 to the civil date (proleptic Gregorian), after H. Hinnant.
static void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // An era is a 400-year cycle of 146097 days; the offset for negative z makes the division floor,
  // so doe stays in 0..146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  // Months are counted from March so that the leap day ends the year; m <= 2 then moves January
  // and February into the next year.
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}

static int64_t daysFromCivil(int y, int m, int d) {
  // January and February count as months 10 and 11 of the previous year, matching civilFromDays.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = unsigned((153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

static constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a day count from 1899-12-30

CivilDateTime decodeDateTime(DateTime dt) {
  CivilDateTime c;
  double whole = std::trunc(dt.days);
  // The time comes from the fraction's magnitude, so -1.25 decodes as 29/12/1899 06:00:00.
  int64_t ms = int64_t(std::llround(std::fabs(dt.days - whole) * 86400000.0));
  int64_t day = int64_t(whole);
  // Rounding to milliseconds can reach a whole day; the carry then moves the day one step away
  // from zero, the same way whole points.
  if (ms >= 86400000) {
    ms -= 86400000;
    day += dt.days < 0 ? -1 : 1;
  }
  civilFromDays(day - kUnixEpochDay, c.year, c.month, c.day);
  c.hour = int(ms / 3600000);
  c.minute = int(ms / 60000 % 60);
  c.second = int(ms / 1000 % 60);
  c.millisecond = int(ms % 1000);
  int64_t w = (day - kUnixEpochDay) % 7;  // 1970-01-01 was a Thursday
  // The remainder keeps the dividend's sign, so days before 1970 are lifted into 0..6; w 0 then
  // maps to 5, Thursday with 1 = Sunday.
  if (w < 0) w += 7;
  c.dayOfWeek = int((w + 4) % 7) + 1;
  return c;
}

DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second) {
  double d = double(daysFromCivil(year, month, day) + kUnixEpochDay);
  double t = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before day zero the time is subtracted, so the fraction's magnitude stays the time of day as
  // decodeDateTime reads it: 29/12/1899 06:00 encodes as -1.25.
  return DateTime{d >= 0 ? d + t : d - t};
}

DateTime nowLocal() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r is the POSIX reentrant form; tm counts years from 1900 and months from 0.
  localtime_r(&t, &tm);
  return encodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec);
}

}  // namespace report
