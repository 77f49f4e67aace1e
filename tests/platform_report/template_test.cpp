// Reading templates (and what a bad one says), the order of bands, the two direction passes.
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "platform/report/Report.h"

using report::Report;

namespace {

// Wraps the given band elements in one A4 page inside a report root, so each case only has to
// spell out its bands.
std::string page(const std::string& bands) {
  return "<report><page paper=\"A4\">" + bands + "</page></report>";
}

// Loads the XML under a fixed path and returns the thrown message. It also checks that the failed
// load left no pages behind. If the XML loads, it records a failure and returns an empty string,
// so the caller's search for the expected fragment fails as well.
std::string loadError(const std::string& xml) {
  Report r;
  try {
    r.loadFromXml(xml, "/reports/Bad.fr3");
  } catch (const report::Error& e) {
    EXPECT_TRUE(r.model().pages.empty()) << "a failed load leaves an empty template";
    return e.what();
  }
  ADD_FAILURE() << "loaded: " << xml;
  return {};
}

TEST(ReportTemplate, ReadsTheFixture) {
  Report r;
  r.loadFromFile(rtest::templatePath("mixed.fr3"));
  const report::Template& t = r.model();
  EXPECT_EQ(t.title, "Payments statement");
  ASSERT_EQ(t.pages.size(), 1u);
  // The band width is the page width minus the fixture's margins, in pixels; the tolerance absorbs
  // the rounding of the millimetre conversion.
  EXPECT_NEAR(t.pages[0].bandWidth(), 718.11, 0.01);
  ASSERT_EQ(t.pages[0].bands.size(), 7u);
  // Index 3 is the master data band in the fixture's band order, and objects[3] within it is the
  // amount column; both indices change if the fixture is reordered.
  const report::Band& data = t.pages[0].bands[3];
  EXPECT_EQ(data.type, report::BandType::MasterData);
  EXPECT_EQ(data.dataset, "db");
  const report::Object& amount = data.objects[3];
  EXPECT_EQ(amount.name, "Amount");
  EXPECT_EQ(amount.hAlign, report::HAlign::Right);
  EXPECT_EQ(amount.format.pattern, "#,##0.00");
  EXPECT_TRUE(amount.frame.left && amount.frame.right && amount.frame.top && amount.frame.bottom);
  EXPECT_TRUE(data.objects[1].rtlReading);
  EXPECT_TRUE(r.hasVariable("firmname"));  // the template's variables, letter case ignored
  // calc evaluates a variable name as an expression, and the name's letter case here differs from
  // the one used in hasVariable.
  EXPECT_EQ(r.calc("FirmName_e").toText(), "Morvanell Sports Club");
}

TEST(ReportTemplate, ABadTemplateSaysWhichFileLineAndObject) {
  struct Case { std::string xml; std::string message; };
  // Each case pairs bad XML with a fragment of the expected message, matched by find, so a case
  // pins only part of the text. The first case shows the full prefix "Template '<path>': ". Line
  // numbers count the XML's own newlines, unnamed bands are named by type plus a count such as
  // MasterData1, and 'D' and 'd' clash because band names ignore case. In the last case, 60 + 40
  // margins on a width of 100 leave zero room.
  const Case cases[] = {
      {"<report><page>", "Template '/reports/Bad.fr3': not valid XML"},
      {"<report/>\n<x/>", "not valid XML"},
      {"<rapport/>", "the root element must be <report>"},
      {"<report>\n<page paper=\"B9\"/></report>", "line 2: unknown paper 'B9'"},
      {page("<masterData dataset=\"db\"/>"), "masterData band 'MasterData1': a band needs its height"},
      {page("<masterData height=\"20\"/>"), "needs the attribute 'dataset'"},
      {page("<pageHeader height=\"20\">\n\n<text name=\"Memo3\" widht=\"5\"/></pageHeader>"),
       "line 3: text 'Memo3': unknown attribute 'widht' of <text>"},
      {page("<pageHeader height=\"20\"><text name=\"M\" left=\"ten\"/></pageHeader>"), "'left' must be a number, not 'ten'"},
      {page("<pageHeader height=\"20\"><text name=\"M\" color=\"#12\"/></pageHeader>"), "'color' must be a colour"},
      {page("<pageHeader height=\"20\"><text name=\"M\" hAlign=\"middle\"/></pageHeader>"), "'hAlign' must be one of left, center, right, justify"},
      {page("<pageHeader height=\"20\"><text name=\"M\">Total [SUM(db.\"A\"]</text></pageHeader>"), "text 'M': expression [SUM(db.\"A\"]: expected ')'"},
      {page("<pageHeader height=\"20\"><text name=\"M\">Open [bracket</text></pageHeader>"), "text 'M': '[' at position 6 is not closed"},
      {page("<pageHeader height=\"20\"><picture name=\"P\"/></pageHeader>"), "picture 'P': a picture needs either 'file' or 'source'"},
      {page("<pageHeader height=\"20\"><qr name=\"Q\" errorLevel=\"X\"/></pageHeader>"), "'errorLevel' must be L, M, Q or H"},
      {page("<pageHeader height=\"20\"><chart/></pageHeader>"), "unknown object <chart>"},
      {page("<sideBand height=\"20\"/>"), "unknown band <sideBand>"},
      {page("<pageHeader height=\"20\"/><pageHeader height=\"20\"/>"), "a page has only one pageHeader band"},
      {page("<masterData name=\"D\" dataset=\"a\" height=\"5\"/><masterData name=\"d\" dataset=\"b\" height=\"5\"/>"), "two bands are named 'd'"},
      {page("<masterData dataset=\"a\" height=\"5\"/><groupFooter height=\"5\"/>"), "groupFooter band 'GroupFooter1': a group footer has no group header"},
      {page("<groupHeader height=\"5\" condition=\"1\"/>"), "a group header has no master data band"},
      {page("<groupHeader height=\"5\" condition=\"a +\"/>"), "condition 'a +'"},
      {page("<detailData dataset=\"a\" height=\"5\"/>"), "a detail band must follow its master data band"},
      {"<report><page width=\"100\" marginLeft=\"60\" marginRight=\"40\"/></report>", "the margins leave no room"},
  };
  for (const Case& c : cases) {
    std::string msg = loadError(c.xml);
    EXPECT_NE(msg.find(c.message), std::string::npos) << "got: " << msg;
  }
  // A file that cannot be opened is compared whole, with the path exactly as it was passed in.
  Report r;
  try {
    r.loadFromFile("/nonexistent/Name_e.fr3");
    FAIL();
  } catch (const report::Error& e) {
    EXPECT_STREQ(e.what(), "Template '/nonexistent/Name_e.fr3': the file cannot be opened");
  }
}

TEST(ReportTemplate, AFailedLoadDropsThePreviousTemplate) {
  Report r;
  r.loadFromFile(rtest::templatePath("mixed.fr3"));
  // The broken load must clear the earlier fixture entirely, its variables included, rather than
  // keep the last good template.
  EXPECT_THROW(r.loadFromXml("<report>", "Broken.fr3"), report::Error);
  EXPECT_TRUE(r.model().pages.empty());
  EXPECT_FALSE(r.hasVariable("FirmName"));
}

TEST(ReportTemplate, MissingDatasetOrFieldIsNamedWhenPrepared) {
  const std::string xml = page(
      "<masterData name=\"Rows\" dataset=\"db\" height=\"20\">"
      "<text name=\"Cell\" width=\"50\" height=\"20\">[db.\"Nme\"]</text></masterData>");
  Report r;
  r.loadFromXml(xml, "List.fr3");
  // prepare names the missing dataset first. Only once "db" is given does it reach the field
  // check, which catches "Nme" against the dataset's only field "Name".
  EXPECT_EQ(rtest::prepareError(r), "Template 'List.fr3': masterData band 'Rows': names dataset 'db', which the report was not given");
  report::MemoryDataSource db({"Name"});
  r.addDataSource("db", db);
  EXPECT_EQ(rtest::prepareError(r), "Template 'List.fr3': text 'Cell' in band 'Rows': dataset 'db' has no field 'Nme'");
  // A failed prepare leaves nothing to print: no pages, and exportPdf returns a failing result.
  EXPECT_FALSE(r.prepared());
  EXPECT_EQ(r.pageCount(), 0);
  EXPECT_FALSE(r.exportPdf("/tmp/never.pdf"));
}

// The example of the mirror pass: a memo at 10 with width 100 in a band 700 wide moves to 590.
TEST(ReportTemplate, MirrorLayoutMirrorsObjectsAndTextProperties) {
  report::Template t;
  report::Page p;
  // The paper width is set in millimetres so that, with zero margins, the band is exactly 700 px
  // wide.
  p.paperWidth = 700 / report::kPxPerMm;
  p.marginLeft = p.marginRight = 0;
  report::Band b;
  report::Object memo;
  memo.name = "Memo1";
  memo.left = 10;
  memo.width = 100;
  memo.hAlign = report::HAlign::Right;
  memo.frame.left = true;
  memo.gapX = 2;
  // A copy of the memo with left alignment, frames on both sides and right-to-left reading, so
  // each property shows the case that mirroring leaves alone or flips back.
  report::Object both = memo;
  both.name = "Memo2";
  both.hAlign = report::HAlign::Left;
  both.frame.right = true;  // left and right: stays
  both.rtlReading = true;
  report::Object line;
  line.type = report::Object::Type::Line;
  line.left = 0;
  // The line spans the whole band, so its mirrored left is 700 - 0 - 700 = 0.
  line.width = 700;
  b.objects = {memo, both, line};
  p.bands.push_back(b);
  t.pages.push_back(std::move(p));

  report::mirrorLayout(t);
  const auto& o = t.pages[0].bands[0].objects;
  // The new left is band width minus left minus width: 700 - 10 - 100 = 590. Reading direction
  // flips, Right alignment becomes Left, the left frame moves to the right side, and gapX goes
  // from 2 to 4.
  EXPECT_NEAR(o[0].left, 590, 1e-9);
  EXPECT_TRUE(o[0].rtlReading);
  EXPECT_EQ(o[0].gapX, 4);
  EXPECT_EQ(o[0].hAlign, report::HAlign::Left);
  EXPECT_FALSE(o[0].frame.left);
  EXPECT_TRUE(o[0].frame.right);
  // The flag flips from true to false, so mirroring toggles reading direction rather than setting
  // it.
  EXPECT_FALSE(o[1].rtlReading);
  EXPECT_EQ(o[1].hAlign, report::HAlign::Left);  // only right becomes left
  EXPECT_TRUE(o[1].frame.left && o[1].frame.right);
  EXPECT_NEAR(o[2].left, 0, 1e-9);
  EXPECT_FALSE(o[2].rtlReading);  // not a text

  report::mirrorLayout(t);  // twice: back where it was, save the alignment and gap
  EXPECT_NEAR(o[0].left, 10, 1e-9);
  EXPECT_FALSE(o[0].rtlReading);
  EXPECT_TRUE(o[0].frame.left);

  // setRtlReading sets the flag on every text object, whatever its current value: o[0] is false
  // after the second mirror, o[1] true.
  report::setRtlReading(t);
  EXPECT_TRUE(o[0].rtlReading && o[1].rtlReading);
}

}  // namespace
