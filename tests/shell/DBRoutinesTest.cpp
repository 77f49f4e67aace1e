// The database functions' C++ bodies (the SQLite functions, and the reference for PostgreSQL's).

#include "shell/DBRoutines.h"

#include "library/T11.h"
#include "platform/data/DateTime.h"

#include <gtest/gtest.h>

using namespace DBRoutines;

namespace {

// IntToDateStr takes yyyymmdd and returns dd/mm/yyyy for format 0, yyyy/mm/dd for 1 and the bare
// digits for 2. Zero gives "". The year is padded to four digits, so 3150101 gives "0315/01/01".
TEST(DBRoutines, IntToDateStrWritesEnglishArabicOrDigits)
{
    EXPECT_EQ(IntToDateStr(20170228, 0), "28/02/2017");
    EXPECT_EQ(IntToDateStr(20170228, 1), "2017/02/28");
    EXPECT_EQ(IntToDateStr(20170228, 2), "20170228");
    EXPECT_EQ(IntToDateStr(14450902, 0), "02/09/1445");
    EXPECT_EQ(IntToDateStr(0, 0), "");
    EXPECT_EQ(IntToDateStr(3150101, 1), "0315/01/01");
}

// One row per input: `minutes` is the expected sp_MinIndexToTimeStr result and `hhmm` the expected
// sp_IntToTimeStr result; nullopt stands for no value.
struct TimeCase {
    long long value, showAM, rightLeft;
    std::optional<std::string> minutes; // sp_MinIndexToTimeStr
    std::optional<std::string> hhmm;    // sp_IntToTimeStr
};

TEST(DBRoutines, TimeTextsFromMinutesAndFromHHMM)
{
    using std::nullopt;
    // For example, 570 minutes is 9 h 30, giving "09:30a", while 570 read as HHMM splits into 05
    // and 70 with no carry, giving "05:70a". 1745 minutes is 29:05, and with the AM/PM mark only
    // 12 is taken off, giving "17:05p". With rightLeft 1 the Arabic marks are used, and with
    // rightLeft 2 plus the mark the result is nullopt.
    const TimeCase cases[] = {
        {570, 1, 0, "09:30a", "05:70a"},
        {780, 1, 1, "01:00م", "07:80ص"},
        {0, 1, 0, "", ""},
        {-5, 0, 0, "", ""},
        {930, 0, 0, "15:30", "09:30"},
        {930, 1, 0, "03:30p", "09:30a"},
        {1745, 0, 0, "29:05", "17:45"},
        {1745, 1, 0, "17:05p", "05:45p"},
        {1745, 1, 1, "17:05م", "05:45م"},
        {1200, 1, 0, "08:00p", "12:00p"},
        {5, 0, 0, "00:05", "00:05"},
        {45, 1, 0, "00:45a", "00:45a"},
        {1500, 0, 0, "25:00", "15:00"},
        {1500, 1, 0, "13:00p", "03:00p"},
        {930, 1, 2, nullopt, nullopt},
        {930, 0, 2, "15:30", "09:30"},
        {0, 1, 2, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sp_MinIndexToTimeStr(c.value, c.showAM, c.rightLeft), c.minutes) << c.value << "," << c.showAM;
        EXPECT_EQ(sp_IntToTimeStr(c.value, c.showAM, c.rightLeft), c.hhmm) << c.value << "," << c.showAM;
    }
}

TEST(DBRoutines, DayNamesAndNumbers)
{
    // Days are numbered from Saturday = 1 to Friday = 7, and the second argument picks English (0)
    // or Arabic (1); any other day or language gives "".
    EXPECT_EQ(DayName(1, 0), "Saturday");
    EXPECT_EQ(DayName(7, 1), "الجمعة");
    EXPECT_EQ(DayName(2, 1), "الاحد");
    EXPECT_EQ(DayName(8, 0), "");
    EXPECT_EQ(DayName(0, 1), "");
    EXPECT_EQ(DayName(3, 2), "");

    EXPECT_EQ(DateDayNo(20170225, 0), 1); // a Saturday
    EXPECT_EQ(DateDayName(20170224, 0, 0), "Friday");
    EXPECT_EQ(DateDayNo(14450101, 1), 4);      // 18 July 2023, a Tuesday
    // With calendar 1 (Hijri), a 30th in a 29-day month counts as the next month's 1st; an
    // impossible Gregorian date, zero or month 13 gives nullopt.
    EXPECT_EQ(DateDayNo(14450230, 1), DateDayNo(14450301, 1)); // no 30th of Safar: the 1st of the next month
    EXPECT_EQ(DateDayNo(20240231, 0), std::nullopt);
    EXPECT_EQ(DateDayNo(0, 0), std::nullopt);
    EXPECT_EQ(DateDayNo(14451301, 1), std::nullopt);
    EXPECT_EQ(DateDayName(20240231, 0, 0), "");
}

TEST(DBRoutines, DayNumbersFollowTheLibrarysCalendars)
{
    // Every Hijri day of 1400..1460 (days 1..30 of each month) against the library's conversion.
    for (int year = 1400; year <= 1460; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 30; ++day) {
                // HijriToGregorian converts d, m and y in place; the library's day index, taken %
                // 7 + 1, gives the 1..7 numbering that DateDayNo returns, and ASSERT stops at the
                // first day that differs.
                int d = day, m = month, y = year;
                HijriToGregorian(d, m, y);
                const int expected = data::dayOfWeek(data::encodeDate(y, m, d)) % 7 + 1;
                ASSERT_EQ(DateDayNo(year * 10000 + month * 100 + day, 1), expected) << year << month << day;
            }
}

} // namespace
