// Showing a prepared report: the PDF in the session's cache folder and the viewer window on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/DataFrTools.h"
#include "core/FormUrlView.h"
#include "platform/web/TestDriver.h"
#include "tests/core/CoreTestSession.h"

namespace fs = std::filesystem;

namespace {

class MainForm : public web::Form {
public:
  // The viewer is sized to fit these 900 × 500 bounds.
  explicit MainForm(web::Session& s) : Form(s, "MainForm") { setBounds(0, 0, 900, 500); }
};

web::Application& App() {
  // Built once per process. The registration below runs once as well, and it calls
  // RegisterDataFrTools twice, so every test runs with that repeated registration in place.
  static web::Application app = [] {
    web::Application a;
    a.setMainForm<MainForm>();
    return a;
  }();
  static bool registered = (RegisterDataFrTools(app), RegisterDataFrTools(app), true);
  (void)registered;
  return app;
}

const char* kTemplate = R"(<report title="Receipt"><page>
  <reportTitle height="30"><text name="T" left="0" top="0" width="700" height="30" rtlReading="true">سند قبض Receipt [FirmName]</text></reportTitle>
</page></report>)";

class ReportViewer : public ::testing::Test {
protected:
  // cacheRoot is declared before driver, so it already exists when the driver's initializer calls
  // options() to assign it. The session fields are set in the body, after all members are built.
  // User_id 1 counts as someone logged in.
  ReportViewer() : driver(App(), options()) {
    core.session.UserInfo.User_id = 1;
    core.session.AppSetup.FirmName = "Morvanell";
  }
  ~ReportViewer() override { fs::remove_all(cacheRoot); }

  web::SessionOptions options() {
    // mkdtemp rewrites the XXXXXX part of the array in place and creates that folder, which is why
    // the pattern is a writable local array.
    char pattern[] = "/tmp/core-cache.XXXXXX";
    cacheRoot = ::mkdtemp(pattern);
    web::SessionOptions o;
    o.cacheRoot = cacheRoot;
    return o;
  }

  // A prepared one-page report.
  void Prepare(report::Report& r) {
    r.loadFromXml(kTemplate, "Receipt.fr3");
    r.setValue("FirmName", report::Value("Morvanell"));
    r.prepare();
  }

  // Returns the shown forms that are viewers, in the order they were shown.
  std::vector<TFormUrlView*> Viewers() {
    std::vector<TFormUrlView*> out;
    for (web::Form* f : driver.session().shownForms())
      if (auto* v = dynamic_cast<TFormUrlView*>(f)) out.push_back(v);
    return out;
  }

  std::string cacheRoot;
  CoreTestSession core;
  web::TestDriver driver;
};

// Returns at most n bytes from the start of the file. gcount trims the result when the file is
// shorter, or empty when it cannot be opened.
std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

}  // namespace

// Each of three MyFrxShow calls on one prepared report writes a differently named R-….pdf into the
// session's cache folder. Each also opens its own viewer, whose frame points at that file's cache
// URL. The last answer sent carries the newest URL, and no message box appears.
TEST_F(ReportViewer, EachReportGetsItsOwnPdfAndViewer) {
  report::Report r;
  Prepare(r);
  std::vector<std::string> files;
  driver.run([&] {
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(DataFrTools().MyFrxShow(r));
      files.push_back(DataFrTools().LastFileName());
    }
  });
  ASSERT_EQ(files.size(), 3u);
  EXPECT_NE(files[0], files[1]);
  EXPECT_NE(files[1], files[2]);
  auto viewers = Viewers();
  ASSERT_EQ(viewers.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(files[i].starts_with("R-") && files[i].ends_with(".pdf")) << files[i];
    const std::string path = driver.session().cacheFolder() + "/" + files[i];
    EXPECT_EQ(Head(path, 5), "%PDF-");
    EXPECT_EQ(viewers[i]->URLFrame->url(), driver.session().cacheUrl(files[i]));
  }
  EXPECT_NE(driver.lastAnswer().find(driver.session().cacheUrl(files[2])), std::string::npos);
  EXPECT_TRUE(driver.messages().empty());

  // The frame shows documents of this server only.
  viewers[0]->URLFrame->setUrl("https://elsewhere.example/r.pdf");
  EXPECT_EQ(viewers[0]->URLFrame->url(), "");
  viewers[0]->URLFrame->setUrl("//elsewhere.example/r.pdf");
  EXPECT_EQ(viewers[0]->URLFrame->url(), "");
}

// A report that is loaded but not prepared makes MyFrxShow return false and open no viewer. It
// shows one error made of a header line, CRLF, and the writer's reason.
TEST_F(ReportViewer, AReportThatCannotBeWrittenIsReportedAndNoViewerOpens) {
  report::Report notPrepared;
  notPrepared.loadFromXml(kTemplate, "Receipt.fr3");
  bool shown = true;
  driver.run([&] { shown = DataFrTools().MyFrxShow(notPrepared); });
  EXPECT_FALSE(shown);
  EXPECT_TRUE(Viewers().empty());
  ASSERT_EQ(core.errors().size(), 1u);
  EXPECT_NE(core.errors()[0].find("Can't create the report's PDF file.\r\n"), std::string::npos);
  EXPECT_NE(core.errors()[0].find("not prepared"), std::string::npos) << core.errors()[0];
}

TEST_F(ReportViewer, ViewerClosesByButtonAndEscAndFitsTheMainForm) {
  report::Report r;
  Prepare(r);
  driver.run([&] { DataFrTools().MyFrxShow(r); });
  auto viewers = Viewers();
  ASSERT_EQ(viewers.size(), 1u);
  TFormUrlView* v = viewers[0];
  EXPECT_EQ(v->caption(), "Report");
  // The height is clipped to the main form's 500, and the viewer takes the main form's top and
  // width. Both the close button and the Escape key close it.
  EXPECT_EQ(v->height(), 500);  // the main form is lower than the viewer's 558
  EXPECT_EQ(v->top(), 0);
  EXPECT_EQ(v->width(), 900);
  EXPECT_EQ(v->btnClose->hint(), "Exit [ESC]");
  driver.click(*v->btnClose);
  EXPECT_TRUE(Viewers().empty());

  driver.run([&] { DataFrTools().MyFrxShow(r); });
  ASSERT_EQ(Viewers().size(), 1u);
  driver.press(*Viewers()[0], web::Key::Escape);
  EXPECT_TRUE(Viewers().empty());
}

// With User_id 0, MyFrxShow returns false and opens no viewer.
TEST_F(ReportViewer, NobodyLoggedInGetsNoViewer) {
  core.session.UserInfo.User_id = 0;
  report::Report r;
  Prepare(r);
  bool shown = true;
  driver.run([&] { shown = DataFrTools().MyFrxShow(r); });
  EXPECT_FALSE(shown);
  EXPECT_TRUE(Viewers().empty());
}

// DataFrTools() throws logic_error outside any web session. It also throws inside a session of an
// application that never ran RegisterDataFrTools.
TEST(ReportViewerModule, DataFrToolsNeedsASessionThatHasIt) {
  EXPECT_THROW(DataFrTools(), std::logic_error);
  web::Application bare;
  web::TestDriver driver(bare);
  driver.run([] { EXPECT_THROW(DataFrTools(), std::logic_error); });
}
