/*
 * Tests the T11 date and time helpers, which hold dates as YYYYMMDD integers and times as HHMM
 * integers. One integer form serves both calendars: by the IsValidYMD cases, years 1300 to 1499
 * are Hijri and 1900 to 2099 Gregorian. Conversions run through the DateTime day numbers made by
 * encodeDate, Hijri month lengths follow a 30-year leap rule, and long texts follow the
 * application direction.
 */
#include <gtest/gtest.h>

#include "library/T11.h"

using data::encodeDate;
using data::encodeTime;

namespace {
// Sets the application direction for a scope.
struct Direction {
    // Sets the direction on construction; the destructor always sets left-to-right rather than
    // restoring the earlier value.
    explicit Direction(bool rtl) { SetAppRightToLeft(rtl); }
    ~Direction() { SetAppRightToLeft(false); }
};
}  // namespace

TEST(T11Dates, EncodeDecodeAndParts)
{
    EXPECT_EQ(EncodeYMD(2024, 3, 15), 20240315);
    EXPECT_EQ(EncodeYMD(2024, 13, 40), 20241340);  // no check
    int y, m, d;
    DecodeYMD(14450902, y, m, d);
    // The Hijri value splits into parts that re-encode to the same number as y*10000+m*100+d.
    EXPECT_EQ(y * 10000 + m * 100 + d, 14450902);
    EXPECT_EQ(YMDYear(20240315), 2024);
    EXPECT_EQ(YMDMonth(20240315), 3);
    EXPECT_EQ(YMDDay(20240315), 15);
    int v = 20240315;
    SetYMDDay(v, 1);
    EXPECT_EQ(v, 20240301);
}

TEST(T11Dates, DateToYMDAndBack)
{
    EXPECT_EQ(DateToYMD(encodeDate(2024, 3, 15) + encodeTime(18, 30)), 20240315);
    EXPECT_EQ(DateToYMD(0), 0);
    EXPECT_EQ(DateToYMD(-5), 0);
    // Zero, negatives and values too large for a date give 0, but 0.5 is noon of day 0 of the
    // DateTime scale, which comes out as 18991230.
    EXPECT_EQ(DateToYMD(0.5), 18991230);
    EXPECT_EQ(DateToYMD(1e300), 0);
    // YMDToDate checks the real month length, so 30 February gives 0; IsValidYMD below checks the
    // day only against 1 to 31 and takes 20240231.
    EXPECT_EQ(YMDToDate(20240230), 0);
    EXPECT_EQ(YMDToDate(20240229), encodeDate(2024, 2, 29));
    EXPECT_EQ(YMDToDate(0), 0);
}

TEST(T11Dates, IsValidYMD)
{
    struct Case { int ymd; bool valid; };
    const Case cases[] = {{20990101, true},  {14991230, true},  {21000101, false}, {18991231, false},
                          {15000101, false}, {12991231, false}, {20240231, true},  {20241301, false},
                          {20240100, false}, {20240132, false}, {0, false},        {-20240101, false},
                          {13000101, true},  {19000101, true}};
    for (const auto& c : cases) EXPECT_EQ(IsValidYMD(c.ymd), c.valid) << c.ymd;
    EXPECT_TRUE(IsHijriYMD(13000101));
    EXPECT_TRUE(IsHijriYMD(14991231));
    EXPECT_FALSE(IsHijriYMD(15000101));
    EXPECT_FALSE(IsHijriYMD(20240101));
}

TEST(T11Dates, ToggleCalendar)
{
    struct Case { int from, to; };
    const Case cases[] = {{20000101, 14200925}, {14200925, 20000101}, {20240311, 14450902},
                          {14450101, 20230718}, {20230718, 14450101}, {14450230, 20230915},
                          {14450301, 20230915}};
    // Day 30 of a 29-day Hijri month rolls into the 1st of the next, so 14450230 and 14450301
    // toggle to the same Gregorian day.
    for (const auto& c : cases) EXPECT_EQ(ToggleCalendarYMD(c.from), c.to) << c.from;
    // Any integer is taken (no date gives no date); the loops always end.
    for (int v : {0, 1, -20240101, 99999999, 2147483647, -2147483647}) ToggleCalendarYMD(v);
}

// Every Gregorian day of 1900..2099 goes to Hijri and back unchanged, consecutive days give
// consecutive Hijri days, and the Hijri months have the lengths of the 30-year rule.
TEST(T11Dates, HijriSweep)
{
    const data::DateTime first = encodeDate(1900, 1, 1), last = encodeDate(2099, 12, 31);
    int prevHijri = 0;
    int checkedMonths = 0;
    for (data::DateTime day = first; day <= last; day += 1) {
        const int greg = DateToYMD(day);
        int y, m, d;
        DecodeYMD(greg, y, m, d);
        // The Hijri converters take day, month, year by reference, in that order, and overwrite
        // them.
        GregorianToHijri(d, m, y);
        const int hijri = EncodeYMD(y, m, d);
        int gy = y, gm = m, gd = d;
        HijriToGregorian(gd, gm, gy);
        ASSERT_EQ(EncodeYMD(gy, gm, gd), greg) << hijri;
        // Hijri years from 1500 on are taken for Gregorian by the toggle.
        if (IsHijriYMD(hijri)) {
            ASSERT_EQ(ToggleCalendarYMD(greg), hijri);
        }
        if (prevHijri != 0) {
            int py, pm, pd;
            DecodeYMD(prevHijri, py, pm, pd);
            if (d == 1) {
                // The month that just ended had the length the rule gives.
                const bool leap = (11 * py + 14) % 30 < 11;
                const int expected = pm % 2 == 1 ? 30 : pm == 12 && leap ? 30 : 29;
                ASSERT_EQ(pd, expected) << prevHijri;
                ASSERT_EQ(m, pm == 12 ? 1 : pm + 1);
                ASSERT_EQ(y, pm == 12 ? py + 1 : py);
                if (IsHijriYMD(prevHijri)) {
                    ASSERT_EQ(DaysInYMDMonth(prevHijri), expected) << prevHijri;
                }
                ++checkedMonths;
            } else {
                // Inside a month, consecutive Gregorian days give Hijri numbers one apart.
                ASSERT_EQ(hijri, prevHijri + 1);
            }
        }
        prevHijri = hijri;
    }
    // 200 Gregorian years hold about 2470 Hijri months, so this bound shows that the month-end
    // branch really ran.
    EXPECT_GT(checkedMonths, 2400);
}

TEST(T11Dates, DaysInMonth)
{
    struct Case { int ymd, days; };
    const Case cases[] = {{14451201, 30}, {14461201, 29}, {14450201, 29}, {14450101, 30},
                          {20240201, 29}, {20230201, 28}, {21000215, 28}, {20241231, 31}};
    for (const auto& c : cases) EXPECT_EQ(DaysInYMDMonth(c.ymd), c.days) << c.ymd;
}

TEST(T11Dates, LongText)
{
    EXPECT_EQ(YMDToLongText(20240315), "Fri. 15 March, 2024");
    EXPECT_EQ(YMDToLongText(14450902), "Mon. 2 Ramadan, 1445");
    EXPECT_EQ(YMDToLongText(14450310), "Sun. 10 Rabei 1st, 1445");
    EXPECT_EQ(YMDToLongText(20240316), "Sat. 16 March, 2024");
    EXPECT_EQ(YMDToLongText(20241399), "Sat. 99 , 2024");  // no month: no name, no crash
    Direction rtl(true);
    EXPECT_EQ(YMDToLongText(20240315), "الجمعة 15 مارس, 2024");
    EXPECT_EQ(YMDToLongText(14450902), "الإثنين 2 رمضان, 1445");
}

TEST(T11Dates, Arithmetic)
{
    struct Case { int (*fn)(int, int); int ymd, by, expected; };
    const Case cases[] = {
        {IncYMDDays, 20241231, 1, 20250101},   {IncYMDDays, 14451230, 1, 14460101},
        {IncYMDDays, 20240301, -1, 20240229},  {IncYMDDays, 20240315, 0, 20240315},
        {IncYMDDays, 14450101, -1, 14441229},  {IncYMDMonths, 20240131, 1, 20240229},
        {IncYMDMonths, 20240331, -1, 20240229}, {IncYMDMonths, 20241115, 3, 20250215},
        {IncYMDMonths, 14450101, 1, 14450202}, // 18 Jul + 1 month = 18 Aug 2023
        {IncYMDYears, 20240229, 1, 20250228},  {IncYMDYears, 20240229, -4, 20200229},
        {IncYMDDays, 0, 1, 0},                 {IncYMDMonths, 20240230, 1, 0},
        {IncYMDDays, 18991231, -1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.ymd, c.by), c.expected) << c.ymd << " by " << c.by;
}

TEST(T11Dates, TextToYMD)
{
    struct Case { const char* text; int ymd; };
    const Case cases[] = {{"15/3/2024", 20240315}, {"15-3", 315},          {"1.2.2024", 20240201},
                          {"15032024", 15032024},  {"1:2\\2024", 20240201}, {"x/3/2024", 20240300},
                          {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(TextToYMD(c.text), c.ymd) << c.text;
}

TEST(T11Dates, Times)
{
    int h, m;
    DecodeHHMM(1345, h, m);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(m, 45);
    // 13*60+45 = 825 minutes.
    EXPECT_EQ(HHMMToMinutes(1345), 825);
    EXPECT_EQ(HHMMToMinutes(0), 0);
    // Minute 60, hour 24 and negatives all give 0.
    EXPECT_EQ(HHMMToTime(2460), 0);
    EXPECT_EQ(HHMMToTime(2400), 0);
    EXPECT_EQ(HHMMToTime(-5), 0);
    // 18:30 is 18.5/24 of a day, that is 0.75 + 0.5/24.
    EXPECT_DOUBLE_EQ(HHMMToTime(1830), 0.5 + 0.25 + 0.5 / 24);
    EXPECT_EQ(TimeToHHMM(encodeTime(13, 45, 59)), 1345);
    EXPECT_EQ(TimeToHHMM(encodeDate(2024, 3, 15) + encodeTime(0, 7)), 7);
    EXPECT_EQ(TimeToHHMM(1e300), 0);
    EXPECT_EQ(TimeToHHMM(HHMMToTime(2359)), 2359);
}
