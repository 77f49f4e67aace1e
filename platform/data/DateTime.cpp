/*
 * Converts between calendar dates and times and DateTime values, whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day, including ISO text, Unix seconds and the
 * system clock. Two private helpers do the calendar arithmetic in both directions. `split` rounds
 * a value to milliseconds and range-checks it, and `join` rebuilds one from a day and a
 * millisecond count. The public functions go through these helpers. For negative values the
 * fraction still counts forward from midnight, so the time is subtracted from the day rather than
 * added.
 */
#include "platform/data/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace data {
namespace {

// 0001-01-01 and 9999-12-31 as day counts.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;

// Days from 1899-12-30 of a proleptic Gregorian date (no range check).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Counts 400-year eras of 146097 days from a March-based year, so the leap day falls last. For
  // example, 1899-12-30 gives y=1899, era=4, yoe=299, doy=304, doe=109511, and a result of 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;
}

// Inverse of daysFromCivil, using the same March-based era arithmetic. Day 0 comes back as
// 1899-12-30.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468 - 25569;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A value as a day (truncated toward zero) and a time of day in milliseconds, after rounding the
// whole value to milliseconds. False when the value is not finite or its day is out of range.
bool split(DateTime value, int64_t& day, int64_t& msec) {
  // The one-day margin on each side lets values just outside the range round before the day is
  // checked. Integer division truncates toward zero, so -1.25 gives day -1 and a msec of a quarter
  // day (06:00).
  if (!std::isfinite(value) || value < double(kFirstDay - 1) || value > double(kLastDay + 1))
    return false;
  const auto total = static_cast<int64_t>(std::nearbyint(value * double(kMSecsPerDay)));
  day = total / kMSecsPerDay;
  msec = (total < 0 ? -total : total) % kMSecsPerDay;
  return day >= kFirstDay && day <= kLastDay;
}

// Rebuilds what split took apart. Day -1 with 06:00 gives -1.25, because a negative day subtracts
// the fraction.
DateTime join(int64_t day, int64_t msec) {
  const double frac = double(msec) / double(kMSecsPerDay);
  return day >= 0 ? double(day) + frac : double(day) - frac;
}

}  // namespace

bool isLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A bad month gives 0, so tryEncodeDate rejects every day of it.
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool tryEncodeDate(int year, int month, int day, DateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month))
    return false;
  out = double(daysFromCivil(year, month, day));
  return true;
}

DateTime encodeDate(int year, int month, int day) {
  DateTime result;
  if (!tryEncodeDate(year, month, day, result))
    throw std::invalid_argument("Invalid argument to date encode");
  return result;
}

bool decodeDate(DateTime value, int& year, int& month, int& day) {
  int64_t d, ms;
  // The outputs are zeroed on failure, so callers never read leftover values.
  if (!split(value, d, ms)) {
    year = month = day = 0;
    return false;
  }
  civilFromDays(d, year, month, day);
  return true;
}

bool tryEncodeTime(int hour, int minute, int second, int msec, DateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    return false;
  // For example, 12:00:00.000 gives half a day, 0.5.
  out = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
  return true;
}

DateTime encodeTime(int hour, int minute, int second, int msec) {
  DateTime result;
  if (!tryEncodeTime(hour, minute, second, msec, result))
    throw std::invalid_argument("Invalid argument to time encode");
  return result;
}

bool decodeTime(DateTime value, int& hour, int& minute, int& second, int& msec) {
  int64_t d, ms;
  if (!split(value, d, ms)) {
    hour = minute = second = msec = 0;
    return false;
  }
  // split always returns a non-negative ms, so these fields stay non-negative even for negative
  // values.
  msec = int(ms % 1000);
  second = int(ms / 1000 % 60);
  minute = int(ms / 60000 % 60);
  hour = int(ms / 3600000);
  return true;
}

DateTime composeDateTime(DateTime date, DateTime time) {
  // Keeps the date's whole day and the absolute time fraction, then follows join's sign rule: date
  // -1 with time 0.25 gives -1.25.
  const double frac = std::fabs(time - std::trunc(time));
  return date < 0 ? std::trunc(date) - frac : std::trunc(date) + frac;
}

DateTime dateOf(DateTime value) { return std::trunc(value); }

DateTime timeOf(DateTime value) { return std::fabs(value - std::trunc(value)); }

int dayOfWeek(DateTime value) {
  int64_t d, ms;
  if (!split(value, d, ms)) return 0;
  // Day 1 is a Sunday (1899-12-31).
  return int(((d - 1) % 7 + 7) % 7) + 1;
}

DateTime incMonth(DateTime value, int months) {
  int64_t d, ms;
  if (!split(value, d, ms)) throw std::out_of_range("Invalid date for month arithmetic");
  int year, month, day;
  civilFromDays(d, year, month, day);
  // Counts months from year 0. Subtracting 11 before dividing makes negative indices floor instead
  // of truncate.
  const int64_t index = int64_t(year) * 12 + (month - 1) + months;
  const int64_t newYear = (index >= 0 ? index : index - 11) / 12;
  const int newMonth = int(index - newYear * 12) + 1;
  if (newYear < 1 || newYear > 9999) throw std::out_of_range("Month arithmetic out of range");
  // Clamps to the last day of the target month: 2023-01-31 plus one month gives 2023-02-28, with
  // the time of day kept.
  const int newDay = std::min(day, daysInMonth(int(newYear), newMonth));
  return join(daysFromCivil(newYear, newMonth, newDay), ms);
}

DateTime now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // A leap second of 60 is capped at 59, because encodeTime rejects 60.
  return encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         encodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                    int(ts.tv_nsec / 1000000));
}

DateTime today() {
  const time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  return encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

DateTime fromUnixTime(int64_t seconds) {
  // Floors toward negative infinity: -1 second becomes day -1 with 86399 seconds, which is
  // 23:59:59 on the day before the epoch.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  return join(days + int64_t(kUnixEpochDay), rest * 1000);
}

int64_t toUnixTime(DateTime value) {
  int64_t d, ms;
  if (!split(value, d, ms)) throw std::out_of_range("Invalid date-time for Unix time");
  // A negative day's time of day counts forward from that day's midnight.
  const int64_t total = (d - int64_t(kUnixEpochDay)) * kMSecsPerDay + ms;
  // Rounds to whole seconds, with halves going away from zero.
  return total >= 0 ? (total + 500) / 1000 : -((-total + 499) / 1000);
}

std::string toIsoText(DateTime value) {
  int64_t d, ms;
  if (!split(value, d, ms)) return {};
  int y, m, day;
  civilFromDays(d, y, m, day);
  char buf[40];
  const int h = int(ms / 3600000), n = int(ms / 60000 % 60), s = int(ms / 1000 % 60);
  const int z = int(ms % 1000);
  // Milliseconds are written only when they are non-zero, so whole seconds give the shorter form.
  if (z)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, day, h, n, s, z);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, day, h, n, s);
  return buf;
}

std::optional<DateTime> parseIsoText(std::string_view text) {
  size_t pos = 0;
  auto number = [&](size_t digits, int& out) {
    if (pos + digits > text.size()) return false;
    out = 0;
    for (size_t i = 0; i < digits; ++i) {
      const char c = text[pos + i];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    pos += digits;
    return true;
  };
  auto expect = [&](char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  };
  // The time parts start at zero, so a text with only a date gives midnight.
  int y, m, d, h = 0, n = 0, s = 0;
  if (!number(4, y) || !expect('-') || !number(2, m) || !expect('-') || !number(2, d))
    return std::nullopt;
  DateTime date;
  if (!tryEncodeDate(y, m, d, date)) return std::nullopt;
  double fraction = 0;
  // After the date, the text may carry ' ' or 'T', then hh:mm, an optional :ss and a fraction of
  // any length. Anything left over is rejected.
  if (pos < text.size()) {
    if (!expect(' ') && !expect('T')) return std::nullopt;
    if (!number(2, h) || !expect(':') || !number(2, n)) return std::nullopt;
    if (expect(':')) {
      if (!number(2, s)) return std::nullopt;
      if (expect('.')) {
        double scale = 0.1;
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
          fraction += (text[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start) return std::nullopt;
      }
    }
    if (pos != text.size()) return std::nullopt;
  }
  // The fraction is rounded to milliseconds and capped at 999, so ".9996" gives 999 instead of
  // 1000, which tryEncodeTime would refuse.
  int msec = int(std::nearbyint(fraction * 1000));
  DateTime time;
  if (!tryEncodeTime(h, n, s, std::min(msec, 999), time)) return std::nullopt;
  return composeDateTime(date, time);
}

}  // namespace data
