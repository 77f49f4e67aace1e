// Page controls, trees, menus, pickers, string grids and uploads through the test driver, and the
// upload and control events over HTTP.
#include "platform/web/ControlActions.h"
#include "platform/web/Server.h"
#include "platform/web/TestDriver.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace act = web::actions;
namespace fs = std::filesystem;

namespace {

class ArabicModule : public web::SessionModule {
public:
  explicit ArabicModule(web::Session& s) : SessionModule(s) {}
  bool rightToLeft() const override { return true; }
};

// Payload attached to tree nodes and read back with `dataAs`.
struct UserNode {
  int id = 0;
  int parent = 0;
};

class ToolsForm : public web::Form {
public:
  // Every caption is given in English and Arabic, and the session's language picks which one is
  // shown.
  explicit ToolsForm(web::Session& s) : Form(s, "ToolsForm") {
    setCaption("Tools", "أدوات");
    menu = new web::MainMenu(this, "MainMenu1");
    file = menu->add("mnuFile", web::Text("File", "ملف"));
    reports = file->add("mnuReports", web::Text("Reports", "التقارير"));
    daily = reports->add("mnuDaily", web::Text("Daily", "يومي"), [this] { log.push_back("daily"); });
    // A "-" caption makes a separator with no action.
    file->add("mnuSep", web::Text("-"));
    quit = file->add("mnuQuit", web::Text("Quit", "خروج"), [this] { log.push_back("quit"); });
    pages = new web::PageControl(this, "PC");
    pages->setAlign(web::Align::Client);
    p1 = new web::TabSheet(pages, "Page_1");
    p1->setCaption("Personal", "شخصي");
    p2 = new web::TabSheet(pages, "Page_2");
    p2->setCaption("Membership", "العضوية");
    p3 = new web::TabSheet(pages, "Page_3");
    // A hidden tab still counts in `pageCount`, but the user cannot select it.
    p3->setTabVisible(false);
    // Fires only for user actions: the log holds "page 1" from `selectTab`, while `setActivePage`
    // from code adds nothing.
    pages->onChange([this] { log.push_back("page " + std::to_string(pages->activePageIndex())); });
    tree = new web::TreeView(p1, "Tree");
    // Reads `selected()` without a check, relying on a node being selected whenever the selection
    // changes.
    tree->onChange([this] { log.push_back("node " + tree->selected()->text()); });
    tree->onDblClick([this] { log.push_back("open " + tree->selected()->text()); });
    popup = new web::PopupMenu(this, "Pop");
    popup->add("mnuCopy", web::Text("Copy", "نسخ"), [this] { log.push_back("copy"); });
    // Attaching makes the popup menu open on the tree.
    popup->attach(tree);
    date = new web::DateTimePicker(p2, "xDate");
    // With this format, 5 March 2024 reads "05-03-2024".
    date->setDateFormat("dd-mm-yyyy");
    date->onChange([this] { log.push_back("date " + date->text()); });
    time = new web::DateTimePicker(p2, "xTime");
    time->setKind(web::PickerKind::Time);
    grid = new web::StringGrid(p2, "SG");
    upload = new web::FileUpload(this, "Upload");
    upload->onCompleted([this](const web::UploadedFile& f) {
      log.push_back("stored " + f.originalName);
      stored.push_back(f);
      if (failNext) throw std::runtime_error("the photo cannot be read");
    });
  }
  web::MainMenu* menu;
  web::MenuItem *file, *reports, *daily, *quit;
  web::PageControl* pages;
  web::TabSheet *p1, *p2, *p3;
  web::TreeView* tree;
  web::PopupMenu* popup;
  web::DateTimePicker *date, *time;
  web::StringGrid* grid;
  web::FileUpload* upload;
  std::vector<std::string> log;
  std::vector<web::UploadedFile> stored;
  bool failNext = false;
};

class MoreControls : public ::testing::Test {
protected:
  web::TestDriver ui;
  // Shows the form on first use, inside `run`, so later tests find it showing.
  ToolsForm& form() {
    auto& f = ui.form<ToolsForm>();
    if (!f.showing()) ui.run([&] { f.show(); });
    return f;
  }
};

TEST_F(MoreControls, PagesMenusAndTrees) {
  auto& f = form();
  // The first page is active until something selects another.
  EXPECT_EQ(f.pages->activePage(), f.p1);
  EXPECT_EQ(f.pages->pageCount(), 3);
  act::selectTab(ui, *f.pages, 1);
  EXPECT_EQ(f.pages->activePage(), f.p2);
  act::selectTab(ui, *f.pages, 2);  // its tab is hidden: the user cannot choose it
  EXPECT_EQ(f.pages->activePage(), f.p2);
  // Index 3 lies past the three pages, so the driver throws instead of sending the event.
  EXPECT_THROW(act::selectTab(ui, *f.pages, 3), std::logic_error);
  // Done from code, so it is not logged.
  ui.run([&] { f.pages->setActivePage(f.p1); });

  act::clickMenu(ui, *f.daily);
  f.reports->setEnabled(false);  // a disabled parent keeps its items from running
  act::clickMenu(ui, *f.daily);
  act::clickMenu(ui, *f.quit);
  // Components are found by name regardless of case: "MNUQUIT" finds mnuQuit.
  EXPECT_EQ(f.quit->name(), f.findComponent("MNUQUIT")->name());

  ui.run([&] {
    // Between `beginUpdate` and `endUpdate` the additions go out as one change.
    f.tree->beginUpdate();
    auto* g = f.tree->add(nullptr, "1:Admins");
    g->data = UserNode{1, 0};
    auto* u = f.tree->add(g, "5:Salma");
    u->data = UserNode{5, 1};
    f.tree->add(nullptr, "2:Desk");
    f.tree->endUpdate();
  });
  // `nodes()` lists depth first: Admins, then its child Salma at level 1, then Desk.
  auto nodes = f.tree->nodes();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[1]->text(), "5:Salma");
  EXPECT_EQ(nodes[1]->level(), 1);
  EXPECT_EQ(nodes[1]->dataAs<UserNode>()->parent, 1);
  // A node given no data yields null.
  EXPECT_EQ(nodes[2]->dataAs<int>(), nullptr);
  // Selecting Salma logs "node"; double-clicking Desk first selects it and then logs "open".
  act::selectNode(ui, *f.tree, *nodes[1]);
  act::dblClickNode(ui, *f.tree, *nodes[2]);
  act::clickMenu(ui, *f.popup->items()[0]);
  // "daily" appears once, because the click made while its parent was disabled ran nothing.
  EXPECT_EQ(f.log, (std::vector<std::string>{"page 1", "daily", "quit", "node 5:Salma", "node 2:Desk", "open 2:Desk", "copy"}));
  // Removing the group removes its child too, leaving one node with Desk still selected.
  ui.run([&] { f.tree->remove(nodes[0]); });
  EXPECT_EQ(f.tree->count(), 1);
  EXPECT_EQ(f.tree->selected(), nodes[2]);
}

TEST_F(MoreControls, PickersShowAndReadTheirFormats) {
  auto& f = form();
  // Brings up the page that holds the pickers; this is the "page 1" that starts the log.
  act::selectTab(ui, *f.pages, 1);
  ui.run([&] {
    // Values set from code fire no change event, so neither appears in the log.
    f.date->setDateTime(data::encodeDate(2024, 3, 5));
    f.time->setDateTime(data::encodeTime(13, 5));
  });
  EXPECT_EQ(f.date->text(), "05-03-2024");
  EXPECT_EQ(f.time->text(), "13:05");
  // A single-digit month is accepted and shown padded: "15-3-2024" becomes 15 March, read as
  // "15-03-2024".
  act::typeInto(ui, *f.date, "15-3-2024");
  EXPECT_EQ(f.date->date(), data::encodeDate(2024, 3, 15));
  // A date that does not exist: the message, and the picker keeps its value.
  act::typeInto(ui, *f.date, "31-02-2024");
  EXPECT_EQ(ui.lastMessage(), "'31-02-2024' is not a valid date");
  ui.answer(web::ModalResult::Ok);
  EXPECT_EQ(f.date->text(), "15-03-2024");
  // A picked day is given in year-month-day form, whatever the display format.
  act::pickDay(ui, *f.date, "2024-03-11");
  EXPECT_EQ(f.log, (std::vector<std::string>{"page 1", "date 15-03-2024", "date 11-03-2024"}));

  // An "AM" marker in the format switches to 12-hour display, so 13:05 reads "01:05 PM".
  ui.run([&] { f.time->setTimeFormat("HH:mm AM"); });
  EXPECT_TRUE(f.time->twelveHour());
  EXPECT_EQ(f.time->text(), "01:05 PM");
  // A lower-case "pm" is accepted: "9:30 pm" becomes 21:30.
  act::typeInto(ui, *f.time, "9:30 pm");
  EXPECT_EQ(f.time->time(), data::encodeTime(21, 30));
  act::typeInto(ui, *f.time, "25:00");
  EXPECT_EQ(ui.lastMessage(), "'25:00' is not a valid time");
}

TEST_F(MoreControls, StringGridRowsFromCode) {
  auto& f = form();
  act::selectTab(ui, *f.pages, 1);
  std::vector<std::string> cells;
  ui.run([&] {
    // The column count is set before any cell is written. Row 0 holds the column titles.
    f.grid->setColCount(3);
    for (int c = 0; c < 3; ++c) f.grid->setCell(c, 0, std::vector<std::string>{"#", "Name", "Amount"}[c]);
    // `addRow` appends rows 1 and 2. The two-cell row leaves cell (2, 2) empty.
    f.grid->addRow({"1", "Gym", "150.00"});
    f.grid->addRow({"2", "Pool"});
    // After growing to four columns, earlier rows get the new column and a cell in it can be
    // written.
    f.grid->setColCount(4);  // a column made at run time
    f.grid->setCell(3, 2, "extra");
    // The handler receives column then row.
    f.grid->onSelectCell([&](int c, int r) { cells.push_back(f.grid->cell(c, r)); });
  });
  EXPECT_EQ(f.grid->rowCount(), 3);
  EXPECT_EQ(f.grid->cell(2, 2), "");
  // The driver takes row then column: (1, 1) selects "Gym", and (2, 3) selects cell (3, 2), which
  // is "extra".
  act::clickRow(ui, *f.grid, 1, 1);
  act::clickRow(ui, *f.grid, 2, 3);
  EXPECT_EQ(cells, (std::vector<std::string>{"Gym", "extra"}));
  // Clearing keeps the title row, so one row remains and its titles stay.
  ui.run([&] { f.grid->clearRows(); });
  EXPECT_EQ(f.grid->rowCount(), 1);
  EXPECT_EQ(f.grid->cell(1, 0), "Name");
}

TEST_F(MoreControls, UploadsStoreAcceptedFilesUnderTheirOwnNames) {
  auto& f = form();
  // The process id keeps the folders of concurrent runs apart.
  fs::path folder = fs::temp_directory_path() / ("mw-upload-" + std::to_string(getpid()));
  fs::remove_all(folder);
  ui.run([&] {
    // Files are stored in a Temp subfolder, which must not exist beforehand.
    f.upload->setFolder((folder / "Temp").string());
    f.upload->setMaxSize(1024);
    // Extensions are accepted with or without a dot and in any case. The refusal message lists
    // them as ".jpg, .png".
    f.upload->setExtensions({"JPG", ".png"});
    f.upload->execute();
  });
  // Only the last part of a Windows path is kept as the original name.
  act::uploadFile(ui, *f.upload, "C:\\Users\\desk\\Photo.JPG", "jpeg bytes");
  act::uploadFile(ui, *f.upload, "photo.jpg", "other bytes");
  ASSERT_EQ(f.stored.size(), 2u);
  EXPECT_EQ(f.stored[0].originalName, "Photo.JPG");
  // Two uploads named alike still get different stored names, and stored extensions are lower
  // case.
  EXPECT_NE(f.stored[0].fileName, f.stored[1].fileName);
  EXPECT_EQ(fs::path(f.stored[0].fileName).extension(), ".jpg");
  std::ifstream in(f.stored[0].path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "jpeg bytes");

  // Refused: too large, of another type; nothing is stored.
  act::uploadFile(ui, *f.upload, "big.png", std::string(2000, 'x'));
  // The 2000 bytes exceed the 1024-byte limit, and the message states the limit as 1 KB.
  EXPECT_EQ(ui.lastMessage(), "The file \"big.png\" is too large: the largest file accepted is 1 KB.");
  ui.answer(web::ModalResult::Ok);
  act::uploadFile(ui, *f.upload, "notes.exe", "MZ");
  EXPECT_EQ(ui.lastMessage(), "The file \"notes.exe\" is not of an accepted type (.jpg, .png).");
  ui.answer(web::ModalResult::Ok);
  // A screen that cannot take the file leaves none behind.
  f.failNext = true;
  act::uploadFile(ui, *f.upload, "third.png", "png");
  EXPECT_EQ(ui.lastMessage(), "the photo cannot be read");
  // Only the two accepted files remain: the refused uploads and the one whose handler threw left
  // nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Temp"), {}), 2);
  fs::remove_all(folder);
}

TEST(MoreControlsArabic, PickerAndMenuSpeakArabic) {
  web::Application app;
  // Every session of this application uses the right-to-left module.
  app.setSessionModule<ArabicModule>();
  web::TestDriver ui(app);
  auto& f = ui.form<ToolsForm>();
  ui.run([&] {
    f.show();
    f.pages->setActivePage(f.p2);
    f.time->setTimeFormat("HH:mm AM");
    f.time->setDateTime(data::encodeTime(9, 15));
  });
  // The 12-hour marker and the error message follow the session's language.
  EXPECT_EQ(f.time->text(), "09:15 ص");
  act::typeInto(ui, *f.time, "31:00");
  EXPECT_EQ(ui.lastMessage(), "'31:00' ليس وقت صحيحاً");
  EXPECT_EQ(f.file->caption(), "ملف");
}

// Over HTTP: a file goes to its upload control as multipart form data; a control event that the
// control refuses is a bad request that changes nothing.
TEST(MoreControlsHttp, UploadRouteAndControlEvents) {
  web::Application app;
  app.setMainForm<ToolsForm>();
  web::ServerConfig c;
  // Port 0 lets the system choose a free port, which `port()` then reports.
  c.port = 0;
  c.bindAddress = "127.0.0.1";
  c.application = &app;
  c.cacheDir = (fs::temp_directory_path() / ("mw-more-" + std::to_string(getpid()))).string();
  web::Server server(c);
  server.start();
  httplib::Client http("127.0.0.1", server.port());
  auto boot = http.Post("/api/boot", "{}", "application/json");
  ASSERT_EQ(boot->status, 200);
  // Keeps only "name=value" from the Set-Cookie header, dropping its attributes.
  std::string cookie = boot->get_header_value("Set-Cookie");
  cookie = cookie.substr(0, cookie.find(';'));
  auto j = nlohmann::json::parse(boot->body);
  // Every later request needs both the session cookie and the boot token.
  httplib::Headers h{{"Cookie", cookie}, {"X-Token", j["token"].get<std::string>()}};
  // The lambda takes itself as a parameter so it can recurse. It returns the first id found depth
  // first, or 0 when the name is absent.
  auto idOf = [&](const nlohmann::json& node, const std::string& name, auto& self) -> int {
    if (node.is_object()) {
      if (node.value("n", "") == name) return node["id"];
      for (auto& [k, v] : node.items())
        if (int id = self(v, name, self)) return id;
    } else if (node.is_array()) {
      for (auto& v : node)
        if (int id = self(v, name, self)) return id;
    }
    return 0;
  };
  int upload = idOf(j, "Upload", idOf), pages = idOf(j, "PC", idOf);
  ASSERT_GT(upload, 0);
  ASSERT_GT(pages, 0);

  auto event = [&](const nlohmann::json& e) { return http.Post("/api/event", h, nlohmann::json{{"e", e}}.dump(), "application/json"); };
  // A control event of type "x" names an action and its arguments. Tab 1 exists; tab 7 does not,
  // so it is refused.
  EXPECT_EQ(event({{"t", "x"}, {"id", pages}, {"n", "tab"}, {"a", {{"i", 1}}}})->status, 200);
  EXPECT_EQ(event({{"t", "x"}, {"id", pages}, {"n", "tab"}, {"a", {{"i", 7}}}})->status, 400);
  EXPECT_EQ(event({{"t", "x"}, {"id", pages}, {"n", "nosuch"}})->status, 400);
  // An index of 1.5 is refused because it is not an integer, and a page control refuses key
  // events.
  EXPECT_EQ(event({{"t", "x"}, {"id", pages}, {"n", "tab"}, {"a", {{"i", 1.5}}}})->status, 400);
  EXPECT_EQ(event({{"t", "key"}, {"id", pages}, {"k", "Enter"}, {"s", 9}})->status, 400);

  // No folder was named: the screen's mistake is reported, nothing crashes.
  httplib::MultipartFormDataItems items{{"file", "photo bytes", "photo.jpg", "image/jpeg"}};
  // The handler's error comes back in a 200 answer as a message, not as an HTTP error.
  auto r = http.Post("/api/upload/" + std::to_string(upload), h, items);
  ASSERT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("no folder to store files in"), std::string::npos);
  // The upload route accepts only multipart form data.
  EXPECT_EQ(http.Post("/api/upload/" + std::to_string(upload), h, "{}", "application/json")->status, 400);
  httplib::Headers noToken{{"Cookie", cookie}};
  // Without the token, uploads are refused just like events.
  EXPECT_EQ(http.Post("/api/upload/" + std::to_string(upload), noToken, items)->status, 403);
  server.stop();
  fs::remove_all(c.cacheDir);
}

}  // namespace
