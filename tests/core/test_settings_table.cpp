/*
 * Runs settings load and save through TDbSettingsStore against a real Settings table, on each
 * database engine the suite is instantiated for. A first load must insert every row with distinct
 * ids starting at 1. Names must match whatever case they were stored in and keep that case on
 * update. Bad or NULL values must fall back to defaults, and two connections loading into an empty
 * table at once must leave no duplicate rows or ids. The last test drives the session-level
 * LoadSettings and SaveSettings through the session's own connection.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/AppSettings.h"
#include "platform/data/Connection.h"
#include "platform/data/SwallowedErrors.h"
#include "tests/core/CoreDbTest.h"

namespace {

class SettingsTable : public CoreDbTest {
protected:
  void SetUp() override {
    CoreDbTest::SetUp();
    // Only the Settings table is created, so each test starts from an empty table.
    CreateTables({"Settings"});
  }
  // The value of a row by user and exact stored name; "<none>" when missing.
  std::string Stored(int user, const std::string& name) {
    // The name is compared exactly here, unlike the store's lookup, so a test can see the case a
    // row was stored in.
    auto r = db().query("Select Setting_value From Settings Where User_ID = ? And Setting_name = ?",
                        {data::Value(user), data::Value(name)});
    return r.empty() ? "<none>" : r.rows[0][0].asString();
  }
  // The condition text is spliced into the query as is; callers pass only fixed test conditions.
  int64_t Count(const char* where = "1=1") {
    return db().query(std::string("Select Count(*) From Settings Where ") + where).rows[0][0]
        .asInteger();
  }
};

TEST_P(SettingsTable, EmptyTableGetsEveryRowWithDistinctIds) {
  TAppSetupDataRec setup;
  {
    // The store lives only inside the braces, so its lifetime has ended before the table is
    // counted.
    TDbSettingsStore store(db());
    LoadSettings(store, setup, 0);
  }
  EXPECT_EQ(Count(), 99);
  EXPECT_EQ(Count("User_ID = 0 And Dept_ID = 0"), 99);
  const auto ids = db().query("Select Min(Setting_id), Max(Setting_id), Count(Distinct Setting_id) "
                              "From Settings");
  // Ids run from 1 to 99 with no gaps or repeats, one per key.
  EXPECT_EQ(ids.rows[0][0].asInteger(), 1);
  EXPECT_EQ(ids.rows[0][1].asInteger(), 99);
  EXPECT_EQ(ids.rows[0][2].asInteger(), 99);
  EXPECT_EQ(Stored(0, "VERSION"), "2.0.48");
  EXPECT_EQ(Stored(0, "FIRMNAME"), "إسم المنشأة");
  EXPECT_EQ(Stored(0, "MAIL.HOST"), kDefaultMailHost);
  EXPECT_EQ(Stored(0, "Version"), "<none>");  // names are stored upper-cased
  // The version row is the first one: the schema upgrade reads it by its id 1.
  EXPECT_EQ(db().query("Select Setting_name From Settings Where Setting_id = 1").rows[0][0]
                .asString(),
            "VERSION");

  // A second load finds them all and adds nothing.
  TDbSettingsStore again(db());
  LoadSettings(again, setup, 0);
  EXPECT_EQ(Count(), 99);
}

TEST_P(SettingsTable, UserRowsAndRowsStoredInAnotherCase) {
  db().execute("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
               "Values (500, 'dateformat', 'yyyy/mm/dd', 0, 7)");
  db().execute("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
               "Values (501, 'FooterText', '', 0, 0)");
  TAppSetupDataRec setup;
  TDbSettingsStore store(db());
  LoadSettings(store, setup, 7);
  EXPECT_EQ(setup.DateFormat, "yyyy/mm/dd");
  EXPECT_EQ(setup.FooterText, "تذييل الصفحة");
  // The lower-case row was found, so loading for user 7 inserted no upper-case duplicate.
  EXPECT_EQ(Count("User_ID = 7 And upper(Setting_name) = 'DATEFORMAT'"), 1);  // no second row

  setup.DateFormat = "dd.mm.yyyy";
  // The apostrophe and the multibyte text must survive the round trip through SQL.
  setup.FooterText = "مع الشكر — O'Neil";
  SaveSettings(store, setup, 7);
  EXPECT_EQ(Stored(7, "dateformat"), "dd.mm.yyyy");  // updated in place, name as it was
  // The global row named FooterText also gets the new value, since this key is saved both globally
  // and per user.
  EXPECT_EQ(Stored(0, "FooterText"), "مع الشكر — O'Neil");
  EXPECT_EQ(Stored(7, "FOOTERTEXT"), "مع الشكر — O'Neil");

  TAppSetupDataRec back;
  TDbSettingsStore reread(db());
  LoadSettings(reread, back, 7);
  EXPECT_EQ(back.DateFormat, "dd.mm.yyyy");
  EXPECT_EQ(back.FooterText, "مع الشكر — O'Neil");
}

TEST_P(SettingsTable, BadStoredValueIsLoggedAndTheRestLoads) {
  db().execute("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
               "Values (1, 'BACKUPCOUNT', 'many', 0, 0), (2, 'TAXPERCENT', '15', 0, 0), "
               "(3, 'MAIL.PORT', NULL, 0, 0)");
  TAppSetupDataRec setup;
  TDbSettingsStore store(db());
  LoadSettings(store, setup, 0);
  EXPECT_EQ(setup.BackupCount, 10);
  // A plain "15" is a valid currency and reads as 15.
  EXPECT_EQ(setup.TaxPercent, data::Currency::fromInt(15));
  EXPECT_EQ(setup.Mail.Port, 587);  // a NULL value reads as the default
  EXPECT_NE(Log().find("\"many\" of BackupCount"), std::string::npos) << Log();
}

TEST_P(SettingsTable, TwoSessionsAddingRowsAtOnceKeepEveryRow) {
  auto other = connect();
  TAppSetupDataRec a, b;
  TDbSettingsStore storeA(db());
  // A second connection, so the two loads race in separate database sessions.
  TDbSettingsStore storeB(*other);  // both read the empty table
  std::thread t1([&] {
    // Each thread installs its own session, since LoadSettings reports through the current one.
    TCoreSession session;
    TCoreSessionScope scope(session);
    LoadSettings(storeA, a, 3);
  });
  std::thread t2([&] {
    TCoreSession session;
    TCoreSessionScope scope(session);
    LoadSettings(storeB, b, 4);
  });
  t1.join();
  t2.join();
  const auto rows = db().query("Select Count(*), Count(Distinct Setting_id) From Settings");
  int64_t perUser = 0, global = 0;  // a login on an empty table makes no global user-only rows
  for (const auto& key : SettingKeys()) {
    // The comparison adds 1 for each key read per user; global counts every key that is not
    // user-only.
    perUser += key.Read == TSettingScope::User || key.Read == TSettingScope::GlobalThenUser;
    global += key.Read != TSettingScope::User;
  }
  EXPECT_EQ(rows.rows[0][0].asInteger(), global + 2 * perUser);
  // Equal counts mean no two rows share an id, even though both connections inserted at once.
  EXPECT_EQ(rows.rows[0][1].asInteger(), rows.rows[0][0].asInteger());
  EXPECT_EQ(Count("User_ID = 0"), global);  // the global rows were made once
  EXPECT_EQ(Count("User_ID = 3"), perUser);
  EXPECT_EQ(Count("User_ID = 4"), perUser);
}

TEST_P(SettingsTable, AValueTooLongForItsColumnIsLoggedAndTheSaveGoesOn) {
  TAppSetupDataRec setup;
  TDbSettingsStore store(db());
  LoadSettings(store, setup, 0);
  // 600 characters exceed what the value column takes on the Postgres engine, where the save logs
  // the failure and keeps the old value.
  setup.FooterText = std::string(600, 'x');
  setup.FirmName = "Club";
  data::ExpectSwallowedErrors expected;
  SaveSettings(store, setup, 0);
  // FirmName is saved after the failed footer row, so the save carries on past the failure.
  EXPECT_EQ(Stored(0, "FIRMNAME"), "Club");
  if (isPostgres()) {
    EXPECT_NE(Log().find("CopyStreamToFile1:"), std::string::npos);
    EXPECT_EQ(Stored(0, "FOOTERTEXT"), "تذييل الصفحة");
  }
}

MORVANELL_ON_BOTH_ENGINES(SettingsTable);

}  // namespace

namespace {

TEST_P(SettingsTable, TheSessionsRecordThroughItsConnection) {
  s.session.AppSetup.BackupCount = 77;
  // With no open database, the call leaves defaults in the session's record, logs the reason, and
  // inserts nothing.
  LoadSettings(0, 0);  // the database is closed: the defaults
  EXPECT_EQ(s.session.AppSetup.BackupCount, 10);
  EXPECT_NE(Log().find("LoadSettings: the database is not connected"), std::string::npos);
  EXPECT_EQ(Count(), 0);

  // After connecting, the same call creates the 99 rows through the session's connection.
  ConnectSession();
  LoadSettings(0, 0);
  EXPECT_EQ(Count(), 99);
  s.session.AppSetup.FirmName = "نادي الصحة";
  s.session.AppSetup.TimeAM_PM = true;
  SaveSettings(0, 0);
  // Resetting the record first makes sure the values come back from the table, not from memory.
  s.session.AppSetup = TAppSetupDataRec{};
  LoadSettings(0, 0);
  EXPECT_EQ(s.session.AppSetup.FirmName, "نادي الصحة");
  EXPECT_TRUE(s.session.AppSetup.TimeAM_PM);  // user 0 is the installation's user
}

}  // namespace
