// T11: integer dates (YYYYMMDD, Gregorian or Hijri) and times (HHMM), the tabular Hijri calendar.
#include <cstdint>
#include <stdexcept>

#include "library/MsgBoxes.h"
#include "library/T11.h"

const std::array<std::array<const char*, 8>, 2> DayNames = {{
    {"", "Sat.", "Sun.", "Mon.", "Tue.", "Wed.", "Thu.", "Fri."},
    {"", "السبت", "الأحد", "الإثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة"},
}};

const std::array<std::array<const char*, 13>, 2> GregMonthNames = {{
    {"", "January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December"},
    {"", "يناير", "فبراير", "مارس", "أبريل", "مايو", "يونيو", "يوليو", "أغسطس", "سبتمبر", "أكتوبر",
     "نوفمبر", "ديسمبر"},
}};

const std::array<std::array<const char*, 13>, 2> HijriMonthNames = {{
    {"", "Muharram", "Safar", "Rabei 1st", "Rabei 2nd", "Jumada 1st", "Jumada 2nd", "Rajab",
     "Sha'ban", "Ramadan", "Shawwal", "Dul-Quida", "Dul-Hija"},
    {"", "محرم", "صفر", "ربيع أول", "ربيع ثان", "جماد أول", "جماد ثان", "رجب", "شعبان", "رمضان",
     "شوال", "ذوالقعدة", "ذوالحجة"},
}};

int EncodeYMD(int Year, int Month, int Day) { return Year * 10000 + Month * 100 + Day; }

void DecodeYMD(int YMD, int& Year, int& Month, int& Day)
{
    Year = YMD / 10000;
    Month = YMD % 10000 / 100;
    Day = YMD % 100;
}

int YMDYear(int YMD) { return YMD / 10000; }
int YMDMonth(int YMD) { return YMD % 10000 / 100; }
int YMDDay(int YMD) { return YMD % 100; }

void SetYMDDay(int& YMD, int Day) { YMD = EncodeYMD(YMDYear(YMD), YMDMonth(YMD), Day); }

int DateToYMD(data::DateTime Value)
{
    if (!(Value > 0)) return 0;
    int y, m, d;
    if (!data::decodeDate(Value, y, m, d)) return 0;
    return EncodeYMD(y, m, d);
}

data::DateTime YMDToDate(int YMD)
{
    int y, m, d;
    DecodeYMD(YMD, y, m, d);
    data::DateTime result = 0;
    return data::tryEncodeDate(y, m, d, result) ? result : 0;
}

int TextToYMD(const std::string& S)
{
    static const TSysCharSet delims{'-', '.', '/', ':', '\\'};
    std::string rest = S;
    const int day = ExtractIntToken(rest, delims);
    const int month = ExtractIntToken(rest, delims);
    const int year = ExtractIntToken(rest, delims);
    return EncodeYMD(year, month, day);
}

bool IsValidYMD(int YMD)
{
    if (YMD < 1) return false;
    int y, m, d;
    DecodeYMD(YMD, y, m, d);
    return ((y >= 1900 && y <= 2099) || (y >= 1300 && y <= 1499)) && m >= 1 && m <= 12 && d >= 1 &&
           d <= 31;
}

bool IsHijriYMD(int YMD)
{
    const int y = YMDYear(YMD);
    return y >= 1300 && y <= 1499;
}

// The conversions follow the arithmetic of the tabular calendar step by step. Every real-valued
// step of it is an exact fraction (365.25 y - 365 = (1461 y - 1460) / 4, 30.6 m - 32.4 =
// (306 m - 324) / 10, (m - 1) x 29.5 + 0.5 = (59 (m - 1) + 1) / 2, N / 354.36 = 100 N / 35436,
// N / 365.25 = 4 N / 1461, R / 30.6 = 10 R / 306), so integer division, which truncates toward
// zero as the steps do, gives the exact results without any rounding doubt.
namespace {

// Days before Hijri year y (from the Hijri epoch).
int64_t DaysBeforeHijriYear(int64_t y) { return ((y - 1) * 10631 + 14) / 30; }
// Days of a Hijri year before month m.
int64_t DaysBeforeHijriMonth(int64_t m) { return (59 * (m - 1) + 1) / 2; }
// Days of a March-based Gregorian year before month m (3..14), 1 March being day 60.
int64_t DaysBeforeMarchMonth(int64_t m) { return (306 * m - 324) / 10; }
// The Gregorian day number of the start of the March-based year y, less the day-of-year part.
int64_t GregorianYearBase(int64_t y) { return (1461 * y - 1460) / 4 + 2 - y / 100 + y / 400 - y / 4000; }

}  // namespace

void GregorianToHijri(int& Day, int& Month, int& Year)
{
    int64_t d = Day, m = Month, y = Year;
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    const int64_t n = GregorianYearBase(y) + DaysBeforeMarchMonth(m) + d - 227015;
    y = n * 100 / 35436 + 3;
    int64_t t;
    do {
        --y;
        t = DaysBeforeHijriYear(y);
    } while (!(n > t));
    d = n - t;
    m = d / 29 + 3;
    int64_t u;
    do {
        --m;
        u = DaysBeforeHijriMonth(m);
    } while (!(d > u));
    d -= u;
    if (m > 12) {
        m -= 1;
        d += 29;
    }
    Day = int(d);
    Month = int(m);
    Year = int(y);
}

void HijriToGregorian(int& Day, int& Month, int& Year)
{
    int64_t d = Day, m = Month - 1, y = Year - 1;
    const int64_t n = (y * 10631 + 14) / 30 + d + (59 * m + 1) / 2 + 227015;
    y = 4 * n / 1461 + 3;
    int64_t r;
    do {
        --y;
        r = n - GregorianYearBase(y);
    } while (!(r >= 60));
    m = 10 * r / 306 + 3;
    int64_t v;
    do {
        --m;
        v = DaysBeforeMarchMonth(m);
    } while (!(v < r));
    d = r - v;
    if (m > 12) {
        m -= 12;
        y += 1;
    }
    Day = int(d);
    Month = int(m);
    Year = int(y);
}

int ToggleCalendarYMD(int YMD)
{
    int y, m, d;
    DecodeYMD(YMD, y, m, d);
    if (IsHijriYMD(YMD))
        HijriToGregorian(d, m, y);
    else
        GregorianToHijri(d, m, y);
    return EncodeYMD(y, m, d);
}

std::string YMDToLongText(int YMD)
{
    const int row = LibRightToLeft() ? nrArabic : nrEnglish;
    int y, m, d;
    DecodeYMD(YMD, y, m, d);
    const bool hijri = IsHijriYMD(YMD);
    // A month out of 1..12 has no name (the text keeps its other parts).
    const char* monthName = m >= 1 && m <= 12 ? (hijri ? HijriMonthNames : GregMonthNames)[row][m] : "";
    const int gregorian = hijri ? ToggleCalendarYMD(YMD) : YMD;
    int weekDay = data::dayOfWeek(YMDToDate(gregorian)) + 1;
    if (weekDay == 8) weekDay = 1;
    return std::string(DayNames[row][weekDay]) + " " + std::to_string(d) + " " + monthName + ", " +
           std::to_string(y);
}

namespace {

// The platform date of a Gregorian YMD; false when it is no real date (unlike YMDToDate, a date
// before 30 December 1899 is one).
bool GregorianDate(int YMD, data::DateTime& Date)
{
    int y, m, d;
    DecodeYMD(YMD, y, m, d);
    return data::tryEncodeDate(y, m, d, Date);
}

int DateToGregorianYMD(data::DateTime Date)
{
    int y, m, d;
    return data::decodeDate(Date, y, m, d) ? EncodeYMD(y, m, d) : 0;
}

}  // namespace

int DaysInYMDMonth(int YMD)
{
    int y, m, d;
    DecodeYMD(YMD, y, m, d);
    if (!IsHijriYMD(YMD)) return data::daysInMonth(y, m);
    // Step Gregorian days from day 1 of the Hijri month while the Hijri month stays.
    data::DateTime day;
    if (!GregorianDate(ToggleCalendarYMD(EncodeYMD(y, m, 1)), day)) return 0;
    int count = 1;
    while (count < 30) {
        day += 1;
        if (YMDMonth(ToggleCalendarYMD(DateToGregorianYMD(day))) != m) break;
        ++count;
    }
    return count;
}

namespace {

// A date moved through the platform date of its Gregorian equivalent; 0 when it is no date.
template <class Move>
int MoveYMD(int YMD, Move move)
{
    const bool hijri = IsHijriYMD(YMD);
    data::DateTime date;
    if (!GregorianDate(hijri ? ToggleCalendarYMD(YMD) : YMD, date)) return 0;
    const int moved = DateToYMD(move(date));
    return hijri && moved != 0 ? ToggleCalendarYMD(moved) : moved;
}

}  // namespace

int IncYMDDays(int YMD, int Days)
{
    return MoveYMD(YMD, [Days](data::DateTime d) { return d + Days; });
}

int IncYMDMonths(int YMD, int Months)
{
    return MoveYMD(YMD, [Months](data::DateTime d) {
        try {
            return data::incMonth(d, Months);
        } catch (const std::out_of_range&) {
            return data::DateTime(0);
        }
    });
}

int IncYMDYears(int YMD, int Years) { return IncYMDMonths(YMD, Years * 12); }

void DecodeHHMM(int HHMM, int& Hour, int& Minute)
{
    Hour = HHMM / 100;
    Minute = HHMM % 100;
}

int HHMMToMinutes(int HHMM) { return HHMM / 100 * 60 + HHMM % 100; }

int TimeToHHMM(data::DateTime Value)
{
    int h, n, s, ms;
    if (!data::decodeTime(Value, h, n, s, ms)) return 0;
    return h * 100 + n;
}

data::DateTime HHMMToTime(int HHMM)
{
    int h, n;
    DecodeHHMM(HHMM, h, n);
    data::DateTime result = 0;
    return data::tryEncodeTime(h, n, 0, 0, result) ? result : 0;
}
