/*
 * Provides C++ versions of the club database's date and time text functions, together with the
 * PostgreSQL statements that create the same functions in the dbo schema. Dates are yyyymmdd
 * integers; times are minutes since midnight or hhmm integers. Both sides number days 1 Saturday
 * to 7 Friday and share the English and Arabic day names. Non-positive values give empty text. A
 * time function with ShowAM 1 and an unknown RightLeft gives no value. RoutineStatements yields
 * statements only for PostgreSQL.
 */
#include "shell/DBRoutines.h"

#include "library/T11.h"
#include "platform/data/DateTime.h"
#include "platform/data/SqlText.h"

#include <array>
#include <string_view>

namespace DBRoutines {

namespace {

// Index 0 is Saturday, so a day number DayNo selects entry DayNo - 1; ArabicDays keeps the same
// order.
constexpr std::array<std::string_view, 7> EnglishDays = {"Saturday", "Sunday",   "Monday", "Tuesday",
                                                         "Wednesday", "Thursday", "Friday"};
constexpr std::array<std::string_view, 7> ArabicDays = {"السبت",    "الاحد",  "الاثنين", "الثلاثاء",
                                                        "الاربعاء", "الخميس", "الجمعة"};

// The 1st of Muharram 1445 (18 July 2023) as the Hijri day count below gives it; the PostgreSQL
// body turns day counts into dates from this anchor.
constexpr long long HijriAnchorCount = 738721;
// The SQL adds (Hijri day count - HijriAnchorCount) days to this date, so a count equal to the
// anchor maps to this very date.
constexpr std::string_view HijriAnchorDate = "2023-07-18";

// At least `width` digits, zeros in front; never cut.
std::string Pad(long long value, std::size_t width)
{
    // Pad(7, 2) gives "07"; Pad(2023, 2) stays "2023".
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

std::optional<std::string> HoursMinutesText(long long hours, long long minutes, long long ShowAM,
                                            long long RightLeft)
{
    std::string marker;
    // Only ShowAM 1 adds a marker; any other value gives 24-hour text and leaves RightLeft
    // unchecked.
    if (ShowAM == 1) {
        if (RightLeft != 0 && RightLeft != 1)
            return std::nullopt;
        // Hours 12 and above count as afternoon, but only hours above 12 are reduced. With
        // RightLeft 0, 12:30 stays "12:30p", 13:05 becomes "01:05p" and 0:15 gives "00:15a".
        const bool afternoon = hours > 11;
        marker = RightLeft == 0 ? (afternoon ? "p" : "a") : (afternoon ? "م" : "ص");
        if (hours > 12)
            hours -= 12;
    }
    return Pad(hours, 2) + ":" + Pad(minutes, 2) + marker;
}

// Day number (1 Saturday .. 7 Friday) of a platform date.
int DayNoOf(data::DateTime date)
{
    return data::dayOfWeek(date) % 7 + 1; // Sunday 1 -> 2, Saturday 7 -> 1
}

// The SQL text of a time function whose hours and minutes are `hours` and `minutes` of FValue.
std::string TimeFunctionSql(std::string_view name, std::string_view hours, std::string_view minutes)
{
    // The hours expression is parenthesised before it is compared or reduced, so "FValue / 60" is
    // evaluated as a whole.
    const std::string h = "(" + std::string(hours) + ")";
    const std::string hShown = "(CASE WHEN ShowAM = 1 AND " + h + " > 12 THEN " + h + " - 12 ELSE " + h + " END)";
    // Follows HoursMinutesText case by case. Because the function is STRICT, any NULL argument
    // returns NULL.
    return "CREATE OR REPLACE FUNCTION dbo." + std::string(name)
        + "(FValue integer, ShowAM integer, RightLeft integer) RETURNS text"
          " LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE RETURN CASE"
          " WHEN FValue <= 0 THEN ''"
          " WHEN ShowAM = 1 AND RightLeft NOT IN (0, 1) THEN NULL"
          " ELSE lpad("
        + hShown + "::text, 2, '0') || ':' || lpad((" + std::string(minutes)
        + ")::text, 2, '0')"
          " || CASE WHEN ShowAM <> 1 THEN ''"
          " WHEN RightLeft = 0 THEN CASE WHEN "
        + h + " > 11 THEN 'p' ELSE 'a' END"
              " ELSE CASE WHEN "
        + h + " > 11 THEN 'م' ELSE 'ص' END END END";
}

std::string SqlTextArray(const std::array<std::string_view, 7>& names)
{
    // Each name becomes a quoted SQL text literal. PostgreSQL arrays start at index 1, so DayNo
    // indexes them directly.
    std::string out = "ARRAY[";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ", " : "") + data::sql::quoteText(names[i]);
    return out + "]";
}

} // namespace

std::string IntToDateStr(long long pDate, long long RightLeft)
{
    // 20230718 with RightLeft 0 gives "18/07/2023" and with RightLeft 1 gives "2023/07/18"; any
    // other RightLeft returns the number as text.
    if (pDate <= 0)
        return "";
    const long long year = pDate / 10000, month = pDate / 100 % 100, day = pDate % 100;
    if (RightLeft == 0)
        return Pad(day, 2) + "/" + Pad(month, 2) + "/" + Pad(year, 4);
    if (RightLeft == 1)
        return Pad(year, 4) + "/" + Pad(month, 2) + "/" + Pad(day, 2);
    return std::to_string(pDate);
}

std::optional<std::string> sp_MinIndexToTimeStr(long long FValue, long long ShowAM, long long RightLeft)
{
    // Minutes since midnight: 615 splits into 10 hours and 15 minutes, giving "10:15".
    if (FValue <= 0)
        return std::string();
    return HoursMinutesText(FValue / 60, FValue % 60, ShowAM, RightLeft);
}

std::optional<std::string> sp_IntToTimeStr(long long FValue, long long ShowAM, long long RightLeft)
{
    // hhmm integer: 1345 with ShowAM 1 and RightLeft 0 gives "01:45p".
    if (FValue <= 0)
        return std::string();
    return HoursMinutesText(FValue / 100, FValue % 100, ShowAM, RightLeft);
}

std::string DayName(long long DayNo, long long RightLeft)
{
    // An out-of-range day number or an unknown RightLeft gives empty text rather than no value.
    if (DayNo < 1 || DayNo > 7 || (RightLeft != 0 && RightLeft != 1))
        return "";
    return std::string((RightLeft == 0 ? EnglishDays : ArabicDays)[DayNo - 1]);
}

std::optional<int> DateDayNo(long long pDate, long long Hijri)
{
    const long long year = pDate / 10000, month = pDate / 100 % 100, day = pDate % 100;
    // Day 31 of February passes this check; tryEncodeDate below rejects it.
    if (pDate <= 0 || year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    int y = static_cast<int>(year), m = static_cast<int>(month), d = static_cast<int>(day);
    // Hijri days above 30 are refused; HijriToGregorian rewrites d, m and y in place as the
    // Gregorian date.
    if (Hijri == 1) {
        if (d > 30)
            return std::nullopt;
        HijriToGregorian(d, m, y);
    }
    data::DateTime date = 0;
    if (!data::tryEncodeDate(y, m, d, date))
        return std::nullopt;
    return DayNoOf(date);
}

std::string DateDayName(long long pDate, long long Hijri, long long RightLeft)
{
    // An invalid date gives empty text, as COALESCE does in the SQL version.
    const auto dayNo = DateDayNo(pDate, Hijri);
    return dayNo ? DayName(*dayNo, RightLeft) : std::string();
}

std::vector<std::string> RoutineStatements(ClubSchema::Engine engine)
{
    // SQLite gets no routines, so a script that appends these adds nothing for it.
    if (engine != ClubSchema::Engine::Postgres)
        return {};
    const std::string head = " LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE RETURN ";
    // y, m and d of a date integer, for the bodies that need them more than once.
    const std::string ymd = " FROM (VALUES (pDate / 10000, pDate / 100 % 100, pDate % 100)) AS p(y, m, d))";
    // The schema is created first. DateDayName comes after DayName and DateDayNo because its body
    // calls both. The Gregorian branch checks month lengths itself so that make_date never sees an
    // impossible day. extract(dow) counts Sunday as 0, so (dow + 1) % 7 + 1 gives Sunday 2 and
    // Saturday 1. IntToDateStr pads years below 1000 to four digits, turning 987 into "0987".
    return {
        "CREATE SCHEMA IF NOT EXISTS dbo",
        TimeFunctionSql("sp_MinIndexToTimeStr", "FValue / 60", "FValue % 60"),
        "CREATE OR REPLACE FUNCTION dbo.DayName(DayNo integer, RightLeft integer) RETURNS text" + head
            + "CASE WHEN DayNo NOT BETWEEN 1 AND 7 THEN ''"
              " WHEN RightLeft = 0 THEN ("
            + SqlTextArray(EnglishDays) + ")[DayNo] WHEN RightLeft = 1 THEN (" + SqlTextArray(ArabicDays)
            + ")[DayNo] ELSE '' END",
        // Hijri: the day count of the Hijri conversion, turned into a date from its anchor.
        // Gregorian: the date itself, once it is known to exist.
        "CREATE OR REPLACE FUNCTION dbo.DateDayNo(pDate integer, Hijri integer) RETURNS integer" + head
            + "(SELECT CASE"
              " WHEN pDate <= 0 OR y NOT BETWEEN 1 AND 9999 OR m NOT BETWEEN 1 AND 12 OR d < 1 THEN NULL"
              " WHEN Hijri = 1 THEN CASE WHEN d <= 30 THEN (extract(dow FROM DATE '"
            + std::string(HijriAnchorDate)
            + "' + (((y - 1) * 10631 + 14) / 30 + d + ((m - 1) * 59 + 1) / 2 + 227015 - "
            + std::to_string(HijriAnchorCount)
            + "))::integer + 1) % 7 + 1 END"
              " WHEN d <= CASE WHEN m IN (4, 6, 9, 11) THEN 30"
              " WHEN m = 2 THEN CASE WHEN (y % 4 = 0 AND y % 100 <> 0) OR y % 400 = 0 THEN 29 ELSE 28 END"
              " ELSE 31 END"
              " THEN (extract(dow FROM make_date(y, m, d))::integer + 1) % 7 + 1 END"
            + ymd,
        "CREATE OR REPLACE FUNCTION dbo.DateDayName(pDate integer, Hijri integer, RightLeft integer) RETURNS text"
            + head + "COALESCE(dbo.DayName(dbo.DateDayNo(pDate, Hijri), RightLeft), '')",
        "CREATE OR REPLACE FUNCTION dbo.IntToDateStr(pDate integer, RightLeft integer) RETURNS text" + head
            + "(SELECT CASE WHEN pDate <= 0 THEN ''"
              " WHEN RightLeft = 0 THEN lpad(d::text, 2, '0') || '/' || lpad(m::text, 2, '0') || '/' || yt"
              " WHEN RightLeft = 1 THEN yt || '/' || lpad(m::text, 2, '0') || '/' || lpad(d::text, 2, '0')"
              " ELSE pDate::text END"
              " FROM (SELECT y, m, d, CASE WHEN y < 1000 THEN lpad(y::text, 4, '0') ELSE y::text END AS yt"
            + ymd + " AS q)",
        TimeFunctionSql("sp_IntToTimeStr", "FValue / 100", "FValue % 100"),
    };
}

} // namespace DBRoutines
