// The schema upgrade on both engines, from databases built as older versions of the program left
// them (from the catalogue's record of which version brought each table and column).

#include "shell/DB_Upgrade.h"

#include "platform/data/SwallowedErrors.h"
#include "shell/ClubSchema.h"
#include "tests/shell/ShellDbTest.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace ClubSchema;

namespace {

class SchemaUpgrade : public ShellDbTest {
protected:
    // The test's database as the program left it at `version`.
    void BuildAt(std::string_view version)
    {
        data::Transaction transaction(db());
        for (const auto& sql : SchemaStatementsAtVersion(version, engine()))
            db().execute(sql);
        db().execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (1, 'Version', ?)",
                     {std::string(version)});
        transaction.commit();
    }

    std::string Version() { return Text("SELECT Setting_value FROM Settings WHERE Setting_id = 1"); }

    std::set<std::string> ColumnNames(const std::string& table)
    {
        std::set<std::string> names;
        for (const auto& column : db().columns(table))
            names.insert(Lower(column.name));
        return names;
    }

    static std::string Lower(std::string text)
    {
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // The database has the tables, columns and indexes of a new one, but for what the upgrade
    // never adds: Agr.Last_MoTime and Agr.Row_id.
    void ExpectShapeOfANewDatabase()
    {
        std::set<std::string> tables, expectedTables;
        for (const auto& t : db().tables())
            tables.insert(Lower(t));
        std::set<std::string> expectedIndexes;
        for (const auto& table : Tables()) {
            expectedTables.insert(Lower(table.name));
            for (const auto& index : table.indexes)
                expectedIndexes.insert(Lower(index.name));
            std::set<std::string> expected;
            for (const auto& column : table.columns)
                expected.insert(Lower(column.name));
            if (SameName(table.name, "Agr")) {
                expected.erase("last_motime");
                expected.erase("row_id");
            }
            EXPECT_EQ(ColumnNames(table.name), expected) << table.name;
        }
        EXPECT_EQ(tables, expectedTables);
        EXPECT_EQ(IndexNames(), expectedIndexes);
    }
};

TEST_P(SchemaUpgrade, FromTheOldestVersionReachesTheCurrentSchema)
{
    BuildAt("2.0.0");
    db().execute("INSERT INTO Agr (Agr_id, Is_active) VALUES (1, 1)");
    db().execute("INSERT INTO Agr_svc (Agr_id, Svc_id) VALUES (1, 2)");
    db().execute("INSERT INTO Guest_svc (Trans_id, Cust_name, Svc_id, Cost) VALUES (5, 'Guest of room 12', 3, 15)");

    EXPECT_FALSE(UpgradeDatabase(db()));
    EXPECT_EQ(Version(), "2.0.48");
    ExpectShapeOfANewDatabase();
    // Rows written by the steps, and rows the steps keep.
    EXPECT_EQ(Count("PayMethods"), 3);
    EXPECT_EQ(Count("VoucherTypes"), 11);
    EXPECT_EQ(Text("SELECT Type_Name FROM Clock_Types WHERE Type_ID = 6"), "ZKEM");
    EXPECT_EQ(Text("SELECT Is_Extra || '/' || status_ID || '/' || TaxAmount FROM Agr_svc, Agr"),
              isPostgres() ? "0/0/0" : "0/0/0.0");
    EXPECT_EQ(Text("SELECT Cust_name FROM Guest_svc WHERE Trans_id = 5"), "Guest of room 12");
    // Cust_Trans keeps the key it had before Agr_id joined it.
    EXPECT_EQ(db().primaryKey("Cust_Trans").size(), 3u);
    // The functions the reports call are there.
    EXPECT_EQ(Text("SELECT dbo.sp_IntToTimeStr(930, 0, 0)"), "09:30");

    // Table_List came with the last step, after its first row is looked after: the row comes with
    // the next connection, which finds the current version and changes nothing else.
    EXPECT_EQ(Count("Table_List"), 0);
    UpgradeDatabase(db());
    EXPECT_EQ(Text("SELECT Table_Name FROM Table_List"), "MemberShip");
    UpgradeDatabase(db());
    EXPECT_EQ(Count("Table_List"), 1);
}

TEST_P(SchemaUpgrade, EachStartingVersionReachesTheCurrentSchema)
{
    for (const char* version : {"2.0.4", "2.0.8", "2.0.15", "2.0.21", "2.0.36", "2.0.43", "2.0.47"}) {
        SCOPED_TRACE(version);
        for (const auto& table : db().tables())
            db().execute("DROP TABLE " + table);
        BuildAt(version);
        UpgradeDatabase(db());
        EXPECT_EQ(Version(), "2.0.48");
        ExpectShapeOfANewDatabase();
    }
}

TEST_P(SchemaUpgrade, StepsThatTestBeforeTheyAdd)
{
    // At 2.0.29 with Cust.Email already there, the Email step passes it by.
    BuildAt("2.0.29");
    db().execute(AddColumnSql(*FindTable("Cust"), *FindTable("Cust")->findColumn("Email"), engine()));
    UpgradeDatabase(db());
    EXPECT_EQ(Version(), "2.0.48");

    // At 2.0.40 the step for versions up to 2.0.39 does not run (texts compare character by
    // character), so a missing MUserBackup stays missing.
    for (const auto& table : db().tables())
        db().execute("DROP TABLE " + table);
    BuildAt("2.0.40");
    db().execute("DROP TABLE MUserBackup");
    UpgradeDatabase(db());
    EXPECT_EQ(Version(), "2.0.48");
    EXPECT_TRUE(db().columns("MUserBackup").empty());
}

TEST_P(SchemaUpgrade, CurrentVersionOnlyGetsTheFirstTableListRow)
{
    Build(nullptr);
    db().execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (1, 'Version', '2.0.48')");
    UpgradeDatabase(db());
    EXPECT_EQ(Text("SELECT Table_Display_Name FROM Table_List WHERE Table_id = 1"), "MemberShip ");
    EXPECT_EQ(Text("SELECT IsJoinTable FROM Table_List"), "1");
    EXPECT_EQ(Version(), "2.0.48");
}

TEST_P(SchemaUpgrade, AFailingStepLeavesTheDatabaseAsItWas)
{
    BuildAt("2.0.41");
    db().execute("DROP TABLE Guest_svc"); // its TaxAmount step now fails
    EXPECT_THROW(UpgradeDatabase(db()), data::DbError);
    EXPECT_EQ(Version(), "2.0.41");
    EXPECT_EQ(ColumnNames("Agr").count("taxamount"), 0u);
    EXPECT_TRUE(db().columns("Table_List").empty());
}

TEST_P(SchemaUpgrade, AVersionThatCannotBeReadIsNeverStamped)
{
    BuildAt("2.0.8");
    db().execute("ALTER TABLE Settings RENAME TO Settings_kept");
    EXPECT_THROW(UpgradeDatabase(db()), data::DbError);
    EXPECT_TRUE(db().columns("Vouchers").empty());
    EXPECT_TRUE(db().columns("Settings").empty());
}

TEST_P(SchemaUpgrade, TwoSessionsUpgradeOneDatabaseOnce)
{
    BuildAt("2.0.0");
    auto first = connect();
    auto second = connect();
    std::exception_ptr failures[2];
    std::thread a([&] {
        try {
            UpgradeDatabase(*first);
        } catch (...) {
            failures[0] = std::current_exception();
        }
    });
    std::thread b([&] {
        try {
            UpgradeDatabase(*second);
        } catch (...) {
            failures[1] = std::current_exception();
        }
    });
    a.join();
    b.join();
    for (auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    EXPECT_EQ(Version(), "2.0.48");
    ExpectShapeOfANewDatabase();
}

TEST_P(SchemaUpgrade, WaitsForAnUpgradeOfAnotherProgram)
{
    BuildAt("2.0.47");
    // Another server process upgrades the same database: it holds the upgrade's advisory lock
    // (PostgreSQL) or the database's write lock (SQLite).
    auto other = connect();
    if (isPostgres())
        other->query("SELECT pg_advisory_lock(?)", {TDBUpgrade::AdvisoryLockKey});
    else
        other->begin();
    std::atomic<bool> done{false};
    auto session = connect();
    std::thread upgrade([&] {
        UpgradeDatabase(*session);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    EXPECT_EQ(Version(), "2.0.47");
    if (isPostgres())
        other->query("SELECT pg_advisory_unlock(?)", {TDBUpgrade::AdvisoryLockKey});
    else
        other->rollback();
    upgrade.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(Version(), "2.0.48");
}

MORVANELL_ON_BOTH_ENGINES(SchemaUpgrade);

} // namespace
