// A new club database on both engines: its tables, indexes and first rows, its functions, its
// first users and settings, and creations that fail.

#include "shell/ClubDatabase.h"

#include "library/T11.h"
#include "platform/data/Error.h"
#include "shell/ClubSchema.h"
#include "shell/DBRoutines.h"
#include "tests/shell/ShellDbTest.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Checks a new club database on both engines through the ShellDbTest helpers Build, Create,
// Exists, Count, Text and IndexNames. The tests cover the table, index and first-row counts, key
// and default behaviour, the group, user and settings written from TClubInitialData, and the
// all-or-nothing behaviour of Create. The SQL date and time functions are checked against fixed
// texts and against the DBRoutines library over many days. A last test, outside the fixture, makes
// the default SQLite file with EnsureDefaultClubDatabase and checks that a second call reuses it.
class NewClubDatabase : public ShellDbTest {};

TEST_P(NewClubDatabase, HoldsExactlyTheTablesIndexesAndFirstRows)
{
    Build(nullptr);
    // These totals match the catalogue counts that ClubSchemaTest checks without a database.
    EXPECT_EQ(db().tables().size(), 55u);
    EXPECT_EQ(IndexNames().size(), 38u);
    long long rows = 0;
    // Count is summed over every catalogue table, so a seed row lost by either engine changes the
    // total.
    for (const auto& table : ClubSchema::Tables())
        rows += Count(table.name);
    EXPECT_EQ(rows, 105);

    EXPECT_EQ(Count("VoucherTypes"), 11);
    EXPECT_EQ(Count("PayMethods"), 3);
    EXPECT_EQ(Count("Vouchers"), 0);
    EXPECT_EQ(Text("SELECT Type_Name FROM Clock_Types"), "ZKEM");
    EXPECT_EQ(Text("SELECT Name_a FROM VoucherTypes WHERE Voucher_type = 5"), "سند قبض تأمين ");
    EXPECT_EQ(Text("SELECT Name_e FROM Lists WHERE List_id = 1004 AND Item_id = 0"), "Government");
    // Membership type 2: six timed visits of service 3 and four of service 4.
    const auto timed = db().query("SELECT Svc_id, Svc_count FROM Join_svc WHERE Join_id = 2 AND Is_timed = 1 "
                                  "ORDER BY Svc_id");
    ASSERT_EQ(timed.size(), 2u);
    // Given ORDER BY Svc_id, row 1 is service 4, whose count is 4.
    EXPECT_EQ(timed.rows[1][1].asInteger(), 4);
    // Count takes whatever follows FROM, so a WHERE clause can follow the table name.
    EXPECT_EQ(Count("Join_svc WHERE Join_id = 1 AND Is_timed = 0"), 3);
}

TEST_P(NewClubDatabase, KeysAndDefaultsHold)
{
    Build(nullptr);
    // Defaults of a row whose insert names only its key.
    db().execute("INSERT INTO Banks (Bank_id) VALUES (1)");
    EXPECT_EQ(Text("SELECT Is_active FROM Banks"), "1");
    db().execute("INSERT INTO Agr (Agr_id) VALUES (1)");
    // PostgreSQL prints this numeric column with four decimals ("0.0000") and SQLite prints the
    // bare "0", so the expected text depends on the engine.
    EXPECT_EQ(Text("SELECT Freq || '/' || Rate_type || '/' || Net_cost FROM Agr"), isPostgres() ? "1/0/0.0000" : "1/0/0");
    db().execute("INSERT INTO secUsers (User_id, User_name) VALUES (7, 'x')");
    // The column default is 4095, the same Features value the initial data gives Admin.
    EXPECT_EQ(Text("SELECT Features FROM secUsers"), "4095");

    // Keys: a second check-in at the same moment; a user name in other letters.
    db().execute("INSERT INTO Check_in (Agr_id, Svc_id, Check_date, Check_time) VALUES (1, 2, 20240301, 930)");
    // The same four key values (Agr_id, Svc_id, Check_date, Check_time) are a duplicate key.
    EXPECT_THROW(db().execute("INSERT INTO Check_in (Agr_id, Svc_id, Check_date, Check_time) "
                              "VALUES (1, 2, 20240301, 930)"),
                 data::DbError);
    db().execute("INSERT INTO secUsers (User_id, User_name) VALUES (8, 'Nadia')");
    // The unique index on lower(User_name) rejects a name that differs only in letter case.
    EXPECT_THROW(db().execute("INSERT INTO secUsers (User_id, User_name) VALUES (9, 'NADIA')"), data::DbError);
    // Two settings may share a number for different users; vouchers of different kinds a number.
    db().execute("INSERT INTO Settings (Setting_id, Setting_value, User_ID) VALUES (40, 'a', 0)");
    // Both inserts succeed, so User_ID is part of what makes a Settings row unique.
    db().execute("INSERT INTO Settings (Setting_id, Setting_value, User_ID) VALUES (40, 'b', 3)");
    db().execute("INSERT INTO Vouchers (Voucher_type, Voucher_id) VALUES (0, 1)");
    // Likewise Voucher_type separates the two vouchers numbered 1.
    db().execute("INSERT INTO Vouchers (Voucher_type, Voucher_id) VALUES (1, 1)");
    // Tables without a key take the same row twice.
    db().execute("INSERT INTO MUserBackup (F_Emp_Id) VALUES ('5')");
    db().execute("INSERT INTO MUserBackup (F_Emp_Id) VALUES ('5')");
    db().execute("INSERT INTO Serials (ID) VALUES (1)");
    EXPECT_EQ(Count("Serials"), 2);
    // Table_Reports is one of the tables with no primary key at all.
    EXPECT_TRUE(db().primaryKey("Table_Reports").empty());
}

TEST_P(NewClubDatabase, InitialDataGivesTheFirstGroupUserAndSettings)
{
    const TClubInitialData init{"Administrators المديرين", "Admin", "907", "/srv/club/files/"};
    Build(&init);
    const auto users = db().query("SELECT User_id, Parent_id, User_name, User_pass, Features FROM secUsers "
                                  "ORDER BY User_id");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users.rows[0][2].asString(), "Administrators المديرين");
    // The group row has parent 0 and a NULL password; Admin hangs under it with parent 1.
    EXPECT_EQ(users.rows[0][1].asInteger(), 0);
    EXPECT_TRUE(users.rows[0][3].isNull());
    EXPECT_EQ(users.rows[1][1].asInteger(), 1);
    EXPECT_EQ(users.rows[1][2].asString(), "Admin");
    // The password is stored letter-hex encoded, so it is decoded before comparing with "907".
    EXPECT_EQ(DecodeLetterHex(users.rows[1][3].asString()), "907");
    EXPECT_EQ(users.rows[1][4].asInteger(), 4095);

    const auto settings = db().query("SELECT Setting_id, Setting_name, Setting_value FROM Settings ORDER BY Setting_id");
    ASSERT_EQ(settings.size(), 5u);
    const std::pair<const char*, const char*> expected[] = {
        {"Version", "2.0.48"}, {"DoBackup", "False"}, {"BackupPath", "/srv/club/files/BackUp/"},
        {"BackupLastDate", "0"}, {"BackupCount", "1"}};
    for (std::size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(settings.rows[i][1].asString(), expected[i].first);
        EXPECT_EQ(settings.rows[i][2].asString(), expected[i].second);
    }
}

TEST_P(NewClubDatabase, CreationMakesACompleteDatabaseOrNothing)
{
    const TClubInitialData good{"Administrators", "Admin", "907", "/tmp/"};
    // Create returns the connection parameters of the new database, which are reused below to
    // reconnect.
    const auto made = Create("club_new", &good);
    {
        const auto conn = data::connect(made);
        EXPECT_EQ(conn->tables().size(), 55u);
        EXPECT_EQ(conn->query("SELECT Setting_value FROM Settings WHERE Setting_id = 1").rows[0][0].asString(), "2.0.48");
        // The functions are there (PostgreSQL: in the database; SQLite: on every connection).
        EXPECT_EQ(conn->query("SELECT dbo.IntToDateStr(20170228, 0)").rows[0][0].asString(), "28/02/2017");
    }
    // The same name again is refused, and the database stays as it was.
    EXPECT_THROW(Create("club_new", &good), data::DbError);
    // The failed second Create left the first database's two users in place.
    EXPECT_EQ(data::connect(made)->query("SELECT COUNT(*) FROM secUsers").rows[0][0].asInteger(), 2);

    // A user name that only differs in letter case from the group's fails after the schema, the
    // functions and the first rows were written: nothing of it stays.
    const TClubInitialData clash{"Admin", "ADMIN", "907", "/tmp/"};
    EXPECT_THROW(Create("club_broken", &clash), data::DbError);
    // Exists is false, so the database that failed partway was not left behind.
    EXPECT_FALSE(Exists("club_broken"));
}

TEST_P(NewClubDatabase, FunctionsGiveTheSameTextsOnBothEngines)
{
    Build(nullptr);
    struct Case {
        const char* call;
        // The table below shows the texts: IntToDateStr format 0 gives dd/mm/yyyy, 1 gives
        // yyyy/mm/dd and 5 gives the raw digits, and minute index 570 is 9 h 30, so "09:30a".
        const char* expected; // nullptr: NULL
    };
    const Case cases[] = {
        {"dbo.IntToDateStr(20170228, 0)", "28/02/2017"},
        {"dbo.IntToDateStr(20170228, 1)", "2017/02/28"},
        {"dbo.IntToDateStr(20170228, 5)", "20170228"},
        {"dbo.IntToDateStr(0, 0)", ""},
        {"dbo.sp_MinIndexToTimeStr(570, 1, 0)", "09:30a"},
        {"dbo.sp_MinIndexToTimeStr(780, 1, 1)", "01:00م"},
        {"dbo.sp_MinIndexToTimeStr(0, 1, 0)", ""},
        {"dbo.sp_MinIndexToTimeStr(1500, 0, 0)", "25:00"},
        {"dbo.sp_MinIndexToTimeStr(1500, 1, 0)", "13:00p"},
        {"dbo.sp_MinIndexToTimeStr(570, 1, 3)", nullptr},
        {"dbo.sp_IntToTimeStr(930, 0, 0)", "09:30"},
        {"dbo.sp_IntToTimeStr(1745, 0, 1)", "17:45"},
        {"dbo.sp_IntToTimeStr(1745, 1, 0)", "05:45p"},
        {"dbo.sp_IntToTimeStr(1200, 1, 1)", "12:00م"},
        {"dbo.sp_IntToTimeStr(5, 1, 0)", "00:05a"},
        {"dbo.sp_IntToTimeStr(NULL, 1, 0)", nullptr},
        {"dbo.DayName(1, 0)", "Saturday"},
        {"dbo.DayName(7, 1)", "الجمعة"},
        {"dbo.DayName(9, 0)", ""},
        {"dbo.DayName(2, 4)", ""},
        {"dbo.DateDayNo(20170225, 0)", "1"},
        {"dbo.DateDayNo(14450101, 1)", "4"},
        {"dbo.DateDayNo(20240231, 0)", nullptr},
        {"dbo.DateDayName(20170224, 0, 0)", "Friday"},
        {"dbo.DateDayName(20170224, 0, 1)", "الجمعة"},
        {"dbo.DateDayName(14450902, 1, 0)", "Monday"},
        {"dbo.DateDayName(0, 0, 0)", ""},
    };
    for (const auto& c : cases) {
        const auto value = db().query(std::string("SELECT ") + c.call).rows.at(0).at(0);
        if (!c.expected)
            EXPECT_TRUE(value.isNull()) << c.call << " gave " << value;
        else
            EXPECT_EQ(value.asString(), c.expected) << c.call;
    }
}

TEST_P(NewClubDatabase, FunctionsAgreeWithTheLibraryOnManyDays)
{
    Build(nullptr);
    // Every date goes through the SQL functions in a single query, so the engine's functions and
    // the library are compared row by row.
    db().execute("CREATE TABLE probe (d INTEGER, h INTEGER)");
    std::vector<std::pair<int, int>> days;
    for (int y : {1900, 1999, 2000, 2024, 2099})
        for (int m = 1; m <= 12; ++m)
            for (int d : {1, 15, 28, 29, 30, 31})
                days.push_back({y * 10000 + m * 100 + d, 0});
    for (int y : {1300, 1420, 1445, 1446, 1499})
        for (int m = 1; m <= 12; ++m)
            for (int d : {1, 17, 29, 30})
                days.push_back({y * 10000 + m * 100 + d, 1});
    {
        data::Transaction transaction(db());
        for (const auto& [d, h] : days)
            db().execute("INSERT INTO probe (d, h) VALUES (?, ?)", {d, h});
        // The rows are committed before the query reads them back.
        transaction.commit();
    }
    const auto rs = db().query("SELECT d, h, dbo.DateDayNo(d, h), dbo.IntToDateStr(d, 1) FROM probe");
    ASSERT_EQ(rs.size(), days.size());
    for (const auto& row : rs.rows) {
        const auto expected = DBRoutines::DateDayNo(row[0].asInteger(), row[1].asInteger());
        // An empty library result stands for an impossible date, for which the SQL function must
        // give NULL.
        if (expected)
            EXPECT_EQ(row[2].asInteger(), *expected) << row[0];
        else
            EXPECT_TRUE(row[2].isNull()) << row[0];
        EXPECT_EQ(row[3].asString(), DBRoutines::IntToDateStr(row[0].asInteger(), 1));
    }
}

MORVANELL_ON_BOTH_ENGINES(NewClubDatabase);

TEST(DefaultClubDatabase, IsMadeOnceInTheFolder)
{
    // This test has no fixture, so it registers the routines itself before creating the database.
    DBRoutines::RegisterDBRoutines();
    // The process id keeps parallel test processes apart, and the folder is cleared first so the
    // first call has to create the file.
    const fs::path folder = fs::temp_directory_path() / ("morvanell_default_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    bool created = false;
    const std::string file = EnsureDefaultClubDatabase(folder.string() + "/files", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(file, folder.string() + "/files/MorvanellWeb.db");
    {
        data::ConnectionParams params;
        params.database = file;
        const auto conn = data::connect(params);
        // The default database holds the Admin user as user 2 and a backup path under the given
        // folder.
        EXPECT_EQ(conn->query("SELECT User_name FROM secUsers WHERE User_id = 2").rows[0][0].asString(), "Admin");
        EXPECT_EQ(conn->query("SELECT Setting_value FROM Settings WHERE Setting_id = 4").rows[0][0].asString(),
                  folder.string() + "/files/BackUp/");
    }
    // A second call returns the same path and reports that nothing was created.
    EXPECT_EQ(EnsureDefaultClubDatabase(folder.string() + "/files", &created), file);
    EXPECT_FALSE(created);
    // Only the database file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "files"), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

} // namespace
