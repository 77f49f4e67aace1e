/*
 * Checks the day-count date type, where the whole part counts days from 1899-12-30 and the
 * fraction is the time of day. The tests cover encoding, decoding and validating dates and times,
 * and the rule that a negative value keeps its day and its time apart. They also cover weekday
 * numbering, month stepping with day clamping, local now/today, Unix-time conversion, and ISO text
 * in both directions.
 */
#include "platform/data/DateTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

using namespace data;

// Day 0 is 1899-12-30, so 1970-01-01 is 25569. Year 1 and year 9999 mark the ends of the accepted
// range, and 1600-02-29 exists because 1600 is divisible by 400.
TEST(DateTime, EncodeKnownDays) {
  struct Case { int y, m, d; double serial; };
  const Case cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},      {1970, 1, 1, 25569},
      {2024, 2, 29, 45351},  {2000, 1, 1, 36526},    {1, 1, 1, -693593},   {9999, 12, 31, 2958465},
      {1899, 12, 29, -1},    {1600, 2, 29, -109512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_DOUBLE_EQ(encodeDate(c.y, c.m, c.d), c.serial);
    int y, m, d;
    ASSERT_TRUE(decodeDate(c.serial, y, m, d));
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTime, InvalidDatesAreRefused) {
  const int bad[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                        {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const auto& b : bad) {
    // A failed tryEncodeDate must leave its output untouched, which the sentinel 123 shows.
    DateTime out = 123;
    EXPECT_FALSE(tryEncodeDate(b[0], b[1], b[2], out));
    EXPECT_EQ(out, 123);
    EXPECT_THROW(encodeDate(b[0], b[1], b[2]), std::invalid_argument);
  }
  int y = 1, m = 1, d = 1;
  EXPECT_FALSE(decodeDate(1e300, y, m, d));
  // On failure the outputs no longer hold the 1s set above; their sum must be zero.
  EXPECT_EQ(y + m + d, 0);
  EXPECT_FALSE(decodeDate(0.0 / 0.0, y, m, d));
}

// For negative values the day comes from truncating toward zero, and the time comes from the
// fraction's magnitude. For example, −1.25 is day −1 at 0.25 × 24 = 6:00, and composeDateTime(−1,
// 0.25) subtracts the time to give −1.25.
TEST(DateTime, NegativeValuesKeepDayAndTimeApart) {
  int y, m, d, h, n, s, ms;
  // -1.25: the day before 1899-12-30, a quarter of a day into it.
  ASSERT_TRUE(decodeDate(-1.25, y, m, d));
  EXPECT_EQ(d, 29);
  ASSERT_TRUE(decodeTime(-1.25, h, n, s, ms));
  EXPECT_EQ(h, 6);
  // -0.5 is 1899-12-30 at noon: the whole part is 0.
  ASSERT_TRUE(decodeDate(-0.5, y, m, d));
  EXPECT_EQ(d, 30);
  decodeTime(-0.5, h, n, s, ms);
  EXPECT_EQ(h, 12);
  EXPECT_DOUBLE_EQ(composeDateTime(-1, 0.25), -1.25);
  EXPECT_DOUBLE_EQ(composeDateTime(5, 0.25), 5.25);
  // Unix time follows real elapsed time, so 6:00 on day −1 is 21600 seconds after that day's
  // midnight.
  EXPECT_EQ(toUnixTime(-1.25), toUnixTime(-1) + 6 * 3600);
  EXPECT_DOUBLE_EQ(fromUnixTime(toUnixTime(-1.25)), -1.25);
}

TEST(DateTime, TimeEncodeDecodeAndRounding) {
  EXPECT_DOUBLE_EQ(encodeTime(12, 0), 0.5);
  EXPECT_DOUBLE_EQ(encodeTime(18, 0), 0.75);
  EXPECT_THROW(encodeTime(24, 0), std::invalid_argument);
  EXPECT_THROW(encodeTime(1, 60), std::invalid_argument);
  int h, n, s, ms;
  ASSERT_TRUE(decodeTime(45366 + encodeTime(13, 45, 59, 999), h, n, s, ms));
  // Packs the parts into one number: 13, 45, 59 and 999 give 134559999.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134559999);
  // A value a hair below midnight rounds to the next day's 00:00, date and time alike.
  int y, m, d;
  // The value is rounded to the millisecond before it is split, so the date moves on to the 16th
  // together with the time.
  decodeDate(45366.9999999999, y, m, d);
  decodeTime(45366.9999999999, h, n, s, ms);
  EXPECT_EQ(d, 16);
  EXPECT_EQ(h + n + s + ms, 0);
}

// Weekdays run 1 for Sunday to 7 for Saturday, and only the day part counts. −1.5 truncates to day
// −1, 1899-12-29, a Friday.
TEST(DateTime, DayOfWeekSundayIsOne) {
  EXPECT_EQ(dayOfWeek(encodeDate(2024, 3, 15)), 6);  // Friday
  EXPECT_EQ(dayOfWeek(encodeDate(2024, 3, 17) + 0.9), 1);
  EXPECT_EQ(dayOfWeek(0), 7);                         // 1899-12-30 was a Saturday
  EXPECT_EQ(dayOfWeek(-1.5), 6);
  EXPECT_EQ(dayOfWeek(encodeDate(1, 1, 1)), 2);       // a Monday
}

// The day is clamped to the target month's length and the time of day is carried over unchanged.
// For example, 2024-01-31 plus one month gives 2024-02-29.
TEST(DateTime, IncMonthClampsTheDayAndKeepsTheTime) {
  struct Case { int y, m, d, months, ey, em, ed; };
  const Case cases[] = {
      {2024, 1, 31, 1, 2024, 2, 29},  {2023, 1, 31, 1, 2023, 2, 28},  {2024, 3, 31, -1, 2024, 2, 29},
      {2024, 12, 15, 1, 2025, 1, 15}, {2024, 1, 15, -13, 2022, 12, 15}, {2024, 2, 29, 12, 2025, 2, 28},
      {2024, 5, 31, 0, 2024, 5, 31},
  };
  for (const auto& c : cases) {
    const DateTime r = incMonth(encodeDate(c.y, c.m, c.d) + 0.75, c.months);
    int y, m, d;
    decodeDate(r, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.ey * 10000 + c.em * 100 + c.ed) << c.months;
    EXPECT_DOUBLE_EQ(timeOf(r), 0.75);
  }
  EXPECT_THROW(incMonth(encodeDate(9999, 12, 1), 1), std::out_of_range);
  // −1.25 is 1899-12-29 at 6:00. One month on it becomes 1900-01-29, now a positive value, so the
  // time is added: 0.25.
  EXPECT_DOUBLE_EQ(incMonth(-1.25, 1), encodeDate(1900, 1, 29) + 0.25);
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(isLeapYear(2000));
  EXPECT_TRUE(isLeapYear(2024));
  EXPECT_FALSE(isLeapYear(1900));
  EXPECT_FALSE(isLeapYear(2023));
  EXPECT_EQ(daysInMonth(2024, 2), 29);
  EXPECT_EQ(daysInMonth(2100, 2), 28);
  EXPECT_EQ(daysInMonth(2024, 4), 30);
  // An out-of-range month gives 0 rather than throwing.
  EXPECT_EQ(daysInMonth(2024, 13), 0);
}

TEST(DateTime, NowAndTodayAreLocal) {
  const time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  const DateTime day = today();
  int y, m, d;
  decodeDate(day, y, m, d);
  // The skip is placed before the comparison so that a date change between the two clock reads
  // cannot fail the test.
  if (local.tm_hour == 23 && local.tm_min == 59) GTEST_SKIP() << "too close to midnight";
  EXPECT_EQ(y * 10000 + m * 100 + d,
            (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
  EXPECT_EQ(dateOf(now()), day);
  EXPECT_GE(now(), day);
}

TEST(DateTime, UnixTimeRoundTrip) {
  EXPECT_DOUBLE_EQ(fromUnixTime(0), 25569);
  // The day value is converted with no time-zone shift, so 2024-03-15 18:30 maps to exactly
  // 1710527400.
  EXPECT_EQ(toUnixTime(encodeDate(2024, 3, 15) + encodeTime(18, 30)), 1710527400);
  EXPECT_EQ(toUnixTime(fromUnixTime(-86400LL * 30000 + 1234)), -86400 * 30000LL + 1234);
  EXPECT_THROW(toUnixTime(1e300), std::out_of_range);
}

TEST(DateTime, IsoText) {
  const DateTime v = encodeDate(2024, 3, 5) + encodeTime(7, 8, 9);
  EXPECT_EQ(toIsoText(v), "2024-03-05 07:08:09");
  // Milliseconds are printed as three digits only when they are nonzero. On parsing, ".25" is a
  // fraction of a second, so it means 250 ms.
  EXPECT_EQ(toIsoText(v + encodeTime(0, 0, 0, 250)), "2024-03-05 07:08:09.250");
  EXPECT_DOUBLE_EQ(*parseIsoText("2024-03-05 07:08:09"), v);
  EXPECT_DOUBLE_EQ(*parseIsoText("2024-03-05T07:08:09.25"), v + encodeTime(0, 0, 0, 250));
  EXPECT_DOUBLE_EQ(*parseIsoText("2024-03-05"), encodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(*parseIsoText("2024-03-05 07:08"), v - encodeTime(0, 0, 9));
  // Refuses a one-digit month, a day the month lacks, hour 25, trailing characters, a point with
  // no digits, and a separator other than space or T.
  for (const char* bad : {"", "2024-3-05", "2024-02-30", "2024-03-05 25:00", "2024-03-05 07:08:09x",
                          "2024-03-05 07:08:09.", "2024-03-05X07:08"})
    EXPECT_FALSE(parseIsoText(bad)) << bad;
}
