// Report loading: which template each loader picks, the standard and caller variables, the two
// direction passes, the time texts of reports, and a club report printed in both directions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "core/DataFrTools.h"
#include "library/T11.h"
#include "tests/core/CoreTestSession.h"

namespace fs = std::filesystem;

namespace {

// Folder of the report fixtures that CopyFixture copies, given by the CORE_TEST_REPORTS
// definition.
std::string FixtureDir() { return CORE_TEST_REPORTS; }

// A template whose title tells which file was loaded; it prints its variable Probe.
std::string SmallTemplate(const std::string& title) {
  return "<report title=\"" + title +
         "\"><page><pageHeader height=\"20\"><text name=\"Probe\" left=\"10\" top=\"0\" "
         "width=\"100\" height=\"20\" hAlign=\"right\" frame=\"left\">[FirmName]</text>"
         "</pageHeader></page></report>";
}

// A session whose database folder is a temporary folder with a Reports folder in it.
class ReportFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp makes a fresh folder for each test. ExeName is global, so it is saved, set to the
    // name the AppName variables must show, and restored in TearDown.
    char pattern[] = "/tmp/core-reports.XXXXXX";
    root = ::mkdtemp(pattern);
    fs::create_directories(root + "/Reports");
    savedExeName = ExeName;
    ExeName = "MorvanellWeb";
  }
  void TearDown() override {
    session.reset();
    ExeName = savedExeName;
    fs::remove_all(root);
  }

  CoreTestSession& Session(bool rtl) {
    // The old session is destroyed before the new one is built, so only one is live at a time. The
    // loaders look for templates in the Reports folder under DatabasePath.
    session.reset();
    session = std::make_unique<CoreTestSession>(rtl);
    session->session.DatabasePath = root + "/";
    return *session;
  }
  void Put(const std::string& file, const std::string& xml) {
    std::ofstream(root + "/Reports/" + file) << xml;
  }
  void PutSmall(const std::string& file) { Put(file, SmallTemplate(file)); }
  void CopyFixture(const std::string& file) {
    fs::copy_file(FixtureDir() + "/" + file, root + "/Reports/" + file,
                  fs::copy_options::overwrite_existing);
  }
  std::string Log() const {
    // The program log is written to the database folder; a missing file reads as empty.
    std::ifstream in(root + "/Morvanell.LOG");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string root, savedExeName;
  std::unique_ptr<CoreTestSession> session;
};

// Only the file name is kept, so cases compare without the temporary root.
std::string Loaded(const report::Report& r) { return fs::path(r.fileName()).filename().string(); }

std::string Text(report::Report& r, const std::string& variable) {
  return r.calc(variable).toText();
}

const report::PlacedObject* Placed(const std::vector<report::PlacedObject>& all,
                                   const std::string& name) {
  // Returns the first placed object with that name, or nullptr.
  for (const auto& o : all)
    if (o.object == name) return &o;
  return nullptr;
}

}  // namespace

TEST_F(ReportFolder, LoadReportPicksTheTemplateByModeAndLanguage) {
  struct Case {
    std::vector<std::string> files;
    bool rtl;
    int mode;
    const char* loaded;
    bool langFileFound;  // starts true
  };
  // In these cases, mode 0 takes R_e, then Re, in a left-to-right session and R in a right-to-left
  // one; mode 1 keeps R; mode 2 takes Re in either direction; mode 7 picks as mode 0 does. found
  // turns false only when the wanted language file is missing and R is used instead.
  const Case cases[] = {
      {{"R.fr3", "Re.fr3"}, false, 0, "Re.fr3", true},
      {{"R.fr3"}, false, 0, "R.fr3", false},
      {{"R.fr3", "R_e.fr3", "Re.fr3"}, false, 0, "R_e.fr3", true},
      {{"R.fr3", "R_e.fr3", "Re.fr3"}, true, 0, "R.fr3", true},
      {{"R.fr3", "Re.fr3"}, true, 2, "Re.fr3", true},
      {{"R.fr3", "R_e.fr3"}, false, 2, "R.fr3", false},
      {{"R.fr3", "R_e.fr3", "Re.fr3"}, false, 1, "R.fr3", true},
      {{"R.fr3", "Re.fr3"}, false, 7, "Re.fr3", true},
  };
  for (const Case& c : cases) {
    fs::remove_all(root + "/Reports");
    fs::create_directories(root + "/Reports");
    for (const auto& f : c.files) PutSmall(f);
    Session(c.rtl);
    report::Report r;
    bool found = true;
    std::string what = "rtl " + std::to_string(c.rtl) + " mode " + std::to_string(c.mode) +
                       " first file " + c.files.back();
    // Falling back to R still loads, so the call answers true in every case.
    EXPECT_TRUE(LoadReport(r, "R", {}, found, c.mode)) << what;
    EXPECT_EQ(Loaded(r), c.loaded) << what;
    EXPECT_EQ(found, c.langFileFound) << what;
  }
}

TEST_F(ReportFolder, BiDiAndPrinterLoadersTakeTheirOwnEnglishSuffix) {
  PutSmall("R.fr3");
  PutSmall("R_e.fr3");
  PutSmall("Re.fr3");
  PutSmall("S.fr3");
  PutSmall("Se.fr3");
  PutSmall("T.fr3");
  PutSmall("T_e.fr3");
  struct Case {
    const char* name;
    bool rtl;
    const char* bidi;
    const char* printer;
  };
  // In a left-to-right session the BiDi loader looks for the _e file and the printer loader for
  // the e file; each falls back to the plain name, and a right-to-left session gets the plain name
  // from both.
  const Case cases[] = {
      {"R", false, "R_e.fr3", "Re.fr3"},
      {"S", false, "S.fr3", "Se.fr3"},
      {"T", false, "T_e.fr3", "T.fr3"},
      {"R", true, "R.fr3", "R.fr3"},
  };
  for (const Case& c : cases) {
    Session(c.rtl);
    report::Report bidi, printer;
    EXPECT_TRUE(LoadReportBiDi(bidi, c.name, false));
    EXPECT_TRUE(LoadReportForPrinter(printer, c.name, -1));
    EXPECT_EQ(Loaded(bidi), c.bidi) << c.name << " rtl " << c.rtl;
    EXPECT_EQ(Loaded(printer), c.printer) << c.name << " rtl " << c.rtl;
  }
}

TEST_F(ReportFolder, TemplateNamesAreFoundWhateverTheirLetterCase) {
  fs::remove_all(root + "/Reports");
  fs::create_directories(root + "/reports");
  std::ofstream(root + "/reports/CHECKIN_LIST_E.FR3") << SmallTemplate("english");
  Session(false);
  report::Report r;
  bool found = true;
  // Folder and file differ from the asked names only in letter case; found stays true because the
  // _E file counts as the language file.
  ASSERT_TRUE(LoadReport(r, "Checkin_List", {}, found, 0));
  EXPECT_EQ(r.model().title, "english");
  EXPECT_TRUE(found);
}

TEST_F(ReportFolder, ATemplateThatCannotBeLoadedIsReportedWithItsFileAndReason) {
  Put("Broken.fr3", "<report><page><masterData name=\"M\" height=\"20\"></report>");
  struct Case {
    const char* name;
    bool rtl;
    const char* reason;
  };
  const Case cases[] = {
      {"Missing", false, "cannot be opened"},
      {"Broken", false, "line 1"},
      {"Missing", true, "cannot be opened"},
  };
  for (const Case& c : cases) {
    auto& s = Session(c.rtl);
    report::Report a, b, p;
    bool found = true;
    // Each failing loader answers false, sets no variables and records one error, hence three
    // errors. The first must start with the heading in the session's language and name the full
    // path and the reason.
    EXPECT_FALSE(LoadReport(a, c.name, {}, found, 0));
    EXPECT_FALSE(LoadReportBiDi(b, c.name, true));
    EXPECT_FALSE(LoadReportForPrinter(p, c.name, -1));
    EXPECT_FALSE(a.hasVariable("FirmName"));
    EXPECT_FALSE(b.hasVariable("FirmName"));
    ASSERT_EQ(s.errors().size(), 3u);
    const std::string text = s.errors()[0];
    EXPECT_EQ(text.rfind(c.rtl ? "لم يمكن تحميل ملف التقرير.\r\n" : "Can't load report file.\r\n", 0), 0u)
        << text;
    EXPECT_NE(text.find(root + "/Reports/" + c.name + ".fr3"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
  // The failing file is also written to the program log.
  EXPECT_NE(Log().find("Broken.fr3"), std::string::npos);
}

TEST_F(ReportFolder, WhatPrintingSkipsGoesToTheProgramLog) {
  // The picture names a file that does not exist.
  Put("Pic.fr3", "<report><page><reportTitle height=\"40\"><picture name=\"Logo\" left=\"0\" "
                 "top=\"0\" width=\"40\" height=\"40\" file=\"nothere.png\"/></reportTitle>"
                 "</page></report>");
  Session(false);
  report::Report r;
  bool found = true;
  ASSERT_TRUE(LoadReport(r, "Pic", {}, found, 1));
  // Preparing still gives one page, and the missing file goes to the log.
  r.prepare();
  EXPECT_EQ(r.pageCount(), 1);
  EXPECT_NE(Log().find("nothere.png"), std::string::npos) << Log();
}

TEST_F(ReportFolder, StandardVariablesHoldTheFirmAndTheLabelledPhone) {
  PutSmall("R.fr3");
  struct Case {
    bool rtl;
    const char* phone;
    const char* fax;
    const char* expected;
  };
  const Case cases[] = {
      {false, "011 234 5678", "", "Phone: 011 234 5678"},
      {false, "", "011 999", "Fax: 011 999"},
      {false, "  ", "011 999", "Fax: 011 999"},
      {false, "1", "2", "Phone: 1  Fax: 2"},
      {true, "1", "2", "هاتف: 1  فاكس: 2"},
      {false, "", "", ""},
  };
  for (const Case& c : cases) {
    auto& s = Session(c.rtl);
    // Quotes and brackets in the firm data must come back unchanged, so the values are set as
    // plain texts.
    s.session.AppSetup.FirmName = "Bob's Gym [Riyadh]";
    s.session.AppSetup.FirmInfo_Address = "King Fahd Rd. 'North'";
    s.session.AppSetup.FirmInfo_Phone = c.phone;
    s.session.AppSetup.FirmInfo_Fax = c.fax;
    report::Report r;
    bool found = true;
    ASSERT_TRUE(LoadReport(r, "R", {}, found, 1));
    // Each standard variable is set under three names: plain, with a leading underscore and with a
    // trailing one. The phone text labels phone and fax and joins them with two blanks; a
    // blank-only phone counts as empty, and the text is empty when both are.
    for (const char* v : {"Phone", "_Phone", "Phone_"}) EXPECT_EQ(Text(r, v), c.expected) << v;
    for (const char* v : {"FirmName", "FirmName_", "_FirmName"})
      EXPECT_EQ(Text(r, v), "Bob's Gym [Riyadh]") << v;
    for (const char* v : {"Address", "_Address", "Address_"})
      EXPECT_EQ(Text(r, v), "King Fahd Rd. 'North'") << v;
    for (const char* v : {"AppName", "_AppName", "AppName_"}) EXPECT_EQ(Text(r, v), "MorvanellWeb");
  }
}

TEST_F(ReportFolder, CallerVariablesAreSetAsTheTextsGiven) {
  PutSmall("R.fr3");
  Session(false);
  report::Report r;
  bool found = true;
  TReportVarLists vars;
  vars.Names = std::vector<std::string>{"_CurDay", "_CustName", "FirmName"};
  vars.Values = std::vector<std::string>{"Monday's list", "O'Neil' + 'x", "Own name"};
  // Caller names and values pair by position and are set after the standard ones, so FirmName
  // takes the caller's value.
  ASSERT_TRUE(LoadReport(r, "R", vars, found, 1));
  EXPECT_EQ(Text(r, "_CurDay"), "Monday's list");
  EXPECT_EQ(Text(r, "_CustName"), "O'Neil' + 'x");
  EXPECT_EQ(Text(r, "FirmName"), "Own name");  // the caller's variables come after the standard ones

  // Names without values set nothing; values without names are set as far as names go and logged.
  report::Report namesOnly, short_;
  TReportVarLists onlyNames;
  onlyNames.Names = std::vector<std::string>{"_X"};
  ASSERT_TRUE(LoadReport(namesOnly, "R", onlyNames, found, 1));
  EXPECT_FALSE(namesOnly.hasVariable("_X"));
  TReportVarLists moreValues;
  moreValues.Names = std::vector<std::string>{"_A"};
  moreValues.Values = std::vector<std::string>{"a", "b"};
  ASSERT_TRUE(LoadReport(short_, "R", moreValues, found, 1));
  EXPECT_EQ(Text(short_, "_A"), "a");
  EXPECT_NE(Log().find("1 variable value(s) without a name"), std::string::npos);
}

TEST_F(ReportFolder, BiDiLoaderSetsTheRawPhoneAndTwoAddressVariables) {
  PutSmall("R.fr3");
  auto& s = Session(true);
  s.session.AppSetup.FirmInfo_Phone = "011 234";
  s.session.AppSetup.FirmInfo_Fax = "011 999";
  s.session.AppSetup.FirmInfo_Address = "Riyadh";
  s.session.AppSetup.FirmName = "Club";
  s.session.AppSetup.FooterText = "Thank you for your visit";
  report::Report r;
  // This loader sets the phone variables to the bare phone, with no label or fax, and sets Address
  // and _Address but not Address_.
  ASSERT_TRUE(LoadReportBiDi(r, "R", false));
  for (const char* v : {"Phone", "_Phone", "Phone_"}) EXPECT_EQ(Text(r, v), "011 234");
  EXPECT_EQ(Text(r, "Address"), "Riyadh");
  EXPECT_EQ(Text(r, "_Address"), "Riyadh");
  EXPECT_FALSE(r.hasVariable("Address_"));
  EXPECT_FALSE(SetReportStdVars(r));

  SetReportFirmVars(r);
  EXPECT_EQ(Text(r, "_FirmName"), "Club");
  EXPECT_EQ(Text(r, "_FooterText"), "Thank you for your visit");
  EXPECT_EQ(Text(r, "_AppName"), "MorvanellWeb");
}

// A memo at left 10, width 100 in a band 700 px wide.
TEST_F(ReportFolder, MirroringMovesObjectsToTheOtherSideAndTurnsTheirReading) {
  // 700 px at 96 px per inch is 700 * 25.4 / 96, about 185.2 mm, so the page, with no margins,
  // gives a band 700 px wide.
  const double widthMm = 700 * 25.4 / 96;
  Put("M.fr3", "<report><page width=\"" + std::to_string(widthMm) +
                   "\" height=\"100\" marginLeft=\"0\" marginRight=\"0\" marginTop=\"0\" "
                   "marginBottom=\"0\"><pageHeader height=\"20\">"
                   "<text name=\"Memo\" left=\"10\" top=\"0\" width=\"100\" height=\"20\" "
                   "hAlign=\"right\" frame=\"left top\">x</text>"
                   "<line name=\"Line\" left=\"0\" top=\"0\" width=\"50\" height=\"0\"/>"
                   "</pageHeader></page></report>");
  Session(false);
  report::Report mirrored, turned;
  // true mirrors the layout; false keeps the positions and only turns the reading direction.
  ASSERT_TRUE(LoadReportBiDi(mirrored, "M", true));
  ASSERT_TRUE(LoadReportBiDi(turned, "M", false));

  const report::Object& m = mirrored.model().pages[0].bands[0].objects[0];
  EXPECT_NEAR(mirrored.model().pages[0].bandWidth(), 700, 1e-3);
  // Mirrored left = band width - left - width = 700 - 10 - 100 = 590, and the line at 0 with width
  // 50 moves to 700 - 0 - 50 = 650. Right alignment becomes left, the left frame becomes right,
  // top is kept and gapX becomes 4.
  EXPECT_NEAR(m.left, 590, 1e-3);
  EXPECT_TRUE(m.rtlReading);
  EXPECT_EQ(m.hAlign, report::HAlign::Left);
  EXPECT_EQ(m.gapX, 4);
  EXPECT_TRUE(m.frame.right && !m.frame.left && m.frame.top);
  EXPECT_NEAR(mirrored.model().pages[0].bands[0].objects[1].left, 650, 1e-3);

  const report::Object& t = turned.model().pages[0].bands[0].objects[0];
  EXPECT_EQ(t.left, 10);
  EXPECT_TRUE(t.rtlReading);
  EXPECT_EQ(t.hAlign, report::HAlign::Right);

  // An application that reads right to left is never mirrored: its texts read right to left.
  SetAppRightToLeft(true);
  report::Report rtlApp;
  ASSERT_TRUE(LoadReportBiDi(rtlApp, "M", true));
  // Set back before the checks, so later tests see a left-to-right application again.
  SetAppRightToLeft(false);
  EXPECT_EQ(rtlApp.model().pages[0].bands[0].objects[0].left, 10);
  EXPECT_TRUE(rtlApp.model().pages[0].bands[0].objects[0].rtlReading);
}

TEST(Time2Str, InReportsAndOtherFunctionNames) {
  CoreTestSession s(false);
  // The second argument, not the session setting, picks the twelve-hour form: 780 minutes is
  // 13:00, or 01:00 with p.
  s.session.AppSetup.TimeAM_PM = true;
  report::Report r;
  r.loadFromXml(SmallTemplate("t"), "t.fr3");
  RegisterReportFunctions(r);
  EXPECT_EQ(r.calc("Time2Str(780, True)").toText(), "01:00p");
  EXPECT_EQ(r.calc("time2str(780, False)").toText(), "13:00");
  EXPECT_EQ(r.calc("Time2Str(Null, True)").toText(), "");
  // 1500 minutes is 25 hours; the hour is not brought under 24, so 25 - 12 gives 13:00p.
  EXPECT_EQ(r.calc("Time2Str(1500, True)").toText(), "13:00p");
  // A value too large, or a missing second argument, raises report::Error.
  EXPECT_THROW(r.calc("Time2Str(40000, True)"), report::Error);
  EXPECT_THROW(r.calc("Time2Str(60)"), report::Error);

  report::Value result("kept");
  const report::Value args[] = {report::Value(60), report::Value(false)};
  // An unknown function name leaves result untouched; the name matches in any letter case, and 60
  // minutes with false gives 01:00.
  ReportUserFunction("Str2Time", args, result);
  EXPECT_EQ(result.toText(), "kept");
  ReportUserFunction("TIME2STR", args, result);
  EXPECT_EQ(result.toText(), "01:00");
}

// The club's payments list (Arabic and English, a group per service with its sums, a picture and
// times by Time2Str) printed right to left as designed and mirrored.
TEST_F(ReportFolder, PaymentsListPrintsInBothDirections) {
  CopyFixture("Pay_List.fr3");
  CopyFixture("logo.png");
  auto& s = Session(true);
  s.session.AppSetup.FirmName = "نادي مورفانيل Morvanell Club";
  s.session.AppSetup.FirmInfo_Phone = "0112345678";
  s.session.AppSetup.TimeAM_PM = true;

  // Amounts are raw money units of a ten-thousandth: 15000000 + 12505000 is 1,500.00 + 1,250.50 =
  // 2,750.50 for the first service, then 3,000.00 for the second and 5,750.50 in all.
  report::MemoryDataSource db({"Svc", "Name_a", "Name_e", "Pay_time", "Amount"});
  db.addRow({"سباحة", "أحمد علي", "Ahmed Ali", 510, report::Value::money(15000000)});
  db.addRow({"سباحة", "محمد سالم", "Mohammed Salem", 780, report::Value::money(12505000)});
  db.addRow({"تنس", "ماجد سعد", "Majed Saad", 1230, report::Value::money(30000000)});

  // The same data is printed from the template as designed and then mirrored; both must give the
  // same sums and times.
  for (bool mirror : {false, true}) {
    report::Report r;
    bool found = true;
    if (mirror)
      ASSERT_TRUE(LoadReportBiDi(r, "Pay_List", true));
    else
      ASSERT_TRUE(LoadReport(r, "Pay_List", {}, found, 0));
    r.addDataSource("db", db);
    r.prepare();
    EXPECT_TRUE(r.warnings().empty()) << r.warnings().front();

    const auto placed = r.placedObjects();
    std::vector<std::string> sums, times;
    for (const auto& o : placed) {
      if (o.object == "GSum" || o.object == "Grand") sums.push_back(o.text);
      if (o.object == "Time") times.push_back(o.text);
    }
    EXPECT_EQ(sums, (std::vector<std::string>{"2,750.50", "3,000.00", "5,750.50"}));
    // 510, 780 and 1230 minutes print in twelve-hour form with the Arabic AM or PM mark, because
    // TimeAM_PM is on in this right-to-left session.
    EXPECT_EQ(times, (std::vector<std::string>{"08:30ص", "01:00م", "08:30م"}));
    const auto* nameA = Placed(placed, "NameA");
    const auto* logo = Placed(placed, "Logo");
    ASSERT_TRUE(nameA && logo);
    EXPECT_FALSE(logo->empty);
    // As designed the Arabic names stand at the right; mirrored, at the left.
    const double margin = 10 * report::kPxPerMm;
    const double bandWidth = std::as_const(r).model().pages[0].bandWidth();
    // As designed, NameA stands 418 px inside the left margin; mirrored, the expected offset is
    // the band width less 418 and less 300.
    EXPECT_NEAR(nameA->left - margin, mirror ? bandWidth - 418 - 300 : 418, 0.01);

    char pattern[] = "/tmp/core-pdf.XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string pdf = dir + "/pay.pdf";
    auto exported = r.exportPdf(pdf);
    ASSERT_TRUE(exported) << exported.error;
    std::string text;
    // pdftotext with -layout turns the PDF into text read through a pipe; if it cannot be run, the
    // text stays empty and the word checks fail.
    if (std::FILE* p = ::popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
      ::pclose(p);
    }
    fs::remove_all(dir);
    // Words of both scripts, the phone, the grand total and AppName must appear in the exported
    // text in each direction.
    for (const char* word : {"مورفانيل", "Morvanell", "Mohammed Salem", "محمد", "0112345678",
                             "5,750.50", "MorvanellWeb", "المدفوعات", "Grand total"})
      EXPECT_NE(text.find(word), std::string::npos) << word << " mirror " << mirror << "\n" << text;
  }
}
