/*
 * Turns report values into display text from a pattern string. formatValue picks by the format's
 * kind: General gives the value's own text, Number goes through formatNumber, and Date goes
 * through formatDate for date-time values. formatNumber parses the pattern into a NumberPattern
 * and rounds money, integers or doubles into strings of integer and decimal digits. It hands them
 * to assemble, which trims, pads and groups them and adds the sign, prefix and suffix. formatDate
 * decodes the date-time and copies the pattern, replacing runs of field letters.
 */
#include "platform/report/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace report {

namespace {

// minInt is the count of '0's before the point, minDec the '0's after it, and maxDec the '0's and
// '#'s after it.
struct NumberPattern {
  std::string prefix, suffix;
  bool thousands = false;
  int minInt = 1, minDec = 0, maxDec = 0;
};

// The core runs from the first to the last of '#', '0', ',' or '.', and the text around it becomes
// prefix and suffix. Example: "#,##0.00 SR" gives an empty prefix, suffix " SR", thousands on,
// minInt 1, minDec 2 and maxDec 2. A pattern with none of these characters is all prefix, with
// minInt 1 and no decimals.
NumberPattern parseNumberPattern(const std::string& p) {
  NumberPattern n;
  size_t b = p.find_first_of("#0,.");
  if (b == std::string::npos) {
    n.prefix = p;
    return n;
  }
  size_t e = p.find_last_of("#0,.") + 1;
  n.prefix = p.substr(0, b);
  n.suffix = p.substr(e);
  std::string core = p.substr(b, e - b);
  size_t dot = core.find('.');
  std::string ip = core.substr(0, dot);
  std::string dp = dot == std::string::npos ? "" : core.substr(dot + 1);
  n.thousands = ip.find(',') != std::string::npos;
  n.minInt = 0;
  for (char c : ip) n.minInt += c == '0';
  for (char c : dp) {
    if (c == '0') ++n.minDec, ++n.maxDec;
    else if (c == '#') ++n.maxDec;
  }
  return n;
}

// digits: the absolute value's integer digits; frac: its decimals (exactly maxDec digits).
std::string assemble(const NumberPattern& n, bool negative, std::string digits, std::string frac) {
  while (!frac.empty() && int(frac.size()) > n.minDec && frac.back() == '0') frac.pop_back();
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  // With no '0' before the point, a zero integer part is dropped, so 0.5 under "#.##" prints ".5".
  if (digits == "0" && n.minInt == 0) digits.clear();
  // Pads to minInt digits, so 7 under "000" becomes "007".
  if (int(digits.size()) < n.minInt) digits.insert(0, size_t(n.minInt) - digits.size(), '0');
  if (n.thousands) {
    std::string g;
    int count = 0;
    // Walks back from the last digit and puts a comma after every third one unless it is the first
    // digit, so "1234567" becomes "1,234,567".
    for (size_t i = digits.size(); i-- > 0;) {
      g.insert(g.begin(), digits[i]);
      if (++count % 3 == 0 && i > 0) g.insert(g.begin(), ',');
    }
    digits = g;
  }
  std::string body = digits;
  if (!frac.empty()) body += "." + frac;
  // The body is empty only when minInt is 0, the integer part is zero and every decimal was
  // trimmed; a lone "0" is printed then.
  if (body.empty()) body.push_back('0');
  // A value that rounds to zero gets no minus, so -0.001 under "0.00" prints "0.00".
  bool zero = body.find_first_not_of("0.,") == std::string::npos;
  return n.prefix + (negative && !zero ? "-" : "") + body + n.suffix;
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

std::string formatNumber(const Value& v, const std::string& pattern) {
  NumberPattern n = parseNumberPattern(pattern);
  // Money holds four implied decimals in raw and is rounded in integers. Example: raw 123456 with
  // maxDec 2 gives unit 100, q 1234 and rem 56; since 112 >= 100, q becomes 1235, and scale 100
  // splits it into "12" and "35".
  if (v.kind() == Value::Kind::Money) {
    int64_t raw = v.asMoney().raw;
    bool neg = raw < 0;
    // Negating in unsigned arithmetic keeps the smallest int64 from overflowing.
    uint64_t u = neg ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    int dec = std::min(n.maxDec, 4);
    uint64_t unit = 1;
    for (int i = dec; i < 4; ++i) unit *= 10;
    uint64_t q = u / unit, rem = u % unit;
    if (unit > 1 && rem * 2 >= unit) ++q;  // half away from zero
    uint64_t scale = 1;
    for (int i = 0; i < dec; ++i) scale *= 10;
    std::string frac;
    if (dec > 0) {
      frac = std::to_string(q % scale);
      frac.insert(0, size_t(dec) - frac.size(), '0');
    }
    frac.resize(size_t(n.maxDec), '0');
    return assemble(n, neg, std::to_string(q / scale), frac);
  }
  if (v.kind() == Value::Kind::Integer) {
    int64_t i = v.asInteger();
    bool neg = i < 0;
    uint64_t u = neg ? uint64_t(0) - uint64_t(i) : uint64_t(i);
    // An integer has no fraction, so every decimal is '0' and assemble trims the '#' places.
    return assemble(n, neg, std::to_string(u), std::string(size_t(n.maxDec), '0'));
  }
  double d = v.toDouble();
  if (!std::isfinite(d)) return v.toText();
  char buf[512];
  // Round half away from zero on the shortest decimal form, as a person reads the number.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::fixed);
  // to_chars in fixed form with no precision writes the shortest digits that read back as the same
  // double, so 2.675 gives "2.675".
  std::string s(buf, p);
  auto dot = s.find('.');
  std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
  std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
  // Keeps one digit past maxDec to decide the rounding: 2.675 with two decimals leaves fp "67" and
  // rounds up.
  fp.resize(size_t(n.maxDec) + 1, '0');
  bool up = fp.back() >= '5';
  fp.pop_back();
  // The carry runs over integer and decimal digits together: 9.995 gives "999", all nines become
  // zeros, a leading 1 is added, and the split yields "10" and "00".
  if (up) {
    std::string all = ip + fp;
    int i = int(all.size()) - 1;
    while (i >= 0 && all[size_t(i)] == '9') all[size_t(i--)] = '0';
    if (i < 0) all.insert(all.begin(), '1');
    else ++all[size_t(i)];
    ip = all.substr(0, all.size() - fp.size());
    fp = all.substr(all.size() - fp.size());
  }
  return assemble(n, d < 0, ip, fp);
}

std::string formatDate(DateTime dt, const std::string& p) {
  CivilDateTime c = decodeDateTime(dt);
  bool twelve = false;
  // An "am/pm" or "AM/PM" anywhere in the pattern switches every hour field to the 12-hour clock.
  for (size_t i = 0; i + 4 < p.size() + 1; ++i)
    if (p.compare(i, 5, "am/pm") == 0 || p.compare(i, 5, "AM/PM") == 0) twelve = true;
  std::string out;
  auto count = [&](size_t i, char ch) {
    size_t n = 0;
    while (i + n < p.size() && std::tolower(static_cast<unsigned char>(p[i + n])) == ch) ++n;
    return n;
  };
  for (size_t i = 0; i < p.size();) {
    char ch = char(std::tolower(static_cast<unsigned char>(p[i])));
    if (p[i] == '\'' || p[i] == '"') {
      // A quote with no closing partner takes the rest of the pattern as text.
      size_t e = p.find(p[i], i + 1);
      if (e == std::string::npos) e = p.size();
      out += p.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    if (p.compare(i, 5, "am/pm") == 0 || p.compare(i, 5, "AM/PM") == 0) {
      bool upper = p[i] == 'A';
      out += c.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
      i += 5;
      continue;
    }
    // Letters match in either case, and a whole run is consumed: "mm" is the two-digit month, "nn"
    // the minutes, and "yyy" or longer the full year.
    size_t n = (ch == 'd' || ch == 'm' || ch == 'y' || ch == 'h' || ch == 'n' || ch == 's') ? count(i, ch) : 0;
    if (n == 0) {
      out += p[i++];
      continue;
    }
    int hour = c.hour;
    if (twelve) {
      hour %= 12;
      // Hour 0 becomes 12 and hour 13 becomes 1.
      if (hour == 0) hour = 12;
    }
    switch (ch) {
      case 'd': out += n >= 2 ? two(c.day) : std::to_string(c.day); break;
      case 'm': out += n >= 2 ? two(c.month) : std::to_string(c.month); break;
      case 'y': out += n >= 3 ? std::to_string(c.year) : two(c.year % 100); break;
      case 'h': out += n >= 2 ? two(hour) : std::to_string(hour); break;
      case 'n': out += n >= 2 ? two(c.minute) : std::to_string(c.minute); break;
      case 's': out += n >= 2 ? two(c.second) : std::to_string(c.second); break;
    }
    i += n;
  }
  return out;
}

std::string formatValue(const Value& v, const DisplayFormat& f) {
  switch (f.kind) {
    case DisplayFormat::Kind::General: return v.toText();
    case DisplayFormat::Kind::Number: {
      // Null prints empty. Text prints unchanged unless the whole string reads as a number, and
      // then it is formatted like one. Bytes print empty.
      if (v.isNull()) return {};
      if (v.kind() == Value::Kind::Text) {
        const std::string& s = v.asText();
        double d;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return s;
      }
      if (v.kind() == Value::Kind::Bytes) return {};
      return formatNumber(v, f.pattern);
    }
    // Only date-time values take the date pattern; others print their own text.
    case DisplayFormat::Kind::Date:
      if (v.kind() == Value::Kind::DateTime) return formatDate(v.asDateTime(), f.pattern);
      return v.toText();
  }
  return v.toText();
}

}  // namespace report
