/*
 * Checks locale-style formatting and parsing driven by a FormatSettings value: date and time
 * patterns, separators, AM/PM strings, the order of date parts read from the short date format,
 * two-digit year windows, and floats with a chosen decimal separator. Each test either uses the
 * shared defaults or changes a few fields on a local copy and compares text or day values.
 */
#include "platform/data/FormatSettings.h"

#include <gtest/gtest.h>

using namespace data;

namespace {
// 2024-03-15 was a Friday, and the time is 18:05:09.007, which gives the milliseconds a leading
// zero in "zzz".
const DateTime kFriday = encodeDate(2024, 3, 15) + encodeTime(18, 5, 9, 7);
}

TEST(FormatSettings, DefaultsAreDayMonthYearAnd24Hours) {
  const auto& fs = FormatSettings::defaults();
  EXPECT_EQ(dateToStr(kFriday, fs), "15/03/2024");
  EXPECT_EQ(timeToStr(kFriday, fs), "18:05:09");
  EXPECT_EQ(dateTimeToStr(kFriday, fs), "15/03/2024 18:05:09");
  // When the time part is exactly midnight, only the date is printed.
  EXPECT_EQ(dateTimeToStr(dateOf(kFriday), fs), "15/03/2024");
  EXPECT_EQ(fs.decimalSeparator, '.');
}

TEST(FormatSettings, Patterns) {
  // A '/' or ':' in a pattern is printed as the settings' date or time separator, as the cases
  // below show.
  FormatSettings fs;
  fs.dateSeparator = '-';
  fs.timeSeparator = '.';
  fs.timeAMString = "ص";
  fs.timePMString = "م";
  struct Case { const char* pattern; const char* expected; };
  // The AM/PM tokens copy the case of the pattern, while "ampm" uses the settings' own strings.
  // Quoted text is printed as written, and "t", "ddddd" and "dddddd" stand for the short time, the
  // short date and the long date. Characters that are not tokens pass through unchanged, and "y"
  // gives the two-digit year.
  const Case cases[] = {
      {"dd/mm/yyyy", "15-03-2024"},
      {"d/m/yy", "15-3-24"},
      {"yyyy/mm/dd", "2024-03-15"},
      {"HH:mm", "18.05"},          // m after an hour is the minute
      {"hh:nn:ss.zzz", "18.05.09.007"},
      {"h:nn am/pm", "6.05 pm"},
      {"h:nn AM/PM", "6.05 PM"},
      {"hh:nn a/p", "06.05 p"},
      {"hh:nn ampm", "06.05 م"},
      {"ddd dddd", "Fri Friday"},
      {"mmm mmmm", "Mar March"},
      {"'dd' \"mm\" dd", "dd mm 15"},
      {"t", "18.05"},
      {"ddddd", "15-03-2024"},
      {"dddddd", "Friday, 15 March 2024"},
      {"dd m-h", "15 3-18"},        // m not after an hour stays the month
      {"x,y#", "x,24#"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDateTime(c.pattern, kFriday, fs), c.expected) << c.pattern;
  // In 12-hour form the hour 0 shows as 12 am and the hour 12 as 12 pm.
  EXPECT_EQ(formatDateTime("h am/pm", encodeTime(0, 30), fs), "12 am");
  EXPECT_EQ(formatDateTime("h am/pm", encodeTime(12, 30), fs), "12 pm");
  // A value outside the date range formats as empty text rather than throwing.
  EXPECT_EQ(formatDateTime("dd/mm/yyyy", 1e300, fs), "");
}

TEST(FormatSettings, ParseDatesInTheOrderOfTheShortFormat) {
  // With the defaults the fields are read day, month, year. Spaces around each part are allowed,
  // but the separator must be the settings' dateSeparator.
  FormatSettings dmy;  // dd/mm/yyyy
  FormatSettings mdy;
  mdy.shortDateFormat = "mm/dd/yyyy";
  FormatSettings ymd;
  ymd.shortDateFormat = "yyyy-mm-dd";
  ymd.dateSeparator = '-';
  EXPECT_EQ(tryStrToDate("15/3/2024", dmy), encodeDate(2024, 3, 15));
  EXPECT_EQ(tryStrToDate(" 15 / 03 / 2024 ", dmy), encodeDate(2024, 3, 15));
  EXPECT_EQ(tryStrToDate("3/15/2024", mdy), encodeDate(2024, 3, 15));
  EXPECT_EQ(tryStrToDate("2024-3-15", ymd), encodeDate(2024, 3, 15));
  for (const char* bad : {"", "15", "15/13/2024", "29/2/2023", "15-3-2024", "15/3/2024x", "a/b/c"})
    EXPECT_FALSE(tryStrToDate(bad, dmy)) << bad;
  // Two numbers: the current year.
  int y, m, d;
  decodeDate(today(), y, m, d);
  EXPECT_EQ(tryStrToDate("1/2", dmy), encodeDate(y, 2, 1));
  // Two-digit years fall within the century window around the current year.
  FormatSettings fixed;
  fixed.twoDigitYearCenturyWindow = 0;
  // A window of 0 keeps a two-digit year in the current century.
  EXPECT_EQ(tryStrToDate("1/2/24", fixed), encodeDate(y / 100 * 100 + 24, 2, 1));
  // With the default window, a year 10 ahead of now stays ahead and one 60 ahead wraps back 40
  // years, so the two cases land on opposite sides of the window.
  const int soon = (y + 10) % 100, past = (y + 60) % 100;  // 10 years ahead, 40 years back
  int yy;
  decodeDate(*tryStrToDate("1/1/" + std::to_string(soon), dmy), yy, m, d);
  EXPECT_EQ(yy, y + 10);
  decodeDate(*tryStrToDate("1/1/" + std::to_string(past), dmy), yy, m, d);
  EXPECT_EQ(yy, y - 40);
  EXPECT_EQ(tryStrToDate("1/1/0024", dmy), encodeDate(24, 1, 1));  // four digits: as written
}

TEST(FormatSettings, ParseTimes) {
  FormatSettings fs;
  fs.timeAMString = "ص";
  fs.timePMString = "م";
  struct Case { const char* text; int h, n, s, ms; };
  const Case cases[] = {
      {"18:30", 18, 30, 0, 0}, {"7", 7, 0, 0, 0},       {"7:05:09", 7, 5, 9, 0},
      {"7:05:09.5", 7, 5, 9, 5}, {"6:30 PM", 18, 30, 0, 0}, {"pm 6:30", 18, 30, 0, 0},
      {"12:15 am", 0, 15, 0, 0}, {"12:15 PM", 12, 15, 0, 0}, {"6:30 م", 18, 30, 0, 0},
      {"ص 6:30", 6, 30, 0, 0},
  };
  for (const auto& c : cases) {
    const auto t = tryStrToTime(c.text, fs);
    ASSERT_TRUE(t) << c.text;
    EXPECT_DOUBLE_EQ(*t, encodeTime(c.h, c.n, c.s, c.ms)) << c.text;
  }
  // With an AM/PM marker the hour must be between 1 and 12, so "13:00 PM" and "0:30 AM" are
  // refused.
  for (const char* bad : {"", "24:00", "13:00 PM", "0:30 AM", "12:60", "12:", "x", "12:30 xx"})
    EXPECT_FALSE(tryStrToTime(bad, fs)) << bad;
}

TEST(FormatSettings, ParseDateTime) {
  const auto& fs = FormatSettings::defaults();
  EXPECT_DOUBLE_EQ(*tryStrToDateTime("15/03/2024 18:05", fs),
                   encodeDate(2024, 3, 15) + encodeTime(18, 5));
  EXPECT_DOUBLE_EQ(*tryStrToDateTime("15/03/2024", fs), encodeDate(2024, 3, 15));
  // A time with no date has day part 0.
  EXPECT_DOUBLE_EQ(*tryStrToDateTime("18:05", fs), encodeTime(18, 5));
  EXPECT_FALSE(tryStrToDateTime("15/03/2024 x", fs));
}

TEST(FormatSettings, ParseFloatsWithTheDecimalSeparator) {
  FormatSettings comma;
  comma.decimalSeparator = ',';
  const auto& dot = FormatSettings::defaults();
  EXPECT_EQ(tryStrToFloat("1.5", dot), 1.5);
  EXPECT_EQ(tryStrToFloat(" -2.25 ", dot), -2.25);
  EXPECT_EQ(tryStrToFloat("+3", dot), 3);
  EXPECT_EQ(tryStrToFloat(".5", dot), 0.5);
  EXPECT_EQ(tryStrToFloat("5.", dot), 5);
  EXPECT_EQ(tryStrToFloat("1e3", dot), 1000);
  EXPECT_EQ(tryStrToFloat("1,5", comma), 1.5);
  // Only the settings' decimal separator is accepted. Exponents are allowed, but hex, inf, nan,
  // digit grouping and values too large for a double are refused.
  for (const char* bad : {"", ".", "1,5", "1.2.3", "1e", "0x10", "inf", "nan", "1 000", "1e999", "5a"})
    EXPECT_FALSE(tryStrToFloat(bad, dot)) << bad;
  EXPECT_FALSE(tryStrToFloat("1.5", comma));
}
