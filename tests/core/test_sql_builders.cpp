/*
 * Covers the text helpers that build SQL conditions and convert values. Number lists and date
 * ranges are parsed from user text. Anything other than the accepted shapes throws
 * data::SilentAbort after reporting one message to the current session, in English or Arabic
 * according to the session, and leaves no condition on the field. The remaining tests check pure
 * conversions by example.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/SQLBuilders.h"
#include "library/T11.h"
#include "platform/data/Abort.h"
#include "tests/core/CoreTestSession.h"

namespace {

TEST(SQLBuilders, AddConditionAndYearMonthFilter) {
  std::string where;
  // Each condition is wrapped in parentheses and joined with And when the flag is true, Or when
  // false; blank text is skipped.
  AddCondition("A=1", where, true);
  EXPECT_EQ(where, "(A=1)");
  AddCondition("B=2", where, true);
  EXPECT_EQ(where, "(A=1) And (B=2)");
  AddCondition("  ", where, true);
  EXPECT_EQ(where, "(A=1) And (B=2)");
  AddCondition("C=3", where, false);
  // Or is appended without regrouping, so SQL reads this as ((A=1) And (B=2)) Or (C=3).
  EXPECT_EQ(where, "(A=1) And (B=2) Or (C=3)");

  std::string filter;
  YearMonthFilter(2024, 3, "c", filter);
  EXPECT_EQ(filter, "(c.Year_id=2024) And (c.Month_id=3)");
  // The filter is replaced rather than appended to, and an empty alias drops the prefix along with
  // its dot.
  YearMonthFilter(2024, 3, "", filter);
  EXPECT_EQ(filter, "(Year_id=2024) And (Month_id=3)");
}

TEST(SQLBuilders, NumbersToSQLRangeBuildsOnlyFromNumbers) {
  CoreTestSession s;
  const struct {
    const char* numbers;
    const char* cond;
  } good[] = {
      {"1,5-7", "(Cust_id = 1) Or (Cust_id Between 5 And 7)"},
      {"3", "(Cust_id = 3)"},
      {"1, 2", "(Cust_id = 1) Or (Cust_id = 2)"},  // no empty item between ", "
      {" 10  20-30 ,", "(Cust_id = 10) Or (Cust_id Between 20 And 30)"},
  };
  for (const auto& c : good) {
    std::string cond;
    NumbersToSQLRange(c.numbers, "Cust_id", cond);
    EXPECT_EQ(cond, c.cond) << c.numbers;
  }
  EXPECT_TRUE(s.errors().empty());

  // Each case holds something besides digits, commas, spaces and a single dash between two
  // numbers, or holds no number at all.
  for (const char* bad : {"", "  ", "1) Or (1=1", "1;drop table Cust", "5-", "-5", "1-2-3", "1a",
                          "1--2", ", ,"}) {
    std::string cond = "unchanged";
    EXPECT_THROW(NumbersToSQLRange(bad, "Cust_id", cond), data::SilentAbort) << bad;
    EXPECT_EQ(cond.find("Cust_id"), std::string::npos) << bad;
  }
  // Each rejected text adds exactly one error.
  EXPECT_EQ(s.errors().size(), 10u);
  EXPECT_EQ(s.errors().front(), "No numbers.");
}

TEST(SQLBuilders, NumbersToSQLIn) {
  CoreTestSession s(true);
  std::string cond;
  NumbersToSQLIn("1, 2", "F", cond);
  EXPECT_EQ(cond, "(F In (1,2))");
  // Unlike NumbersToSQLRange, blank text here gives an empty condition without an error.
  NumbersToSQLIn(" ", "F", cond);
  EXPECT_EQ(cond, "");
  EXPECT_THROW(NumbersToSQLIn("1a", "F", cond), data::SilentAbort);
  // Ranges are not allowed in an In list.
  EXPECT_THROW(NumbersToSQLIn("1-3", "F", cond), data::SilentAbort);
  EXPECT_EQ(s.errors(), (std::vector<std::string>{"لاتوجد أرقام.", "لاتوجد أرقام."}));
}

TEST(SQLBuilders, DateRangeToSQL) {
  CoreTestSession s;
  std::string cond;
  // Day-month-year dates with /, - or . separators become YYYYMMDD numbers; two dates make a
  // Between and one makes an equality.
  DateRangeToSQL("1/3/2024  31-3-2024", "Trans_date", cond);
  EXPECT_EQ(cond, "Trans_date Between 20240301 And 20240331");
  DateRangeToSQL(" 5.6.2023 ", "d", cond);
  EXPECT_EQ(cond, "d = 20230605");
  DateRangeToSQL("31-3-2024 1/3/2024", "d", cond);  // kept in the order typed
  EXPECT_EQ(cond, "d Between 20240331 And 20240301");
  EXPECT_THROW(DateRangeToSQL("", "d", cond), data::SilentAbort);
  EXPECT_THROW(DateRangeToSQL("1-1-2024 2-1-2024 3-1-2024", "d", cond), data::SilentAbort);
  EXPECT_EQ(s.errors(),
            (std::vector<std::string>{"No date(s) enetered.",
                                      "Incorrect date range. You can only enter one date or two "
                                      "dates separated by blank space."}));
}

TEST(SQLBuilders, SplitDebitCredit) {
  using data::Currency;
  Currency first, second;
  // The difference goes to first when the first amount is larger and to second otherwise: 100 and
  // 40 give 60 and 0.
  SplitDebitCredit(first, second, Currency::fromInt(100), Currency::fromInt(40));
  EXPECT_EQ(first, Currency::fromInt(60));
  EXPECT_EQ(second, Currency());
  SplitDebitCredit(first, second, Currency::fromInt(40), Currency::fromInt(100));
  EXPECT_EQ(first, Currency());
  EXPECT_EQ(second, Currency::fromInt(60));
  SplitDebitCredit(first, second, Currency::fromInt(5), Currency::fromInt(5));
  EXPECT_EQ(first, Currency());
  EXPECT_EQ(second, Currency());
}

TEST(Conversions, NumbersAndFlags) {
  EXPECT_EQ(BoolTo01(true), "1");
  EXPECT_EQ(BoolTo01(false), "0");
  // Zeros are added on the left up to the width; a longer number stays whole.
  EXPECT_EQ(IntToStrPad(7, 3), "007");
  EXPECT_EQ(IntToStrPad(1234, 2), "1234");
  EXPECT_EQ(IntToStrPad(5, 18), "05");
  EXPECT_EQ(IntToStrPad(5, 0), "5");
  for (const char* yes : {"12", "-5", "0", "2147483647"}) EXPECT_TRUE(IsIntegerStr(yes)) << yes;
  // Only canonical 32-bit integers pass: no sign other than a leading minus, no leading zeros, no
  // spaces, no -0, and at most 2147483647.
  for (const char* no : {"012", "+12", " 12", "1.0", "", "abc", "-0", "2147483648"})
    EXPECT_FALSE(IsIntegerStr(no)) << no;
}

TEST(Conversions, DatesAndTimes) {
  EXPECT_EQ(DateIntToStr(20240305), "05-03-2024");
  EXPECT_EQ(DateIntToStrBiDi(20240305, true), "2024-03-05");
  EXPECT_EQ(DateIntToStrBiDi(20240305, false), "05-03-2024");
  EXPECT_EQ(DMYTextToYMD("1/3/2024"), 20240301);
  // Backslash and colon also separate the parts, and the year is taken as is, Hijri years
  // included.
  EXPECT_EQ(DMYTextToYMD("31\\12:1445"), 14451231);
  EXPECT_EQ(DMYTextToYMD("x-3-2024"), 20240300);  // no validation
  // 999999 as a year gives 9999990101, beyond a 32-bit integer, so the result is 0.
  EXPECT_EQ(DMYTextToYMD("1-1-999999"), 0);        // beyond the integer range
  EXPECT_EQ(MinutesToTime(1500), 0);
  // 615 minutes is 10:15, packed as HHMMSS 101500.
  EXPECT_EQ(TimeToInt(MinutesToTime(615)), 101500);
  EXPECT_EQ(TimeToInt(data::encodeTime(23, 59, 58)), 235958);
  EXPECT_EQ(DayOfDate(data::encodeDate(2024, 2, 29)), 29);
}

TEST(Conversions, LetterForm) {
  EXPECT_EQ(EncodeToLetters("ab"), "BGCG");
  // Any text, Arabic included, decodes back to itself.
  EXPECT_EQ(DecodeLetterHex(EncodeToLetters("عميل 7")), "عميل 7");
}

TEST(Conversions, GuidFileNames) {
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    const auto name = GuidFileName(".jpg");
    ASSERT_EQ(name.size(), 36u);
    // 32 upper-case hex digits, then the 4 characters of the extension.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), 32u);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 100u);
}

}  // namespace
