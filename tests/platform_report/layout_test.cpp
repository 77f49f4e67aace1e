// Laying bands onto pages: page breaks with repeated headers and footers, groups with their
// footers, sums and counts, details, stretching and hidden bands.
#include <gtest/gtest.h>

#include <map>

#include "ReportTestSupport.h"
#include "platform/report/Report.h"

using report::Report;
using report::Value;

namespace {

// Wraps the bands in an A4 page with 10 mm top and bottom margins, the page that every layout test
// measures against.
std::string page(const std::string& bands) {
  return "<report><page paper=\"A4\" marginTop=\"10\" marginBottom=\"10\">" + bands + "</page></report>";
}

// page counts from 1, text is the object's text after its expressions are filled in, and top is in
// pixels from the page's top edge.
struct Placed {
  int page;
  std::string text;
  double top;
};

// The placed objects of one name, in order.
std::vector<Placed> placed(const Report& r, const std::string& object) {
  std::vector<Placed> out;
  // Filters placedObjects by name and keeps their order, which the tests read as the order of
  // printing.
  for (const auto& o : r.placedObjects())
    if (o.object == object) out.push_back({o.page, o.text, o.top});
  return out;
}

std::vector<std::string> textsOf(const Report& r, const std::string& object) {
  std::vector<std::string> out;
  for (const auto& p : placed(r, object)) out.push_back(p.text);
  return out;
}

// Row i has N = i and Amount = i in money (i * 10000 raw), so n rows sum to n(n + 1) / 2, 5050 for
// 100.
report::MemoryDataSource numbered(int n) {
  report::MemoryDataSource db({"N", "Amount"});
  for (int i = 1; i <= n; ++i) db.addRow({int64_t(i), Value::money(int64_t(i) * 10000)});
  return db;
}

TEST(ReportLayout, PageBreaksRepeatHeadersAndFooters) {
  Report r;
  r.loadFromXml(page(R"(
    <reportTitle height="40"><text name="Title" width="300" height="40">List</text></reportTitle>
    <pageHeader height="50"><text name="PH" width="300" height="20">Header</text></pageHeader>
    <columnHeader height="20"><text name="CH" width="300" height="20">Col</text></columnHeader>
    <masterData name="Rows" dataset="db" height="20"><text name="N" width="300" height="20">[db."N"]</text></masterData>
    <columnFooter height="20"><text name="CF" width="300" height="20">Sum [SUM(db."Amount")]</text></columnFooter>
    <pageFooter height="20"><text name="PF" width="300" height="20">Page [Page#] of [TotalPages#]</text></pageFooter>
    <reportSummary height="30"><text name="Total" width="300" height="20">Total [SUM(db."Amount")] in [COUNT(Rows)]</text></reportSummary>
  )"), "List.fr3");
  auto db = numbered(100);
  r.addDataSource("db", db);
  r.prepare();
  // A4 is 1122.5 px high, 1046.9 px within the margins; the page header, column header, column
  // footer and page footer take 110 px: 44 rows on the first page (with the title), 46 on the next.
  ASSERT_EQ(r.pageCount(), 3);
  // Page 1 of 3 on the first page shows TotalPages# gives the final count even on pages placed
  // before the last one.
  EXPECT_EQ(textsOf(r, "PF"), (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
  EXPECT_EQ(textsOf(r, "PH").size(), 3u);
  EXPECT_EQ(textsOf(r, "CH").size(), 3u);
  EXPECT_EQ(textsOf(r, "Title").size(), 1u);
  auto rows = placed(r, "N");
  ASSERT_EQ(rows.size(), 100u);
  std::map<int, int> perPage;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].text, std::to_string(i + 1));
    ++perPage[rows[i].page];
  }
  EXPECT_EQ(perPage[1], 44);
  EXPECT_EQ(perPage[2], 46);
  EXPECT_EQ(perPage[3], 10);
  // Each page's rows start under its column header and end above the column footer.
  const double top = 10 * report::kPxPerMm;
  // rows[44] is the first row of page 2: top margin plus the 50 px page header and the 20 px
  // column header.
  EXPECT_NEAR(rows[44].top, top + 70, 1e-6);
  auto footers = placed(r, "CF");
  // footers holds one column footer per page, so page - 1 indexes it.
  for (const auto& row : rows) EXPECT_LE(row.top + 20, footers[size_t(row.page - 1)].top + 1e-6);
  // The column footer sums its page; the summary the whole report.
  EXPECT_EQ(textsOf(r, "CF"), (std::vector<std::string>{"Sum 990", "Sum 3105", "Sum 955"}));
  EXPECT_EQ(textsOf(r, "Total"), (std::vector<std::string>{"Total 5050 in 100"}));
}

TEST(ReportLayout, GroupsPrintFootersWithTheirOwnSumsCountsAndLines) {
  Report r;
  // Group footers close groups innermost first, so the first groupFooter ends BySvc and the second
  // ByCity; the two conditions show a field may be quoted or not.
  r.loadFromXml(page(R"(
    <groupHeader name="ByCity" height="20" condition="db.&quot;City&quot;">
      <text name="City" width="300" height="20">[db."City"]</text></groupHeader>
    <groupHeader name="BySvc" height="20" condition="db.Svc">
      <text name="Svc" width="300" height="20">[db."City"]/[db."Svc"]</text></groupHeader>
    <masterData name="Rows" dataset="db" height="20">
      <text name="Row" width="300" height="20">[Line#] [db."Name"]</text></masterData>
    <groupFooter height="20"><text name="SvcEnd" width="300" height="20" format="money">[db."Svc"]: [COUNT()] [SUM(db."Amount")]</text></groupFooter>
    <groupFooter height="20"><text name="CityEnd" width="300" height="20">[db."City"]: [COUNT(Rows)] [SUM(db."Amount", Rows)]</text></groupFooter>
    <reportSummary height="20"><text name="All" width="300" height="20">[SUM(db."Amount")]</text></reportSummary>
  )"), "Groups.fr3");
  report::MemoryDataSource db({"City", "Svc", "Name", "Amount"});
  db.addRow({"Jeddah", "Gym", "a", Value::money(12500)});
  db.addRow({"Jeddah", "Gym", "b", Value::money(5000)});
  db.addRow({"Jeddah", "Pool", "c", Value::money(1)});
  db.addRow({"Riyadh", "Pool", "d", Value::money(20000)});
  db.addRow({"Riyadh", "Pool", "e", Value()});  // no amount: not summed, still counted
  r.addDataSource("db", db);
  r.prepare();
  std::vector<std::string> flow;
  for (const auto& o : r.placedObjects()) flow.push_back(o.object + " " + o.text);
  // Line# restarts in each group and COUNT() counts the closing group's rows; format="money"
  // applies to every expression of SvcEnd, so the count 2 shows as 2.00, raw 17500 as 1.75 and raw
  // 1 as 0.00, while the unformatted city footer keeps 1.7501.
  EXPECT_EQ(flow, (std::vector<std::string>{
                      "City Jeddah", "Svc Jeddah/Gym", "Row 1 a", "Row 2 b", "SvcEnd Gym: 2.00 1.75",
                      "Svc Jeddah/Pool", "Row 1 c", "SvcEnd Pool: 1.00 0.00", "CityEnd Jeddah: 3 1.7501",
                      "City Riyadh", "Svc Riyadh/Pool", "Row 1 d", "Row 2 e", "SvcEnd Pool: 2.00 2.00",
                      "CityEnd Riyadh: 2 2", "All 3.7501"}));
}

TEST(ReportLayout, AGroupHeaderKeepsItsFirstRowAndStartNewPageBreaks) {
  // 52 lines of 20 px fit a page: the first group takes 51 (header, 49 rows, footer), so the
  // second group's header would be the last line, without its row.
  Report r;
  // The summary's startNewPage puts it on page 3, though page 2 holds only the second group's
  // header, row and footer.
  r.loadFromXml(page(R"(
    <groupHeader name="G" height="20" condition="db.&quot;G&quot;">
      <text name="GH" width="300" height="20">Group [db."G"]</text></groupHeader>
    <masterData dataset="db" height="20"><text name="Row" width="300" height="20">[db."N"]</text></masterData>
    <groupFooter height="20" ><text name="GF" width="300" height="20">end</text></groupFooter>
    <reportSummary height="20" startNewPage="true"><text name="S" width="300" height="20">summary</text></reportSummary>
  )"), "Keep.fr3");
  report::MemoryDataSource db({"G", "N"});
  for (int i = 0; i < 49; ++i) db.addRow({int64_t(1), int64_t(i)});
  db.addRow({int64_t(2), int64_t(100)});
  r.addDataSource("db", db);
  r.prepare();
  auto heads = placed(r, "GH");
  ASSERT_EQ(heads.size(), 2u);
  // The second header moved to page 2 with its row instead of ending page 1 alone.
  EXPECT_EQ(heads[1].page, 2);
  EXPECT_EQ(placed(r, "Row").back().page, 2);
  EXPECT_EQ(placed(r, "S").front().page, 3);
  EXPECT_EQ(r.pageCount(), 3);
}

// A detail source that follows its master, as an adapter of the program's datasets does.
class LinkedItems : public report::DataSource {
public:
  LinkedItems(report::DataSource& master, std::vector<std::pair<int64_t, std::string>> items)
      : master_(master), items_(std::move(items)) {}
  // Reads the Id of the master's current row, so the engine must call first() after each move of
  // the master; matching items keep their given order, so order 1 gets towel, then bottle.
  void first() override {
    key_ = master_.value(master_.fieldIndex("Id")).asInteger();
    pos_ = 0;
    skip();
  }
  void next() override {
    ++pos_;
    skip();
  }
  // True as soon as skip finds no further match, so an order without items, like Omar's, gets no
  // detail line.
  bool eof() const override { return pos_ >= items_.size(); }
  int fieldIndex(std::string_view name) const override { return report::equalsNoCase(name, "Item") ? 0 : -1; }
  // Returns the current item's text whatever the index, since fieldIndex knows only Item; valid
  // only while eof is false.
  Value value(int) const override { return Value(items_[pos_].second); }

private:
  void skip() {
    while (pos_ < items_.size() && items_[pos_].first != key_) ++pos_;
  }
  report::DataSource& master_;
  std::vector<std::pair<int64_t, std::string>> items_;
  size_t pos_ = 0;
  int64_t key_ = 0;
};

TEST(ReportLayout, DetailBandsAndFieldsOutsideDataBands) {
  Report r;
  r.loadFromXml(page(R"(
    <reportTitle height="20"><text name="First" width="300" height="20">First: [db."Name"]</text></reportTitle>
    <masterData name="Orders" dataset="db" height="20"><text name="Order" width="300" height="20">[Line#]. [db."Name"]</text></masterData>
    <detailData name="Lines" dataset="items" height="20"><text name="Item" width="300" height="20">[Line#] [items."Item"]</text></detailData>
    <reportSummary height="20"><text name="Count" width="300" height="20">[COUNT(Orders)] orders, [COUNT(Lines)] lines</text></reportSummary>
  )"), "Detail.fr3");
  report::MemoryDataSource db({"Id", "Name"}, {{int64_t(1), "Sara"}, {int64_t(2), "Omar"}, {int64_t(3), "Huda"}});
  LinkedItems items(db, {{1, "towel"}, {3, "locker"}, {1, "bottle"}});
  r.addDataSource("db", db);
  r.addDataSource("items", items);
  r.prepare();
  std::vector<std::string> flow;
  for (const auto& o : r.placedObjects()) flow.push_back(o.text);
  // The title reads db."Name" before any data band and gets Sara, so the dataset already stands on
  // its first row; Line# restarts with each order's details.
  EXPECT_EQ(flow, (std::vector<std::string>{"First: Sara", "1. Sara", "1 towel", "2 bottle", "2. Omar",
                                            "3. Huda", "1 locker", "3 orders, 3 lines"}));
}

TEST(ReportLayout, StretchingAndHiddenBandsAndObjects) {
  Report r;
  // visible hides a whole band (Show 0) or one object (Flag unless Show is 2); stretch="actual"
  // lets Note grow with its text and stretch="max" makes Cell as tall as the stretched band.
  r.loadFromXml(page(R"(
    <masterData dataset="db" height="24" stretch="true" visible="db.&quot;Show&quot; &lt;&gt; 0">
      <text name="Note" width="120" height="24" stretch="actual">[db."Note"]</text>
      <text name="Cell" left="120" width="100" height="24" stretch="max" frame="all">[db."Show"]</text>
      <text name="Flag" left="220" width="60" height="24" visible="db.&quot;Show&quot; = 2">two</text>
    </masterData>
  )"), "Stretch.fr3");
  report::MemoryDataSource db({"Note", "Show"});
  db.addRow({"short", int64_t(1)});
  db.addRow({"a much longer note that has to wrap over several lines in its narrow cell", int64_t(2)});
  db.addRow({"hidden row", int64_t(0)});
  db.addRow({"after", int64_t(1)});
  r.addDataSource("db", db);
  r.prepare();
  auto notes = placed(r, "Note");
  ASSERT_EQ(notes.size(), 3u);  // the hidden row takes no room
  EXPECT_EQ(notes[2].text, "after");
  // A row's height is read as the gap between consecutive tops, which holds because rows follow
  // each other without space.
  double secondHeight = notes[2].top - notes[1].top;
  EXPECT_GT(secondHeight, 60);  // several lines
  EXPECT_NEAR(notes[1].top - notes[0].top, 24, 1e-6);  // one line fits the band
  auto objs = r.placedObjects();
  for (const auto& o : objs) {
    if (o.object == "Cell" && o.text == "2") {
      EXPECT_NEAR(o.height, secondHeight, 1e-6);
    }
  }
  EXPECT_EQ(textsOf(r, "Flag"), (std::vector<std::string>{"two"}));
}

TEST(ReportLayout, EmptyDatasetAndResolverPerRow) {
  Report r;
  r.loadFromXml(page(R"(
    <pageHeader height="20"><text name="H" width="300" height="20">[_CurDay]</text></pageHeader>
    <masterData dataset="db" height="20"><text name="T" width="300" height="20">[Check_time]</text></masterData>
    <reportSummary height="20"><text name="S" width="300" height="20">[COUNT()] rows</text></reportSummary>
  )"), "Checkins.fr3");
  report::MemoryDataSource db({"Check_time"});
  r.addDataSource("db", db);
  r.setValue("_CurDay", "Friday 10 May 2024");
  // Set only as an empty text; the resolver's answer replaces it for every row.
  r.setVariable("Check_time", "''");
  // The screen answers the variable from its current row while the report is prepared.
  r.setValueResolver([&db](std::string_view name) -> std::optional<Value> {
    if (name != "Check_time") return std::nullopt;
    int64_t t = db.value(0).asInteger();
    return Value(std::to_string(t / 100) + ":" + (t % 100 < 10 ? "0" : "") + std::to_string(t % 100));
  });
  r.prepare();
  // An empty dataset still yields one page with header and summary but no data band.
  EXPECT_EQ(r.pageCount(), 1);
  EXPECT_TRUE(textsOf(r, "T").empty());
  EXPECT_EQ(textsOf(r, "S"), (std::vector<std::string>{"0 rows"}));
  db.addRow({int64_t(905)});
  db.addRow({int64_t(1730)});
  // A second prepare starts over, so only the two new rows are placed and the header appears once.
  r.prepare();
  EXPECT_EQ(textsOf(r, "T"), (std::vector<std::string>{"9:05", "17:30"}));
  EXPECT_EQ(textsOf(r, "H"), (std::vector<std::string>{"Friday 10 May 2024"}));
}

TEST(ReportLayout, AFailingExpressionNamesTheObjectAndPreparesNothing) {
  Report r;
  r.loadFromXml(page(R"(
    <masterData name="Rows" dataset="db" height="20"><text name="Ratio" width="300" height="20">[100 / db."N"]</text></masterData>
  )"), "Ratio.fr3");
  report::MemoryDataSource db({"N"}, {{int64_t(4)}, {int64_t(0)}});
  r.addDataSource("db", db);
  // Row 1 (100 / 4) works but row 2 divides by zero; the message names template, object, band and
  // expression, and prepared() stays false.
  EXPECT_EQ(rtest::prepareError(r), "Template 'Ratio.fr3': text 'Ratio' in band 'Rows': [100 / db.\"N\"]: division by zero");
  EXPECT_FALSE(r.prepared());
  r.loadFromXml(page(R"(
    <masterData name="Rows" dataset="db" height="20"/>
    <reportSummary height="20"><text name="S" width="300" height="20">[SUM(db."N", Nowhere)]</text></reportSummary>
  )"), "Sum.fr3");
  // An unnamed summary band is named ReportSummary1 in messages.
  EXPECT_EQ(rtest::prepareError(r), "Template 'Sum.fr3': text 'S' in band 'ReportSummary1': SUM: there is no band 'Nowhere' on this page");
  report::MemoryDataSource names({"N"}, {{"Sara"}});
  // Added under a name already in use; the message quoting Sara shows the later source is the one
  // read.
  r.addDataSource("db", names);
  r.loadFromXml(page(R"(
    <masterData name="Rows" dataset="db" height="20"/>
    <reportSummary height="20"><text name="S" width="300" height="20">[SUM(db."N")]</text></reportSummary>
  )"), "Sum.fr3");
  // SUM fails on text that is not a number instead of skipping it as it skips a Null amount.
  EXPECT_EQ(rtest::prepareError(r), "Template 'Sum.fr3': text 'S' in band 'ReportSummary1': SUM of a value that is not a number ('Sara')");
}

}  // namespace
