#pragma once
// Format settings: how dates, times and numbers are written and read. They belong to a session or
// a connection and are passed to every routine that needs them; nothing here is process-wide.
//
// Date-time patterns (letters in any case):
//   d dd ddd dddd   day without / with leading zero, short / long day name
//   ddddd dddddd    the short / long date format
//   m mm mmm mmmm   month without / with leading zero, short / long month name; right after an
//                   hour (h, hh) m and mm stand for minutes, so "HH:mm" is hours and minutes
//   yy yyyy         two-digit / four-digit year
//   h hh            hour without / with leading zero (12-hour when an am/pm marker follows)
//   n nn            minute, s ss second, z zzz millisecond
//   am/pm a/p       "am"/"pm" or "a"/"p" in the case written; ampm gives timeAMString/timePMString
//   c               short date, a blank and the long time (the time only when it is not 00:00:00)
//   t tt            the short / long time format
//   /  :            the date / time separator
//   '...' "..."     literal text; any other character is copied as it is

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/DateTime.h"

namespace data {

struct FormatSettings {
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string shortDateFormat = "dd/mm/yyyy";
  std::string longDateFormat = "dddd, d mmmm yyyy";
  std::string shortTimeFormat = "hh:nn";
  std::string longTimeFormat = "hh:nn:ss";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  // Two-digit years read as the year within this many years before now and the rest of the
  // century after it; 0 takes them in the current century.
  int twoDigitYearCenturyWindow = 50;
  std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  // Sunday first.
  std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

  // Day/month/year with '/', 24-hour times, '.' for decimals: what a club's staff expect.
  static const FormatSettings& defaults();
};

// The value written with a pattern (see above). A value that is no date gives the empty text.
std::string formatDateTime(std::string_view pattern, DateTime value, const FormatSettings& fs);
// The short date format; the long time format; and "c" (date and, when not midnight, time).
std::string dateToStr(DateTime value, const FormatSettings& fs);
std::string timeToStr(DateTime value, const FormatSettings& fs);
std::string dateTimeToStr(DateTime value, const FormatSettings& fs);

// A date of one, two or three numbers separated by the date separator, in the order of the short
// date format (a missing year is the current one; a two-digit year follows the century window).
std::optional<DateTime> tryStrToDate(std::string_view text, const FormatSettings& fs);
// A time "h[:n[:s[.z]]]" with the time separator, an optional AM/PM marker (the settings' texts or
// "AM"/"PM", any case) before or after it; a marked hour must be 1..12.
std::optional<DateTime> tryStrToTime(std::string_view text, const FormatSettings& fs);
// A date, or a date followed by a time, or a time alone.
std::optional<DateTime> tryStrToDateTime(std::string_view text, const FormatSettings& fs);

// A decimal number: blanks around it, a sign, digits with the decimal separator, an exponent.
// No thousand separators. Nothing when the text is no number.
std::optional<double> tryStrToFloat(std::string_view text, const FormatSettings& fs);

}  // namespace data
