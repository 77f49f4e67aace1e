// The form helpers and the pick list on a club database of each engine: combos from SQL, lookup
// combos, the users tree, refresh-and-locate, the pick list, and date fields typed into edits and
// grid cells.
#include <gtest/gtest.h>

#include <cmath>

#include "core/FormSetup.h"
#include "core/GeneralSearch.h"
#include "core/SessionData.h"
#include "library/Tx11DBFields.h"
#include "platform/data/SwallowedErrors.h"
#include "platform/web/ControlActions.h"
#include "shell/ClubSchema.h"
#include "tests/core/FormsHarness.h"
#include "tests/support/DbEngines.h"

namespace {

using web::ModalResult;
using Names = std::vector<std::string>;

class HelpersForm : public web::Form {
public:
  explicit HelpersForm(web::Session& s) : Form(s, "HelpersForm") {
    combo = new web::ComboBox(this, "cboGroup");
    lookup = new web::DBLookupComboBox(this, "xParent_id");
    tree = new web::TreeView(this, "Tree");
    image = new web::Image(this, "Img");
    date = new web::DBEdit(this, "xExpire_date");
    grid = new web::DBGrid(this, "G");
  }
  web::ComboBox* combo;
  web::DBLookupComboBox* lookup;
  web::TreeView* tree;
  web::Image* image;
  web::DBEdit* date;
  web::DBGrid* grid;
  std::unique_ptr<Tx60ADODataSet> groups;
  std::unique_ptr<Tx60ADODataSet> users;
};

class FormData : public testdb::DbEngineTest {
protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    for (const char* name : {"secUsers"}) {
      const auto* table = ClubSchema::FindTable(name);
      db().execute(ClubSchema::CreateTableSql(*table, engine()));
    }
    db().execute("INSERT INTO secUsers (User_id, Parent_id, User_name, Expire_date) VALUES "
                 "(1, 0, 'Admins', 0), (2, 0, 'Desk', 0), (5, 1, 'Salma', 20240305), (6, 2, 'Omar', 0), "
                 "(7, 9, 'Lost', 0), (8, 1, 'Huda', 0)");
    h.core().Conn.ConnectionString = connectionString();
    h.core().Conn.Open();
    h.ui->run([&] {
      form = h.ui->session().form<HelpersForm>();
      form->show();
    });
  }
  void TearDown() override {
    h.core().Conn.Close();
    DbEngineTest::TearDown();
  }
  FormsHarness h;
  HelpersForm* form = nullptr;
};

TEST_P(FormData, CombosFromSqlInTheSessionsLanguage) {
  TComboSQL groups{.SQL = "Select User_id, User_name, 'x' || User_name As NameA From secUsers Where Parent_id = 0 Order By User_id",
                   .CodeField = "User_id", .ArabicNameField = "NameA", .EnglishNameField = "User_name"};
  h.ui->run([&] { FillComboFromSQL(*form->combo, groups); });
  EXPECT_EQ(form->combo->items(), (Names{"1: Admins", "2: Desk"}));
  h.ui->run([&] { FillComboFromSQLDir(true, *form->combo, groups); });
  EXPECT_EQ(form->combo->items(), (Names{"1: xAdmins", "2: xDesk"}));
  // A query that fails: its message, and an empty combo.
  data::ExpectSwallowedErrors expected;
  h.ui->run([&] { FillComboFromSQL(*form->combo, {.SQL = "Select Nope From secUsers", .CodeField = "Nope"}); });
  EXPECT_TRUE(form->combo->items().empty());
  EXPECT_EQ(h.ui->lastMessage().rfind("OpenRecordset: ", 0), 0u);
}

TEST_P(FormData, LookupComboUsersTreeAndRefreshAndLocate) {
  auto& f = *form;
  h.ui->run([&] {
    OpenDataSet("HelpersForm", f.users, "db", "Select * From secUsers Where Parent_id > 0 Order By User_id", false);
    f.lookup->setDataSet(f.users.get());
    SetupDBLookupCombo(f, *f.lookup, f.groups,
                       {.SQL = "Select User_id, User_name From secUsers Where Parent_id = 0 Order By User_id",
                        .DataField = "Parent_id", .KeyField = "User_id", .ArabicListField = "User_name",
                        .EnglishListField = "User_name"});
  });
  EXPECT_EQ(f.lookup->items(), (Names{"Admins", "Desk"}));
  EXPECT_EQ(f.lookup->text(), "Admins");  // Salma's group
  h.ui->enter(*f.lookup, int64_t{1});
  EXPECT_EQ(f.users->fieldByName("Parent_id").asInteger(), 2);
  h.ui->run([&] { f.users->post(); });

  // The tree: groups on top, users under them, and one message for the user whose group is gone.
  h.ui->run([&] { FillUsersTree(f, *f.tree); });
  Names texts;
  for (auto* n : f.tree->nodes()) texts.push_back(std::string(n->level(), ' ') + n->text());
  EXPECT_EQ(texts, (Names{"1:Admins", " 8:Huda", "2:Desk", " 5:Salma", " 6:Omar"}));
  EXPECT_EQ(h.ui->messages(), Names{"9: Not found"});
  auto* salma = f.tree->nodes()[3]->dataAs<TUserTreeNode>();
  ASSERT_NE(salma, nullptr);
  EXPECT_EQ(salma->mUser_ID, data::Currency::fromInt(5));
  EXPECT_EQ(salma->mParent_ID, data::Currency::fromInt(2));
  EXPECT_EQ(salma->EnglishName, "Salma");

  // A row changed elsewhere is read again and the dataset stays on the row asked for.
  db().execute("UPDATE secUsers SET User_name = 'Omar F' WHERE User_id = 6");
  RefreshAndLocate(*f.users, "User_id", data::Value(6));
  EXPECT_EQ(f.users->fieldByName("User_name").asString(), "Omar F");
  data::ExpectSwallowedErrors expected;
  RefreshAndLocate(*f.users, "NoSuchField", data::Value(6));
  EXPECT_EQ(expected.count(), 1u);
}

TEST_P(FormData, DatesTypedIntoEditsAndCellsAreCheckedByTheDateField) {
  auto& f = *form;
  h.ui->run([&] {
    f.users = std::make_unique<Tx60ADODataSet>("db", "HelpersForm");
    f.users->addField<data::Field>("User_id", data::FieldType::Integer);
    f.users->addField<data::Field>("User_name", data::FieldType::String, 50);
    f.users->addField<Tx11DateField>("Expire_date");
    f.users->SetConnection(&h.core().Conn);
    f.users->setCommandText("Select User_id, User_name, Expire_date From secUsers Where User_id = 5");
    f.users->open();
    f.date->setDataSet(f.users.get());
    f.date->setDataField("Expire_date");
    f.grid->setDataSet(f.users.get());
  });
  EXPECT_EQ(f.date->text(), "5-3-2024");
  EXPECT_EQ(f.date->allowedChars(), "0123456789-./:\\");
  // A day that does not exist: the date field's message, nothing stored, the text kept to mend.
  h.ui->type(*f.date, "29-2-2023");
  EXPECT_EQ(h.ui->lastMessage(), "Invalid date value.");
  h.ui->answer(ModalResult::Ok);
  EXPECT_EQ(f.users->fieldByName("Expire_date").asInteger(), 20240305);
  EXPECT_EQ(f.date->text(), "29-2-2023");
  h.ui->type(*f.date, "1/3/2024");
  EXPECT_EQ(f.date->text(), "1-3-2024");
  web::actions::editCell(*h.ui, *f.grid, 0, 2, "31-1-1445");  // Hijri months have 30 days at most
  EXPECT_EQ(h.ui->lastMessage(), "Invalid Hijri date.");
  h.ui->answer(ModalResult::Ok);
  EXPECT_EQ(f.grid->cellTexts(0, 1)[0][2], "1-3-2024");
  h.ui->run([&] { f.users->post(); });
  EXPECT_EQ(db().query("Select Expire_date From secUsers Where User_id = 5").rows[0][0].asInteger(), 20240301);
}

TEST_P(FormData, PickList) {
  TPickListArgs groups{.SQL = " select User_id ,User_name from secUsers where Parent_id=0 ",
                       .KeyField = "User_id", .NameField = "User_name", .KeyTitle = "#", .NameTitle = " Group Name"};
  std::vector<std::string> got;
  auto pick = [&](const TPickListArgs& args) {
    h.ui->run([&] {
      PickFromList([&](TGeneralSearch& w, ModalResult r) {
        got.push_back(std::to_string(static_cast<int>(r)) + " " + std::to_string(w.SelectedID) + " " + w.SelectedName);
      }, args);
    });
    return h.ui->find<TGeneralSearch>();
  };
  auto* w = pick(groups);
  EXPECT_EQ(w->GValueList->column(0).title.en, "#");
  EXPECT_EQ(w->GValueList->column(1).title.en, " Group Name");
  EXPECT_EQ(w->GValueList->column(0).width, w->GValueList->width() / 2);
  web::actions::dblClickRow(*h.ui, *w->GValueList, 1);
  EXPECT_EQ(got, Names{"1 2 Desk"});
  EXPECT_FALSE(w->showing());

  // Null key and name; a third column gets a third of the width and no title.
  db().execute("INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (10, 1, 'NoGroupName')");
  pick({.SQL = "Select Null As K, Null As N, User_id From secUsers Where User_id = 10", .KeyField = "K",
        .NameField = "N", .KeyTitle = "#", .NameTitle = "Name"});
  EXPECT_EQ(w->GValueList->columnCount(), 3);
  EXPECT_EQ(w->GValueList->column(2).width, static_cast<int>(std::nearbyint(w->GValueList->width() / 3.0)));
  EXPECT_EQ(w->GValueList->column(2).title.en, "");
  h.ui->click(*w->btnOk);
  EXPECT_EQ(got.back(), "1 0 0");
  // Cancel keeps what the last Ok chose.
  pick(groups);
  h.ui->click(*w->btnCancel);
  EXPECT_EQ(got.back(), "2 0 0");

  // A query that fails: its message, an empty grid, and Ok reads nulls.
  {
    data::ExpectSwallowedErrors expected;
    pick({.SQL = "Select Nope From secUsers", .KeyField = "Nope", .NameField = "Nope"});
  }
  EXPECT_NE(h.ui->lastMessage().find("Select Nope From secUsers"), std::string::npos);
  h.ui->answer(ModalResult::Ok);
  EXPECT_TRUE(w->showing());
  h.ui->click(*w->btnOk);
  EXPECT_EQ(got.back(), "1 0 0");
  // A key field the query does not return: Ok fails with the field's name and the list stays.
  pick({.SQL = groups.SQL, .KeyField = "Group_id", .NameField = "User_name"});
  h.ui->click(*w->btnOk);
  EXPECT_EQ(h.ui->lastMessage(), "dbgen: Field 'Group_id' not found");
  h.ui->answer(ModalResult::Ok);
  EXPECT_TRUE(w->showing());

  // Nobody logged in: the list closes at once.
  h.ui->click(*w->btnCancel);
  h.core().UserInfo.User_id = 0;
  pick(groups);
  EXPECT_EQ(got.back().substr(0, 1), "2");
  EXPECT_FALSE(w->showing());
}

MORVANELL_ON_BOTH_ENGINES(FormData);

}  // namespace
