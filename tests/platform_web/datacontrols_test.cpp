// Data-aware controls, data buttons and the data grid on a dataset of each engine, driven as the
// browser drives them.
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/web/ControlActions.h"
#include "platform/web/DataControls.h"
#include "platform/web/Grid.h"
#include "platform/web/TestDriver.h"
#include "tests/support/DbEngines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace act = web::actions;
using data::DatasetState;
using data::Value;

namespace {

// A members screen: a grid over `db`, edits beside it and the data buttons of `db`.
class MembersForm : public web::Form {
public:
  static inline data::Connection* connection = nullptr;

  explicit MembersForm(web::Session& s) : Form(s, "MembersForm") {
    db = std::make_unique<data::Dataset>("db");
    db->setConnection(connection);
    db->setCommandText("Select Member_id, Name, Active, Nat_id From Members Order By Member_id");
    nats = std::make_unique<data::Dataset>("Nats");
    nats->setConnection(connection);
    nats->setCommandText("Select Nat_id, Name_e From Nats Order By Nat_id");

    grid = new web::DBGrid(this, "G");
    grid->setAlign(web::Align::Client);
    name = new web::DBEdit(this, "xName");
    name->setDataField("Name");
    active = new web::DBCheckBox(this, "xActive");
    active->setDataField("Active");
    nat = new web::DBLookupComboBox(this, "xNat_id");
    nat->setDataField("Nat_id");
    nat->setKeyField("Nat_id");
    nat->setListField("Name_e");
    label = new web::DBText(this, "lName");
    label->setDataField("Name");
    for (const char* b : {"btn_Add_db", "btn_Edit_db", "btn_Save_db", "btn_Cancel_db", "btn_Del_db", "btn_Save_dbX"})
      new web::Button(this, b);
    find<web::Button>("btn_Del_db")->onClick([this] { db->deleteRecord(); });
    buttons = new web::DataButtons(*this);
  }

  // Binds everything to the datasets and opens them (what a screen's creation does).
  void Open() {
    nats->open();
    nat->setListDataSet(nats.get());
    db->open();
    for (web::Control* c : std::initializer_list<web::Control*>{grid, name, active, nat, label}) {
      if (auto* g = dynamic_cast<web::DBGrid*>(c)) g->setDataSet(db.get());
    }
    name->setDataSet(db.get());
    active->setDataSet(db.get());
    nat->setDataSet(db.get());
    label->setDataSet(db.get());
    buttons->setDataSet(*db);
  }

  web::Button& button(const char* n) { return *find<web::Button>(n); }

  std::unique_ptr<data::Dataset> db, nats;
  web::DBGrid* grid;
  web::DBEdit* name;
  web::DBCheckBox* active;
  web::DBLookupComboBox* nat;
  web::DBText* label;
  web::DataButtons* buttons;
};

class DataControls : public testdb::DbEngineTest {
protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    db().execute("CREATE TABLE Nats (Nat_id INTEGER NOT NULL PRIMARY KEY, Name_e VARCHAR(30))");
    db().execute("CREATE TABLE Members (Member_id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(30), "
                 "Active SMALLINT, Nat_id INTEGER)");
    db().execute("INSERT INTO Nats VALUES (1, 'Saudi'), (2, 'Egyptian'), (3, 'Omani')");
    db().execute("INSERT INTO Members VALUES (1, 'Adam', 1, 2), (2, 'Basma', 0, 1), (3, 'Carl', 1, NULL)");
    MembersForm::connection = &db();
    ui = std::make_unique<web::TestDriver>();
    ui->run([&] {
      form = ui->session().form<MembersForm>();
      form->Open();
      form->show();
    });
  }
  void TearDown() override {
    ui.reset();
    DbEngineTest::TearDown();
  }
  Value stored(const std::string& sql) { return db().query(sql).rows.at(0).at(0); }
  // The grid's properties in the last answer (empty when it did not change).
  nlohmann::json gridChange() {
    auto answer = nlohmann::json::parse(ui->lastAnswer());
    for (auto& c : answer["changes"])
      if (c.value("id", 0) == form->grid->id()) return c;
    return {};
  }

  std::unique_ptr<web::TestDriver> ui;
  MembersForm* form = nullptr;
};

TEST_P(DataControls, ControlsFollowTheCurrentRecordAndWriteWhatIsTyped) {
  auto& f = *form;
  EXPECT_EQ(f.name->text(), "Adam");
  EXPECT_EQ(f.label->caption(), "Adam");
  EXPECT_TRUE(f.active->checked());
  EXPECT_EQ(f.nat->text(), "Egyptian");
  EXPECT_EQ(f.name->maxLength(), 30);

  act::clickRow(*ui, *f.grid, 1);
  EXPECT_EQ(f.db->recNo(), 2);
  EXPECT_EQ(f.name->text(), "Basma");
  EXPECT_FALSE(f.active->checked());
  EXPECT_EQ(f.nat->text(), "Saudi");

  // Typing puts the browsing dataset into edit and writes the field; Save posts it.
  ui->type(*f.name, "Basma Ali");
  EXPECT_EQ(f.db->state(), DatasetState::Edit);
  EXPECT_EQ(f.db->fieldByName("Name").asString(), "Basma Ali");
  EXPECT_EQ(f.label->caption(), "Basma Ali");
  ui->check(*f.active, true);
  ui->enter(*f.nat, int64_t{2});
  EXPECT_EQ(f.db->fieldByName("Nat_id").asInteger(), 3);
  EXPECT_EQ(f.grid->cellTexts(1, 1), (std::vector<std::vector<std::string>>{{"2", "Basma Ali", "1", "3"}}));
  ui->click(f.button("btn_Save_db"));
  EXPECT_EQ(f.db->state(), DatasetState::Browse);
  EXPECT_EQ(stored("Select Name From Members Where Member_id = 2").asString(), "Basma Ali");
  EXPECT_EQ(stored("Select Active From Members Where Member_id = 2").asInteger(), 1);
  EXPECT_EQ(stored("Select Nat_id From Members Where Member_id = 2").asInteger(), 3);

  // A null key shows no choice; the record moved by code moves the grid and the edits.
  f.db->last();
  ui->run([] {});
  EXPECT_EQ(f.nat->itemIndex(), -1);
  EXPECT_EQ(gridChange().value("cur", -9), 2);
  EXPECT_EQ(f.name->text(), "Carl");
}

TEST_P(DataControls, ARefusedValueIsStoredNowhereAndStaysToBeMended) {
  auto& f = *form;
  f.db->fieldByName("Name").onValidate = [](data::Field& fld) {
    if (fld.asString().size() < 3) throw data::DatasetError("A name has three letters at least");
  };
  ui->type(*f.name, "Al");
  EXPECT_EQ(ui->lastMessage(), "A name has three letters at least");
  EXPECT_EQ(f.db->fieldByName("Name").asString(), "Adam");
  EXPECT_EQ(f.name->text(), "Al");  // kept as typed, to be mended
  // Under the message box nothing else can be done.
  EXPECT_THROW(ui->click(f.button("btn_Save_db")), std::logic_error);
  ui->answer(web::ModalResult::Ok);
  ui->click(f.button("btn_Cancel_db"));
  EXPECT_EQ(f.name->text(), "Adam");
  EXPECT_EQ(stored("Select Name From Members Where Member_id = 1").asString(), "Adam");
}

TEST_P(DataControls, DataButtonsFollowTheDatasetState) {
  auto& f = *form;
  auto enabled = [&] {
    std::string out;
    for (const char* b : {"btn_Add_db", "btn_Edit_db", "btn_Save_db", "btn_Cancel_db", "btn_Del_db", "btn_Save_dbX"})
      out += f.button(b).enabled() ? '1' : '0';
    return out;
  };
  EXPECT_EQ(enabled(), "110010");  // browsing with rows; no dataset "dbX"
  ui->click(f.button("btn_Edit_db"));
  EXPECT_EQ(f.db->state(), DatasetState::Edit);
  EXPECT_EQ(enabled(), "001100");
  ui->click(f.button("btn_Cancel_db"));
  ui->click(f.button("btn_Add_db"));
  EXPECT_EQ(f.db->state(), DatasetState::Insert);
  EXPECT_EQ(enabled(), "001100");
  ui->click(f.button("btn_Cancel_db"));
  // The screen's own Del handler stays; deleting every row disables Del.
  for (int i = 0; i < 3; ++i) ui->click(f.button("btn_Del_db"));
  EXPECT_EQ(f.db->recordCount(), 0);
  EXPECT_EQ(enabled(), "110000");
  // A dataset that goes away leaves its buttons disabled, and a closed one too.
  f.db->close();
  EXPECT_EQ(enabled(), "000000");
  ui->run([&] { f.db.reset(); });
  EXPECT_EQ(enabled(), "000000");
  EXPECT_EQ(f.grid->displayCount(), 0);
  EXPECT_EQ(f.name->text(), "");

  std::string action, dataset;
  EXPECT_TRUE(web::DataButtons::parseName("BTN_save_db_2", action, dataset));
  EXPECT_EQ(action + "|" + dataset, "Save|db_2");
  for (const char* no : {"btn_Close", "btn_Print_db", "btnSave_db", "btn_Save_"})
    EXPECT_FALSE(web::DataButtons::parseName(no, action, dataset)) << no;
}

TEST_P(DataControls, GridEditsCellsAndKeepsInStepWithTheDataset) {
  auto& g = *form->grid;
  auto& ds = *form->db;
  ASSERT_EQ(g.columnCount(), 4);
  EXPECT_EQ(g.cellTexts(0, 3), (std::vector<std::vector<std::string>>{
                                    {"1", "Adam", "1", "2"}, {"2", "Basma", "0", "1"}, {"3", "Carl", "1", ""}}));
  // Typing into a cell of another row moves there first; the row shows the typed value at once.
  act::editCell(*ui, g, 2, 1, "Carla");
  EXPECT_EQ(ds.recNo(), 3);
  EXPECT_EQ(ds.state(), DatasetState::Edit);
  EXPECT_EQ(g.cellTexts(2, 1)[0][1], "Carla");
  EXPECT_EQ(form->name->text(), "Carla");
  // Moving to another row posts the edit, as the dataset does.
  act::clickRow(*ui, g, 0);
  EXPECT_EQ(stored("Select Name From Members Where Member_id = 3").asString(), "Carla");
  EXPECT_EQ(ds.recNo(), 1);

  // A value the field refuses: the message, the cell as it was, nothing stored.
  act::editCell(*ui, g, 0, 0, "x1");
  EXPECT_NE(ui->lastMessage().find("x1"), std::string::npos);
  ui->answer(web::ModalResult::Ok);
  EXPECT_EQ(g.cellTexts(0, 1)[0][0], "1");

  // Inserting shows the new row in place; cancelling takes it away again.
  act::clickRow(*ui, g, 1);
  ui->click(form->button("btn_Add_db"));
  EXPECT_EQ(g.displayCount(), 4);
  EXPECT_EQ(g.currentDisplayRow(), 1);
  EXPECT_EQ(gridChange().value("ins", -1), 1);
  act::editCell(*ui, g, 1, 0, "7");
  act::editCell(*ui, g, 1, 1, "Dana");
  EXPECT_EQ(g.cellTexts(0, 4), (std::vector<std::vector<std::string>>{
                                    {"1", "Adam", "1", "2"}, {"7", "Dana", "", ""}, {"2", "Basma", "0", "1"}, {"3", "Carla", "1", ""}}));
  act::tickCell(*ui, g, 1, 2, true);  // a text column takes no tick
  EXPECT_EQ(g.cellTexts(1, 1)[0][2], "");
  g.column(2).style = web::CellStyle::CheckBox;  // the flag column drawn as check boxes
  g.columnsChanged();
  act::tickCell(*ui, g, 1, 2, true);
  EXPECT_EQ(g.cellTexts(1, 1)[0][2], "1");
  ui->click(form->button("btn_Save_db"));
  EXPECT_EQ(stored("Select Name From Members Where Member_id = 7").asString(), "Dana");
  EXPECT_EQ(stored("Select Active From Members Where Member_id = 7").asInteger(), 1);
  ui->click(form->button("btn_Add_db"));
  ui->click(form->button("btn_Cancel_db"));
  EXPECT_EQ(g.displayCount(), 4);

  // A read-only grid takes no typing.
  g.setReadOnly(true);
  act::editCell(*ui, g, 0, 1, "Changed");
  EXPECT_EQ(ds.state(), DatasetState::Browse);
  EXPECT_EQ(g.cellTexts(0, 1)[0][1], "Adam");
}

TEST_P(DataControls, GridKeysDoubleClicksSelectionAndLookupColumns) {
  auto& g = *form->grid;
  auto& ds = *form->db;
  std::vector<std::string> seen;
  g.onKeyDown([&](const web::GridKey& k) {
    seen.push_back(k.key + "/" + std::to_string(k.shift) + "/" + std::to_string(k.column) + "/" + ds["Name"].asString());
  });
  g.onDblClick([&] { seen.push_back("dbl " + ds["Name"].asString()); });
  act::clickRow(*ui, g, 1, 2);
  act::pressKey(*ui, g, "Space");
  act::pressKey(*ui, g, "Enter", web::ShiftDown);
  act::dblClickRow(*ui, g, 2, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Space/0/2/Basma", "Enter/1/2/Basma", "dbl Carl"}));
  EXPECT_EQ(g.selectedColumn(), 0);

  // Several rows selected with Ctrl: the screen reads them as bookmarks in row order.
  g.setMultiSelect(true);
  act::selectRows(*ui, g, {2, 0}, 2);
  auto rows = g.selectedRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(ds.indexOfBookmark(rows[0]), 0);
  EXPECT_EQ(ds.indexOfBookmark(rows[1]), 2);
  EXPECT_THROW(act::selectRows(*ui, g, {9}, 0), std::logic_error);  // no such row

  // A lookup column edits its key field through the list's rows.
  ds.close();
  auto& natName = ds.addLookupField("NatName", data::FieldType::String, 30, "Nat_id", *form->nats, "Nat_id", "Name_e");
  (void)natName;
  ds.open();
  g.addColumn("Name", web::Text("Name", "الاسم"), 120);
  g.addColumn("NatName", web::Text("Nationality", "الجنسية"), 140);
  EXPECT_EQ(g.cellTexts(0, 2), (std::vector<std::vector<std::string>>{{"Adam", "Egyptian"}, {"Basma", "Saudi"}}));
  act::chooseCell(*ui, g, 0, 1, 2);
  EXPECT_EQ(ds["Nat_id"].asInteger(), 3);
  EXPECT_EQ(g.cellTexts(0, 1)[0][1], "Omani");
}

TEST_P(DataControls, AGridSendsRowsAPageAtATime) {
  db().execute("DELETE FROM Members");
  db().execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
               "INSERT INTO Members SELECT i, 'Member ' || i, i % 2, 1 + i % 3 FROM n");
  auto& g = *form->grid;
  ui->run([&] { form->db->refresh(); });
  auto j = gridChange();
  ASSERT_FALSE(j.is_null());
  EXPECT_EQ(j["rc"], 5000);
  EXPECT_EQ(j["rows"]["r"].size(), static_cast<size_t>(web::DBGrid::kPageSize));  // not 5,000
  auto page = act::fetchRows(*ui, g, 4950, 100);
  ASSERT_EQ(page.size(), 50u);
  EXPECT_EQ(page[0], (std::vector<std::string>{"4951", "Member 4951", "1", "2"}));
  // The browser moves far down: the dataset follows, and only that row goes back.
  act::clickRow(*ui, g, 3999);
  EXPECT_EQ(form->db->recNo(), 4000);
  EXPECT_EQ(form->name->text(), "Member 4000");
  EXPECT_LT(ui->lastAnswer().size(), 2000u);
  // Rows of an older version are not sent: the browser reads its rows again with the new one.
  int old = g.rowsVersion();
  ui->run([&] { form->db->refresh(); });
  EXPECT_GT(g.rowsVersion(), old);
}

MORVANELL_ON_BOTH_ENGINES(DataControls);

}  // namespace
