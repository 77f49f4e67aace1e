/*
 * Writes dates and times through patterns and reads them back from typed text, both driven by a
 * FormatSettings. formatDateTime decodes the value into parts once; formatInto then walks the
 * pattern, expanding tokens and recursing into the settings' own formats for ddddd, dddddd, t, tt
 * and c. Reading goes through a Scanner: scanDate takes the day, month and year order from the
 * short date format, and scanTime accepts an am/pm marker before or after the time. The tryStrTo
 * functions succeed only when the whole text is used, and tryStrToFloat reads numbers with the
 * settings' decimal separator.
 */
#include "platform/data/FormatSettings.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace data {

const FormatSettings& FormatSettings::defaults() {
  // One default-built instance is shared by every caller that has no settings of its own.
  static const FormatSettings settings;
  return settings;
}

namespace {

char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

bool startsWithNoCase(std::string_view text, size_t pos, std::string_view prefix) {
  // An empty prefix is false, so an empty AM or PM string never matches.
  if (prefix.empty() || pos + prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[pos + i]) != upper(prefix[i])) return false;
  return true;
}

void appendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  // Zero-pads to width, so minute 5 at width 2 becomes "05"; wider numbers are kept whole.
  if (int(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

struct Parts {
  int year, month, day, hour, minute, second, msec, weekDay;
};

// Writes one pattern; `depth` stops "ddddd" inside a short date format from recursing for ever.
void formatInto(std::string& out, std::string_view f, const Parts& p, const FormatSettings& fs,
                int depth) {
  // Depth 0 is the caller's pattern; expansions nested more than two levels deep write nothing.
  if (depth > 2) return;
  char lastToken = ' ';
  size_t i = 0;
  // Whether an am/pm marker follows the hour at position i, which makes the hour 12-hour.
  auto hasMarkerAfter = [&](size_t from) {
    // Quoted text is skipped; reaching another H before any marker means the marker belongs to
    // that later hour.
    for (size_t k = from; k < f.size(); ++k) {
      const char c = f[k];
      if (c == '\'' || c == '"') {
        const size_t close = f.find(c, k + 1);
        if (close == std::string_view::npos) return false;
        k = close;
        continue;
      }
      if (startsWithNoCase(f, k, "am/pm") || startsWithNoCase(f, k, "a/p") ||
          startsWithNoCase(f, k, "ampm"))
        return true;
      if (upper(c) == 'H') return false;
    }
    return false;
  };
  auto count = [&](char c) {
    size_t n = 1;
    while (i + n < f.size() && upper(f[i + n]) == upper(c)) ++n;
    return n;
  };
  while (i < f.size()) {
    char c = f[i];
    char token = upper(c);
    if (token >= 'A' && token <= 'Z') {
      // lastToken changes only on letters, so in "hh:mm" the ':' leaves it at H and "mm" prints
      // minutes.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    switch (token) {
      case 'Y': {
        const size_t n = count(c);
        // One or two y give the year modulo 100 as two digits; three or more give four digits. The
        // whole run is consumed.
        if (n <= 2)
          appendNumber(out, p.year % 100, 2);
        else
          appendNumber(out, p.year, 4);
        i += n;
        break;
      }
      case 'M': {
        const size_t n = count(c);
        if (n <= 2)
          appendNumber(out, p.month, int(n));
        else
          out += n == 3 ? fs.shortMonthNames[p.month - 1] : fs.longMonthNames[p.month - 1];
        // At most four m are consumed, so in "mmmmm" the fifth m starts a new token and prints the
        // month number after the long name.
        i += std::min<size_t>(n, 4);
        break;
      }
      case 'D': {
        const size_t n = count(c);
        if (n <= 2)
          appendNumber(out, p.day, int(n));
        else if (n == 3)
          out += fs.shortDayNames[p.weekDay - 1];
        else if (n == 4)
          out += fs.longDayNames[p.weekDay - 1];
        else
          formatInto(out, n == 5 ? fs.shortDateFormat : fs.longDateFormat, p, fs, depth + 1);
        i += std::min<size_t>(n, 6);
        break;
      }
      case 'H': {
        const size_t n = count(c);
        int hour = p.hour;
        // With a marker later in the pattern the hour is 12-hour: 0 becomes 12 and 13 becomes 1.
        if (hasMarkerAfter(i + n)) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        appendNumber(out, hour, n >= 2 ? 2 : 1);
        i += std::min<size_t>(n, 2);
        break;
      }
      case 'N': {
        const size_t n = count(c);
        appendNumber(out, p.minute, n >= 2 ? 2 : 1);
        i += std::min<size_t>(n, 2);
        break;
      }
      case 'S': {
        const size_t n = count(c);
        appendNumber(out, p.second, n >= 2 ? 2 : 1);
        i += std::min<size_t>(n, 2);
        break;
      }
      case 'Z': {
        const size_t n = count(c);
        // One z prints milliseconds unpadded; two or more pad to three digits.
        appendNumber(out, p.msec, n >= 2 ? 3 : 1);
        i += std::min<size_t>(n, 3);
        break;
      }
      case 'T': {
        const size_t n = count(c);
        formatInto(out, n >= 2 ? fs.longTimeFormat : fs.shortTimeFormat, p, fs, depth + 1);
        i += std::min<size_t>(n, 2);
        break;
      }
      case 'C': {
        formatInto(out, fs.shortDateFormat, p, fs, depth + 1);
        // The long time is added only when the time part is non-zero, so midnight shows the date
        // alone.
        if (p.hour || p.minute || p.second || p.msec) {
          out += ' ';
          formatInto(out, fs.longTimeFormat, p, fs, depth + 1);
        }
        ++i;
        break;
      }
      case 'A': {
        const bool pm = p.hour >= 12;
        if (startsWithNoCase(f, i, "am/pm")) {
          // am/pm and a/p echo the pattern's own letters and case: "AM/PM" at 15:00 gives "PM",
          // and "a/p" gives "p".
          out += f.substr(i + (pm ? 3 : 0), 2);
          i += 5;
        } else if (startsWithNoCase(f, i, "a/p")) {
          out += f[i + (pm ? 2 : 0)];
          i += 3;
        } else if (startsWithNoCase(f, i, "ampm")) {
          out += pm ? fs.timePMString : fs.timeAMString;
          i += 4;
        } else {
          // An a that starts no marker is copied as is.
          out += c;
          ++i;
        }
        break;
      }
      case '/':
        out += fs.dateSeparator;
        ++i;
        break;
      case ':':
        out += fs.timeSeparator;
        ++i;
        break;
      case '\'':
      case '"': {
        const size_t close = f.find(c, i + 1);
        const size_t end = close == std::string_view::npos ? f.size() : close;
        out += f.substr(i + 1, end - i - 1);
        // An unclosed quote copies the rest of the pattern.
        i = end == f.size() ? end : end + 1;
        break;
      }
      default:
        out += c;
        ++i;
    }
  }
}

// A small scanner over the text being read.
struct Scanner {
  std::string_view s;
  size_t pos = 0;

  void blanks() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  bool atEnd() {
    blanks();
    return pos == s.size();
  }
  bool number(int& value, int& digits) {
    blanks();
    value = 0;
    digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // At most nine digits, so the value fits an int; a tenth digit fails the whole parse.
      if (digits >= 9) return false;
      value = value * 10 + (s[pos] - '0');
      ++digits;
      ++pos;
    }
    return digits > 0;
  }
  bool ch(char c) {
    blanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    blanks();
    if (startsWithNoCase(s, pos, w)) {
      pos += w.size();
      return true;
    }
    return false;
  }
};

enum class DateOrder { MDY, DMY, YMD };

// The first d, m or y in the short date format decides the order, so "yyyy-mm-dd" reads year
// first; a format with none reads day first.
DateOrder dateOrder(std::string_view format) {
  for (char c : format) {
    switch (upper(c)) {
      case 'D': return DateOrder::DMY;
      case 'M': return DateOrder::MDY;
      case 'Y': return DateOrder::YMD;
      default: break;
    }
  }
  return DateOrder::DMY;
}

int currentYear() {
  int y, m, d;
  decodeDate(today(), y, m, d);
  return y;
}

bool scanDate(Scanner& sc, const FormatSettings& fs, DateTime& out) {
  int n1, n2, n3, l1, l2, l3 = 0;
  if (!sc.number(n1, l1) || !sc.ch(fs.dateSeparator) || !sc.number(n2, l2)) return false;
  const DateOrder order = dateOrder(fs.shortDateFormat);
  int y, m, d, yearDigits;
  if (sc.ch(fs.dateSeparator)) {
    if (!sc.number(n3, l3)) return false;
    switch (order) {
      case DateOrder::MDY: y = n3; yearDigits = l3; m = n1; d = n2; break;
      case DateOrder::DMY: y = n3; yearDigits = l3; d = n1; m = n2; break;
      default: y = n1; yearDigits = l1; m = n2; d = n3; break;
    }
  } else {
    // With only two numbers, the year is the current one and YMD order reads month then day.
    y = currentYear();
    yearDigits = 4;
    if (order == DateOrder::DMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  // Two-digit years are placed relative to the current year minus the window. With 2024 and a
  // window of 50, base is 1974: 30 becomes 1930, which is below 1974, so 2030; 80 stays 1980. A
  // window of 0 keeps the current century, and "0030" written with four digits stays year 30.
  if (y <= 99 && yearDigits <= 2) {
    const int base = currentYear() - fs.twoDigitYearCenturyWindow;
    y += base / 100 * 100;
    if (fs.twoDigitYearCenturyWindow > 0 && y < base) y += 100;
  }
  // An impossible date such as 31/04 makes the parse fail.
  return tryEncodeDate(y, m, d, out);
}

bool scanMarker(Scanner& sc, const FormatSettings& fs, int& baseHour) {
  // The settings' strings are tried first, then English AM and PM, both without regard to case.
  if (sc.word(fs.timeAMString) || sc.word("AM")) {
    baseHour = 0;
    return true;
  }
  if (sc.word(fs.timePMString) || sc.word("PM")) {
    baseHour = 12;
    return true;
  }
  return false;
}

bool scanTime(Scanner& sc, const FormatSettings& fs, DateTime& out) {
  int baseHour = -1;
  // A marker may come before the time, as in "PM 3:15".
  scanMarker(sc, fs, baseHour);
  int hour, minute = 0, second = 0, msec = 0, len;
  if (!sc.number(hour, len)) return false;
  if (sc.ch(fs.timeSeparator)) {
    if (!sc.number(minute, len)) return false;
    if (sc.ch(fs.timeSeparator)) {
      if (!sc.number(second, len)) return false;
      // Milliseconds are read only after seconds, and only after the decimal separator.
      if (sc.ch(fs.decimalSeparator) && !sc.number(msec, len)) return false;
    }
  }
  if (baseHour < 0) scanMarker(sc, fs, baseHour);
  if (baseHour >= 0) {
    // With a marker the hour must be 1..12: 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes 15.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  return tryEncodeTime(hour, minute, second, msec, out);
}

}  // namespace

std::string formatDateTime(std::string_view pattern, DateTime value, const FormatSettings& fs) {
  Parts p{};
  // A value that is no date formats as an empty text.
  if (!decodeDate(value, p.year, p.month, p.day)) return {};
  decodeTime(value, p.hour, p.minute, p.second, p.msec);
  p.weekDay = dayOfWeek(value);
  std::string out;
  formatInto(out, pattern, p, fs, 0);
  return out;
}

std::string dateToStr(DateTime value, const FormatSettings& fs) {
  return formatDateTime("ddddd", value, fs);
}

std::string timeToStr(DateTime value, const FormatSettings& fs) {
  return formatDateTime("tt", value, fs);
}

std::string dateTimeToStr(DateTime value, const FormatSettings& fs) {
  return formatDateTime("c", value, fs);
}

std::optional<DateTime> tryStrToDate(std::string_view text, const FormatSettings& fs) {
  Scanner sc{text};
  DateTime d;
  // Any trailing text other than blanks refuses the whole input.
  if (!scanDate(sc, fs, d) || !sc.atEnd()) return std::nullopt;
  return d;
}

std::optional<DateTime> tryStrToTime(std::string_view text, const FormatSettings& fs) {
  Scanner sc{text};
  DateTime t;
  if (!scanTime(sc, fs, t) || !sc.atEnd()) return std::nullopt;
  return t;
}

std::optional<DateTime> tryStrToDateTime(std::string_view text, const FormatSettings& fs) {
  Scanner sc{text};
  DateTime d;
  // Accepts a date alone or a date followed by a time. If no date is read, the original text is
  // tried again as a time alone, so "3:15" fails as a date and succeeds as a time.
  if (scanDate(sc, fs, d)) {
    if (sc.atEnd()) return d;
    DateTime t;
    if (!scanTime(sc, fs, t) || !sc.atEnd()) return std::nullopt;
    return composeDateTime(d, t);
  }
  return tryStrToTime(text, fs);
}

std::optional<double> tryStrToFloat(std::string_view text, const FormatSettings& fs) {
  // Only spaces are trimmed from both ends.
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  // Copy into C-locale form: '.' for the decimal separator; anything unexpected refuses.
  std::string plain;
  size_t i = b;
  // A leading '+' is dropped because from_chars does not accept it.
  if (i < e && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') plain += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < e && std::isdigit(static_cast<unsigned char>(text[i]))) plain += text[i++], ++digits;
  if (i < e && text[i] == fs.decimalSeparator) {
    plain += '.';
    ++i;
    while (i < e && std::isdigit(static_cast<unsigned char>(text[i]))) plain += text[i++], ++digits;
  }
  // At least one digit must appear on either side of the separator: ".5" and "5." pass, while "."
  // fails.
  if (digits == 0) return std::nullopt;
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < e && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    size_t expDigits = 0;
    while (i < e && std::isdigit(static_cast<unsigned char>(text[i]))) plain += text[i++], ++expDigits;
    // An exponent needs digits, so "1e" is refused.
    if (expDigits == 0) return std::nullopt;
  }
  if (i != e) return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Overflow such as "1e999" fails, whether through the error code or a non-finite result.
  if (ec != std::errc() || ptr != plain.data() + plain.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace data
