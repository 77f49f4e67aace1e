#pragma once
// The date-time value: a day count from 30 December 1899 whose fraction is the time of day.
//
// Values before 1899-12-30 keep the whole part and the fraction apart: -1.25 is 29 December 1899
// at 06:00 (day -1, a quarter of a day), not 28 December at 18:00. Every routine here rounds the
// value to whole milliseconds first, then splits it into a day (truncated toward zero) and a time
// of day (the absolute remainder).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace data {

using DateTime = double;

// 1970-01-01 as a day count.
inline constexpr double kUnixEpochDay = 25569.0;
inline constexpr int64_t kMSecsPerDay = 86400000;

bool isLeapYear(int year);
// Days of the month (1..12) of the year; 0 for a month out of range.
int daysInMonth(int year, int month);

// Years 1..9999, months 1..12, days 1..daysInMonth. False (and `out` untouched) otherwise.
bool tryEncodeDate(int year, int month, int day, DateTime& out);
// As tryEncodeDate; throws std::invalid_argument for a date that does not exist.
DateTime encodeDate(int year, int month, int day);
// False, with all three parts 0, when the value is no date of years 1..9999 (or not finite).
bool decodeDate(DateTime value, int& year, int& month, int& day);

// Hours 0..23, minutes and seconds 0..59, milliseconds 0..999.
bool tryEncodeTime(int hour, int minute, int second, int msec, DateTime& out);
// As tryEncodeTime; throws std::invalid_argument for a time out of range.
DateTime encodeTime(int hour, int minute, int second = 0, int msec = 0);
// The time of day of the value; false (all parts 0) when the value is not finite or out of range.
bool decodeTime(DateTime value, int& hour, int& minute, int& second, int& msec);

// A date's day joined with a time's time of day, keeping the sign convention above.
DateTime composeDateTime(DateTime date, DateTime time);
// The whole day of a value (its time of day dropped).
DateTime dateOf(DateTime value);
// The time of day of a value as a non-negative fraction of a day.
DateTime timeOf(DateTime value);

// 1 = Sunday .. 7 = Saturday; 0 when the value is no date.
int dayOfWeek(DateTime value);

// The date moved by calendar months; the day is clamped to the last day of the month reached
// (31 January + 1 month is 28 or 29 February) and the time of day is kept. Throws
// std::out_of_range when the value is no date or the result leaves years 1..9999.
DateTime incMonth(DateTime value, int months = 1);

// The current local date and time, and today's local date at midnight.
DateTime now();
DateTime today();

// Seconds since 1970-01-01 00:00 (no time zone is applied either way).
DateTime fromUnixTime(int64_t seconds);
// Rounded to whole seconds; throws std::out_of_range when the value is not finite or out of range.
int64_t toUnixTime(DateTime value);

// "yyyy-mm-dd hh:nn:ss", with ".zzz" when there are milliseconds: the form databases exchange.
std::string toIsoText(DateTime value);
// Reads "yyyy-mm-dd", optionally followed by ' ' or 'T' and "hh:nn[:ss[.fraction]]" (fraction
// rounded to milliseconds). Nothing else is accepted.
std::optional<DateTime> parseIsoText(std::string_view text);

}  // namespace data
