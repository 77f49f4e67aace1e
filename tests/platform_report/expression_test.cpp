// Expressions of templates, variables set as expressions or values, functions, display formats.
#include <gtest/gtest.h>

#include "platform/report/Format.h"
#include "platform/report/Report.h"

using report::Report;
using report::Value;

namespace {

// Results are compared as text, so each case checks both the value calc returns and how toText
// renders it, such as booleans as True and money without trailing zeros.
std::string calcText(Report& r, const std::string& e) { return r.calc(e).toText(); }

TEST(ReportExpression, EvaluatesOperatorsLiteralsAndFunctions) {
  Report r;
  r.setValue("Price", Value::money(125000));   // 12.5
  r.setValue("Qty", Value(int64_t(3)));
  // setVariable stores expression text that is evaluated each time it is used, unlike setValue, so
  // Label follows Price and Qty: 'Total: ' + 12.5 * 3 gives Total: 37.5.
  r.setVariable("Label", "'Total: ' + Price * Qty");
  struct Case { const char* expr; const char* text; };
  const Case cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 / 2", "3.5"},
      {"7 div 2", "3"},
      {"7 mod 2", "1"},
      {"-3 + 1", "-2"},
      {"'a' + 'b'", "ab"},
      {"'Page ' + 2", "Page 2"},
      {"'It''s'", "It's"},
      {"Price * Qty", "37.5"},          // money stays exact
      {"Price + 0.0001 * 0", "12.5"},
      {"Label", "Total: 37.5"},         // a variable whose value is an expression
      {"<Label>", "Total: 37.5"},
      {"1 < 2 and 2 < 3", "True"},
      {"not (1 = 1) or 'x' <> 'x'", "False"},
      {"IIF(Qty > 2, 'many', 'few')", "many"},
      {"IIF(Null, 1, 2)", "2"},
      {"'5' = 5", "True"},
      {"Null + 1", "1"},
      {"'x' + Null", "x"},
      {"0.1 + 0.2", "0.3"},
      {"1 / 3", "0.333333333333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(calcText(r, c.expr), c.text) << c.expr;
}

// Money holds whole ten-thousandths in raw, as money(5) = 0.0005 shows; a product that needs a
// fifth decimal is rounded half to even, so raw 2.5 becomes 2 but raw 7.5 becomes 8.
TEST(ReportExpression, MoneyArithmeticIsExactAndRoundsHalfToEven) {
  Report r;
  r.setValue("A", Value::money(5));  // 0.0005
  r.setValue("H", Value::money(5000));  // 0.5
  EXPECT_EQ(r.calc("A * H"), Value::money(2));   // 0.00025 -> 0.0002 (half to even)
  r.setValue("B", Value::money(15));
  EXPECT_EQ(r.calc("B * H"), Value::money(8));   // 0.00075 -> 0.0008
  // The integer 1 joins the money sum as 10000 raw units, giving 10000 + 5.
  EXPECT_EQ(r.calc("A + 1"), Value::money(10005));
  // The test expects moneyFromDouble to round the same way: 0.5 raw units to 0, 1.5 to 2, and -2.5
  // to exactly -25000.
  EXPECT_EQ(report::moneyFromDouble(0.00005).raw, 0);
  EXPECT_EQ(report::moneyFromDouble(0.00015).raw, 2);
  EXPECT_EQ(report::moneyFromDouble(-2.5).raw, -25000);
}

TEST(ReportExpression, TextWithApostropheNeverBreaksAVariable) {
  Report r;
  // Quoted as the loaders quote it: between single quotes, the quote inside not doubled.
  r.setVariable("FirmName", "'Bob's Gym'");
  EXPECT_EQ(calcText(r, "FirmName"), "Bob's Gym");
  r.setVariable("FirmName", report::quoted("O'Neil's ''Club''"));
  EXPECT_EQ(calcText(r, "FirmName"), "O'Neil's ''Club''");
  // Two quotes give an empty text, while an empty expression gives Null.
  r.setVariable("Empty", "''");
  EXPECT_EQ(calcText(r, "Empty"), "");
  r.setVariable("Blank", "");
  EXPECT_TRUE(r.calc("Blank").isNull());
  // setValue stores the text as a value that is never parsed, so its quotes and brackets come back
  // as written.
  r.setValue("Plain", "a 'quoted' [text]");
  EXPECT_EQ(calcText(r, "Plain"), "a 'quoted' [text]");
  // Not an expression and not quoted: a clear error when it is used.
  r.setVariable("Broken", "1 +");
  // Setting Broken did not throw; the error comes when it is used, and its message names the
  // variable.
  try {
    r.calc("Broken");
    FAIL() << "no error";
  } catch (const report::Error& e) {
    EXPECT_NE(std::string(e.what()).find("variable 'Broken'"), std::string::npos) << e.what();
  }
}

TEST(ReportExpression, FieldsFunctionsAndResolver) {
  Report r;
  report::MemoryDataSource db({"Check_time", "Name"}, {{int64_t(780), "Sara"}});
  r.addDataSource("db", db);
  // The function gets its arguments as a span and reads only a[0] as minutes, so 780 gives 13:00
  // (780 / 60 = 13, 780 % 60 = 0) and the extra True is ignored; it is called as time2str, so
  // function names ignore case.
  r.registerFunction("Time2Str", [](std::span<const Value> a) {
    int64_t m = a[0].asInteger();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", (long long)(m / 60), (long long)(m % 60));
    return Value(std::string(buf));
  });
  EXPECT_EQ(calcText(r, "time2str(db.\"Check_time\", True)"), "13:00");
  EXPECT_EQ(calcText(r, "<db.\"name\">"), "Sara");  // field names ignore letter case
  EXPECT_EQ(calcText(r, "DB.Name"), "Sara");
  // The resolver answers first, then the variables.
  r.setValue("Check_time", "from variable");
  // Returning nullopt lets the lookup fall through to the variables; a value returned here wins
  // over the variable of the same name.
  r.setValueResolver([](std::string_view name) -> std::optional<Value> {
    if (name == "Check_time") return Value("from resolver");
    return std::nullopt;
  });
  EXPECT_EQ(calcText(r, "Check_time"), "from resolver");
}

TEST(ReportExpression, ErrorsSayWhatAndWhere) {
  Report r;
  struct Case { const char* expr; const char* message; };
  // Each message is matched as a substring of what(); '$' is reported at position 3, so positions
  // count from 1.
  const Case cases[] = {
      {"1 +", "ends too early"},
      {"(1 + 2", "expected ')'"},
      {"'open", "unclosed text"},
      {"1 $ 2", "unexpected character '$' at position 3"},
      {"IIF(1, 2)", "IIF takes three arguments"},
      {"Nobody", "unknown variable 'Nobody'"},
      {"Nothing(1)", "unknown function 'Nothing'"},
      {"1 / 0", "division by zero"},
      {"5 mod 0", "division by zero"},
      {"'a' - 1", "with a text"},
      {"db.\"X\"", "no dataset 'db'"},
  };
  for (const Case& c : cases) {
    try {
      r.calc(c.expr);
      ADD_FAILURE() << c.expr << ": no error";
    } catch (const report::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.expr << ": " << e.what();
    }
  }
  // A variable defined in terms of itself must end in a report::Error.
  r.setVariable("Loop", "Loop + 1");
  EXPECT_THROW(r.calc("Loop"), report::Error);
}

TEST(ReportExpression, TextsSplitIntoLiteralsAndExpressions) {
  // Brackets inside quoted text, as in '[x]' and 'a]', do not end an expression, so the text
  // splits into five parts: Total, the SUM, " of ", the second expression and " end".
  auto parts = report::parseTextWithExpressions("Total [SUM(db.\"A\")] of ['[x]' + IIF(1, 'a]', 'b')] end");
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].text, "Total ");
  EXPECT_EQ(parts[1].text, "SUM(db.\"A\")");
  EXPECT_EQ(parts[3].text, "'[x]' + IIF(1, 'a]', 'b')");
  EXPECT_EQ(parts[4].text, " end");
  EXPECT_THROW(report::parseTextWithExpressions("open [1 + 2"), report::Error);
  EXPECT_THROW(report::parseTextWithExpressions("bad [1 +]"), report::Error);
}

TEST(ReportFormat, NumbersAndDates) {
  using report::DisplayFormat;
  DisplayFormat num{DisplayFormat::Kind::Number, "#,##0.00"};
  struct Case { Value v; const char* pattern; const char* text; };
  // Raw 12345678900 is 1234567.89; -50050 is -5.005, which formatting rounds half away from zero
  // to -5.01, unlike the half-to-even arithmetic; 999.996 carries into a new thousands group.
  const Case cases[] = {
      {Value::money(12345678900), "#,##0.00", "1,234,567.89"},
      {Value::money(-50050), "#,##0.00", "-5.01"},      // half away from zero
      {Value::money(49), "#,##0.00", "0.00"},
      {Value::money(-49), "#,##0.00", "0.00"},          // no "-0.00"
      {Value(2.675), "0.00", "2.68"},                   // the decimal the user sees, not binary
      {Value(1234.5), "#,##0", "1,235"},
      {Value(0.5), "0.##", "0.5"},
      {Value(int64_t(7)), "000", "007"},
      {Value(3.0), "0.00 SR", "3.00 SR"},
      {Value(999.996), "#,##0.00", "1,000.00"},
      {Value("12.5"), "0.00", "12.50"},
      {Value("abc"), "0.00", "abc"},
      {Value(), "0.00", ""},
  };
  // Text that reads as a number is formatted as one, other text passes through unchanged and Null
  // gives an empty string.
  for (const Case& c : cases)
    EXPECT_EQ(report::formatValue(c.v, {DisplayFormat::Kind::Number, c.pattern}), c.text) << c.pattern << " " << c.v.toText();
  report::DateTime dt = report::encodeDateTime(2024, 5, 10, 13, 5, 9);
  EXPECT_EQ(report::formatDate(dt, "dd/mm/yyyy hh:nn:ss"), "10/05/2024 13:05:09");
  // In date patterns mm is the month and nn the minutes, am/pm turns hour 13 into 1 pm, and text
  // in single quotes is copied as is.
  EXPECT_EQ(report::formatDate(dt, "d-m-yy h:nn am/pm"), "10-5-24 1:05 pm");
  EXPECT_EQ(report::formatDate(dt, "yyyy'y' mm"), "2024y 05");
  EXPECT_EQ(Value(dt).toText(), "10/05/2024 13:05:09");
  // A DateTime counts days with the time of day as fraction: 0.5 is noon, shown without a date,
  // and a whole number shows the date alone.
  EXPECT_EQ(Value::dateTime(0.5).toText(), "12:00:00");
  EXPECT_EQ(Value::dateTime(45422).toText(), "10/05/2024");
  EXPECT_EQ(report::decodeDateTime(report::DateTime{45422}).dayOfWeek, 6);  // 2024-05-10, a Friday
  EXPECT_EQ(report::decodeDateTime(report::DateTime{-1.25}).day, 29);
  // For a negative value the fraction still gives the time: 0.25 of 24 hours is 6.
  EXPECT_EQ(report::decodeDateTime(report::DateTime{-1.25}).hour, 6);
}

}  // namespace
