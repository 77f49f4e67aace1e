// A server for the browser tests of the shared dialogs and the data-aware controls: a members
// grid on 100,000 rows with edits and data buttons beside it, a users tree, and buttons that open
// the calendar, the value prompt, the pick list and the about box; the language switch of the
// session module restarts the session in the other language.
// Usage: dialogs_server --start DIR [--port N] [--assets DIR]; prints "LISTENING <port>".
#include "core/AppAbout.h"
#include "core/CoreSession.h"
#include "core/FormCalendar.h"
#include "core/FormSetup.h"
#include "core/GeneralSearch.h"
#include "core/LangMessages.h"
#include "core/SQLBuilders.h"
#include "core/UniFormAskFor.h"
#include "library/T11.h"
#include "library/Tx11DBFields.h"
#include "platform/data/Connection.h"
#include "platform/web/Grid.h"
#include "platform/web/Menus.h"
#include "platform/web/PageControl.h"
#include "platform/web/Server.h"
#include "tests/e2e/ServeUntilSignal.h"
#include "shell/ClubSchema.h"
#include "shell/MainModule.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// Path of the SQLite file. main sets it before the main form is registered, and each form
// constructor builds its connection string from it.
std::string databaseFile;

// The demonstration database: the users table of the club database and 100,000 members.
void MakeDatabase(const std::string& file) {
  // The old file is deleted first so each start of the server begins with exactly the rows below.
  // create = true then lets connect make a new, empty database.
  std::filesystem::remove(file);
  data::ConnectionParams p;
  p.database = file;
  p.create = true;
  auto db = data::connect(p);
  db->execute(ClubSchema::CreateTableSql(*ClubSchema::FindTable("secUsers"), data::Engine::Sqlite));
  // The three rows with Parent_id 0 are the groups, and the other rows point at a group through
  // Parent_id. The Pick a group button lists only the Parent_id = 0 rows.
  db->execute("INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (1, 0, 'Managers'), (2, 0, 'Front desk'), "
              "(3, 0, 'Cashiers'), (10, 1, 'Salma Haddad'), (11, 2, 'Omar Nasser'), (12, 2, 'Huda Karim'), "
              "(13, 3, 'Yusuf Ali')");
  // Each nationality has an English and an Arabic name, and the lookup combo takes its list text
  // from Name_e or Name_a.
  db->execute("CREATE TABLE Nats (Nat_id INTEGER PRIMARY KEY, Name_e VARCHAR(30), Name_a VARCHAR(30))");
  db->execute("INSERT INTO Nats VALUES (1, 'Saudi', 'سعودي'), (2, 'Egyptian', 'مصري'), (3, 'Omani', 'عماني')");
  db->execute("CREATE TABLE Members (Member_id INTEGER PRIMARY KEY, Name VARCHAR(40), Joined INTEGER, "
              "Nat_id INTEGER, Active SMALLINT, Balance NUMERIC(19,4))");
  // A recursive common table expression counts i from 1 to 100,000 and inserts one member for each
  // value in a single statement. For i = 7: Name is 'Member 7', Joined is the base value plus 7,
  // Nat_id is 1 + 7 % 3 = 2, Active is 7 % 2 = 1 and Balance is 7 * 1.25 = 8.75.
  db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
              "INSERT INTO Members SELECT i, 'Member ' || i, 20240101 + (i % 28), 1 + i % 3, i % 2, (i % 500) * 1.25 FROM n");
}

class TDialogsForm : public web::Form {
public:
  // The session's core connection is pointed at the database and opened first, because the members
  // dataset built below is attached to core.Conn.
  explicit TDialogsForm(web::Session& s) : Form(s, "DialogsForm") {
    setCaption("Dialogs", "الحوارات");
    TCoreSession& core = CoreSession();
    core.UserInfo.User_id = 1;
    // The path goes through quoteConnectionValue so the whole path reads as the one value of Data
    // Source.
    core.Conn.ConnectionString = "Engine=SQLite;Data Source=" + data::quoteConnectionValue(databaseFile);
    core.Conn.Open();

    auto* cap = new web::Panel(this, "FormCap");
    cap->setAlign(web::Align::Top);
    cap->setHeight(44);
    cap->setCaption("Members and dialogs", "الأعضاء والحوارات");
    auto* menu = new web::MainMenu(this, "MainMenu1");
    // web::Text takes the English text first and the Arabic second, while LangText, used further
    // down, takes the Arabic first.
    auto* file = menu->add("mnuFile", web::Text("File", "ملف"));
    file->add("mnuAbout", web::Text("About Program", "عن البرنامج"), [this] { AppAbout()->showModal(); });
    auto* tools = new web::Panel(this, "pnlTools");
    tools->setAlign(web::Align::Top);
    tools->setHeight(52);
    int x = 12;
    // Places each tool button right of the last: x grows by the width plus 8. Traced: 12, 140,
    // 258, 396, 534 and 632, leaving x at 730, so the result label starts at 738.
    auto tool = [&](const char* name, web::Text caption, int width) {
      auto* b = new web::Button(tools, name);
      b->setCaption(std::move(caption));
      b->setBounds(x, 10, width, 32);
      x += width + 8;
      return b;
    };
    tool("btnDate", web::Text("Pick a date", "اختيار تاريخ"), 120)->onClick([this] { pickDate(false); });
    tool("btnHijri", web::Text("Hijri date", "تاريخ هجري"), 110)->onClick([this] { pickDate(true); });
    // The callback gets the dialog and how it was closed. Only Ok changes the result label, so a
    // cancelled dialog leaves the last result shown.
    tool("btnAsk", web::Text("Ask for a value", "إدخال قيمة"), 130)->onClick([this] {
      AskForValue([this](TUniFormAskFor& w, web::ModalResult r) {
        if (r == web::ModalResult::Ok) lblResult->setCaption("Value: " + w.F1->text());
      }, {.Caption = LangText("بحث عن عضو", "Find a member"), .Prompt = LangText("رقم العضوية", "Membership no.")});
    });
    // SelectedID and SelectedName come from the columns named by KeyField and NameField.
    tool("btnPick", web::Text("Pick a group", "اختيار مجموعة"), 130)->onClick([this] {
      PickFromList([this](TGeneralSearch& w, web::ModalResult r) {
        if (r == web::ModalResult::Ok) lblResult->setCaption("Group: " + std::to_string(w.SelectedID) + " " + w.SelectedName);
      }, {.SQL = " select User_id ,User_name from secUsers where Parent_id=0 ", .KeyField = "User_id",
          .NameField = "User_name", .KeyTitle = "#", .NameTitle = LangText("اسم المجموعة", " Group Name")});
    });
    tool("btnAbout", web::Text("About", "حول"), 90)->onClick([] { AppAbout()->showModal(); });
    // The English caption is in Arabic script and the Arabic caption is English, so the button
    // names the other language. SaveLanguage gets the opposite of the current RTL flag.
    tool("btnLang", web::Text("عربي", "English"), 90)->onClick([] { UniMainModule()->SaveLanguage(!UniMainModule()->RTL); });
    lblResult = new web::Label(tools, "lblResult");
    lblResult->setBounds(x + 8, 16, 260, 24);

    auto* pages = new web::PageControl(this, "PC");
    pages->setAlign(web::Align::Client);
    auto* members = new web::TabSheet(pages, "Page_1");
    members->setCaption("Members", "الأعضاء");
    auto* groups = new web::TabSheet(pages, "Page_2");
    groups->setCaption("Users and groups", "المستخدمون والمجموعات");

    auto* side = new web::Panel(members, "pnlMember");
    side->setAlign(web::Align::Right);
    side->setWidth(300);
    int y = 12;
    // Puts a label at y with its control 22 below, then moves y down 64. Traced: 12/34, 76/98 and
    // 140/162, so the check box lands at 204 and the data buttons at 248.
    auto field = [&](const char* label, web::Text caption, web::Control* c) {
      auto* l = new web::Label(side, label);
      l->setCaption(std::move(caption));
      l->setBounds(14, y, 270, 20);
      c->setBounds(14, y + 22, 270, 34);
      y += 64;
    };
    // The fields are declared before the dataset opens. Joined is an integer date field, so it
    // shows as a date, and Balance shows two decimals through its display format.
    db = std::make_unique<Tx60ADODataSet>("db", "DialogsForm");
    db->SetConnection(&core.Conn);
    db->addField<data::Field>("Member_id", data::FieldType::Integer).displayLabel = "#";
    db->addField<data::Field>("Name", data::FieldType::String, 40);
    db->addField<Tx11DateField>("Joined");
    db->addField<data::Field>("Nat_id", data::FieldType::Integer);
    db->addField<data::Field>("Active", data::FieldType::SmallInt);
    db->addField<data::Field>("Balance", data::FieldType::Currency).displayFormat = "#,##0.00";
    db->setCommandText("Select Member_id, Name, Joined, Nat_id, Active, Balance From Members Order By Member_id");
    xName = new web::DBEdit(side, "xName");
    field("lblName", web::Text("Member name", "اسم العضو"), xName);
    xJoined = new web::DBEdit(side, "xJoined");
    field("lblJoined", web::Text("Joined", "تاريخ الاشتراك"), xJoined);
    xNat = new web::DBLookupComboBox(side, "xNat_id");
    field("lblNat", web::Text("Nationality", "الجنسية"), xNat);
    xActive = new web::DBCheckBox(side, "xActive");
    xActive->setCaption("Active", "فعال");
    xActive->setBounds(14, y, 270, 28);
    y += 44;
    int bx = 14;
    // The four buttons are only placed here, 68 pixels apart at 14, 82, 150 and 218, with no click
    // handler set in this file.
    for (auto [name, en, ar] : {std::tuple{"btn_Add_db", "Add", "إضافة"}, {"btn_Edit_db", "Edit", "تعديل"},
                               {"btn_Save_db", "Save", "حفظ"}, {"btn_Cancel_db", "Cancel", "إلغاء"}}) {
      auto* b = new web::SpeedButton(side, name);
      b->setCaption(en, ar);
      b->setBounds(bx, y, 64, 32);
      bx += 68;
    }
    // Nat_id gets no grid column and is edited only through the lookup combo. Active is drawn as a
    // check box.
    grid = new web::DBGrid(members, "G");
    grid->setAlign(web::Align::Client);
    grid->setLoadMask(web::Text("Loading data...", "جاري تحميل البيانات..."));
    grid->addColumn("Member_id", web::Text("#", "#"), 80);
    grid->addColumn("Name", web::Text("Member name", "اسم العضو"), 200);
    grid->addColumn("Joined", web::Text("Joined", "الاشتراك"), 110);
    grid->addColumn("Active", web::Text("Active", "فعال"), 70).style = web::CellStyle::CheckBox;
    grid->addColumn("Balance", web::Text("Balance", "الرصيد"), 110);

    tree = new web::TreeView(groups, "TreeUsers");
    tree->setAlign(web::Align::Left);
    tree->setWidth(280);
    // setCell takes the column first, so the three header cells fill row 0. Each added row gives a
    // screen name followed by "1" or "0" for its two columns.
    auto* sg = new web::StringGrid(groups, "SGRights");
    sg->setAlign(web::Align::Client);
    sg->setColCount(3);
    sg->setCell(0, 0, LangText("الشاشة", "Screen"));
    sg->setCell(1, 0, LangText("فتح", "Open"));
    sg->setCell(2, 0, LangText("تعديل", "Edit"));
    sg->setColWidth(0, 220);
    sg->addRow({LangText("العضويات", "Agreements"), "1", "1"});
    sg->addRow({LangText("الصندوق", "Cash box"), "1", "0"});

    // The order is: PrepareForm over the whole form, then opening the dataset, then binding the
    // grid, the data controls and the data buttons to the open dataset.
    buttons = new web::DataButtons(*this);
    PrepareForm(*this);
    db->open();
    grid->setDataSet(db.get());
    xName->setDataSet(db.get());
    xName->setDataField("Name");
    xJoined->setDataSet(db.get());
    xJoined->setDataField("Joined");
    xActive->setDataSet(db.get());
    xActive->setDataField("Active");
    xNat->setDataSet(db.get());
    // The combo is bound to db through Nat_id. Its list is read with this SQL and shown from
    // Name_a or Name_e.
    SetupDBLookupCombo(*this, *xNat, nats,
                       {.SQL = "Select Nat_id, Name_e, Name_a From Nats Order By Nat_id", .DataField = "Nat_id",
                        .KeyField = "Nat_id", .ArabicListField = "Name_a", .EnglishListField = "Name_e"});
    buttons->setDataSet(*db);
    FillUsersTree(*this, *tree);
  }

  void pickDate(bool hijri) {
    PickDate([this](TTUniFormCalendar& w, web::ModalResult r) {
      if (r == web::ModalResult::Ok) lblResult->setCaption("Date: " + DateIntToStr(w.SelDate));
    }, hijri, nullptr);
  }

  // db and nats are owned by the form. The control pointers refer to controls made with new under
  // a parent control, and they are not deleted here.
  std::unique_ptr<Tx60ADODataSet> db, nats;
  web::DBGrid* grid;
  web::DBEdit* xName;
  web::DBEdit* xJoined;
  web::DBLookupComboBox* xNat;
  web::DBCheckBox* xActive;
  web::TreeView* tree;
  web::DataButtons* buttons;
  web::Label* lblResult;
};

}  // namespace

int main(int argc, char** argv) {
  web::ServerConfig config;
  config.port = 0;
  config.bindAddress = "127.0.0.1";
  std::string start = (std::filesystem::temp_directory_path() / "mw-dialogs").string();
  for (int i = 1; i < argc; ++i) {
    // A flag reads the next argument only when one is left. Unknown arguments are skipped, and
    // atoi turns a non-numeric port into 0.
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) config.port = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--assets") && i + 1 < argc) config.assetsDir = argv[++i];
    else if (!std::strcmp(argv[i], "--start") && i + 1 < argc) start = argv[++i];
  }
  std::filesystem::create_directories(start + "/files");
  InitT11Paths(start + "/MorvanellWeb");
  SetSessionPathGlobals(start);
  // The path is set and the database rebuilt before the main form is registered, since the form
  // constructor reads this path.
  databaseFile = start + "/files/dialogs.db";
  MakeDatabase(databaseFile);
  auto& app = web::application();
  app.title = "MorvanellWeb dialogs";
  RegisterMainModule(app);
  app.setMainForm<TDialogsForm>();
  return ServeUntilSignal(config);
}
