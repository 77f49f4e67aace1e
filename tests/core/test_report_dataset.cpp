// A forms' dataset printed by a report, on both engines: values arrive with their types (money
// exact, nulls empty), handlers see the row being printed, and the dataset goes back to its record.
#include <gtest/gtest.h>

#include "core/ReportDataSet.h"
#include "platform/data/Dataset.h"
#include "platform/report/Report.h"
#include "tests/core/CoreDbTest.h"

namespace {

// Each TEST_P of this fixture runs once per database engine, through the instantiation at the end
// of the file.
class ReportDataSetTest : public CoreDbTest {};

// The masterData band repeats once per row of the "db" source. RowName is not a field: the test's
// value resolver supplies it. Balances print with four decimals, and the summary adds SUM of
// Balance and COUNT of rows.
const char* kList = R"(<report><page>
  <masterData name="Rows" dataset="db" height="20">
    <text name="Name" left="0" top="0" width="200" height="20">[db."Cust_name"]</text>
    <text name="Asked" left="200" top="0" width="200" height="20">[RowName]</text>
    <text name="Balance" left="400" top="0" width="100" height="20" format="number" pattern="0.0000">[db."Balance"]</text>
  </masterData>
  <reportSummary height="20">
    <text name="Total" left="400" top="0" width="100" height="20" format="number" pattern="0.0000">[SUM(db."Balance")]</text>
    <text name="Rows" left="0" top="0" width="100" height="20">[COUNT()]</text>
  </reportSummary>
</page></report>)";

}  // namespace

// Row 2 has a null name, row 3 a null balance, and row 4 a balance that a double would not add
// exactly.
TEST_P(ReportDataSetTest, PrintsTheRowsAndReturnsToTheUsersRecord) {
  db().execute("CREATE TABLE Cust (Cust_id INTEGER NOT NULL PRIMARY KEY, Cust_name VARCHAR(50), "
               "Balance NUMERIC(19,4))");
  db().execute("INSERT INTO Cust VALUES (1, 'Adam', 0.1), (2, NULL, 0.2), (3, 'Carl', NULL), "
               "(4, 'Dina', 1234567.0001)");
  data::Dataset q("Q1");
  q.setConnection(&db());
  q.setCommandText("SELECT Cust_id, Cust_name, Balance FROM Cust ORDER BY Cust_id");
  q.open();
  // The user's record is 3 before printing, and the check after the block expects it back at 3.
  q.setRecNo(3);

  report::Report rep;
  rep.loadFromXml(kList, "Cust_List.fr3");
  std::vector<std::string> texts;
  {
    TReportDataSet db(q);
    rep.addDataSource("db", db);
    // A screen's handler reads the dataset's current row while the report prints it.
    rep.setValueResolver([&](std::string_view name) -> std::optional<report::Value> {
      if (name != "RowName") return std::nullopt;
      return report::Value("row " + q.fieldByName("Cust_id").asString());
    });
    rep.prepare();
  }
  EXPECT_EQ(q.recNo(), 3);

  std::vector<std::string> names, asked, balances;
  std::string total, count;
  for (const auto& o : rep.placedObjects()) {
    if (o.object == "Name") names.push_back(o.text);
    if (o.object == "Asked") asked.push_back(o.text);
    if (o.object == "Balance") balances.push_back(o.text);
    if (o.object == "Total") total = o.text;
    if (o.object == "Rows") count = o.text;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Adam", "", "Carl", "Dina"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"row 1", "row 2", "row 3", "row 4"}));
  // A null balance prints empty and adds nothing. 0.1 + 0.2 + 1234567.0001 gives exactly
  // 1234567.3001, while COUNT still counts all four rows.
  EXPECT_EQ(balances, (std::vector<std::string>{"0.1000", "0.2000", "", "1234567.0001"}));
  EXPECT_EQ(total, "1234567.3001");
  EXPECT_EQ(count, "4");
}

// Both an empty and a null data value become a null report value. Currency keeps its raw amount
// (12345 in, money(12345) out), and a date-time keeps its number.
TEST(ReportDataSetValues, EmptyIsNullMoneyAndDatesStayExact) {
  EXPECT_TRUE(ToReportValue(data::Value()).isNull());
  EXPECT_TRUE(ToReportValue(data::Value::null()).isNull());
  EXPECT_EQ(ToReportValue(data::Value(data::Currency::fromRaw(12345))), report::Value::money(12345));
  EXPECT_EQ(ToReportValue(data::Value::fromDateTime(45000.5)), report::Value::dateTime(45000.5));

  // A closed dataset prints no rows.
  data::Dataset closed;
  // A closed dataset reports eof at once after first(), and any field name gives index -1.
  TReportDataSet src(closed);
  src.first();
  EXPECT_TRUE(src.eof());
  EXPECT_EQ(src.fieldIndex("x"), -1);
}

MORVANELL_ON_BOTH_ENGINES(ReportDataSetTest);
