// The connect road of a session (TZEMAdoConnection::DoConnectDB) and the first run, on both engines:
// the ini file, Database.ini, the session's connection and dialect, and what the user is shown.
#include "shell/DBConnectionModule.h"

#include <fstream>
#include <sstream>

#include "core/CoreSession.h"
#include "library/T11.h"
#include "platform/data/SwallowedErrors.h"
#include "shell/DB_Upgrade.h"
#include "shell/FirstRun.h"
#include "tests/shell/ShellDbTest.h"
#include "tests/support/RecordingMsgBoxes.h"

namespace {

// Fixture for the connect tests, run on both engines. It uses the test folder from ShellDbTest and
// a TCoreSession that `bound` makes the current session, so code that reads the current session
// sees this one.
class ConnectRoad : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        // IniFile is a global, so the previous value is kept here and put back in TearDown;
        // pointing it at the test folder keeps every ini read and write of the test inside that
        // folder.
        savedIni = IniFile;
        IniFile = Folder() + "MorvanellWeb.ini";
        // DatabasePath is where Database.ini and the session log are looked for; with RTL false,
        // messages come out in English unless a test turns RTL on.
        session.DatabasePath = Folder();
        session.RTL = false;
    }
    void TearDown() override
    {
        IniFile = savedIni;
        // Clears any wizard hook a test installed, since that hook's lambda captures locals of the
        // test; the base TearDown runs last.
        SetNewConnectionWizard(nullptr);
        ShellDbTest::TearDown();
    }

    // A club database of the test's engine, defined in Database.ini as `source`.
    void Define(const std::string& source)
    {
        // The group, user, password and folder seed the club's first user; the connect tests later
        // find exactly one user with Parent_id > 0.
        const TClubInitialData init{"Administrators", "Admin", "907", Folder()};
        TMMConnectionSettings def;
        def.InitConn();
        def.DatabaseName = source;
        // On SQLite the definition is an etAccess entry with a DataPath and the source name. On
        // the server engine the server's own database name replaces `source`, and the host and
        // port go into ServerName as "host:port".
        if (isSqlite()) {
            Create(source, &init);
            def.EngineType = etAccess;
            def.DataPath = Folder();
        } else {
            const auto params = Params(source);
            Create(source, &init);
            def.DatabaseName = params.database;
            def.EngineType = etSQLServer;
            def.ServerName = params.host + ":" + params.port;
            def.SQLUsr = params.user;
            def.SQlpasswrd = params.password;
        }
        // SaveDBSettings writes the entry into Database.ini in the folder; the test stops if it
        // fails, because no later connect could find the definition.
        ASSERT_TRUE(def.SaveDBSettings(Folder()));
        // Kept so tests compare against the name actually saved, which on the server engine is the
        // server database name and not `source`.
        definition = def;
    }

    // Returns the whole session log file from the data folder; tests stream it after a failed
    // assertion so the connection error shows in the test output.
    std::string Log() const
    {
        std::ifstream in(session.DatabasePath + "Morvanell.LOG");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string savedIni;
    // `session` is declared before `bound`; members are built in declaration order and destroyed
    // in reverse, so the scope never refers to a session that has not been built or has already
    // gone.
    TCoreSession session;
    TCoreSessionScope bound{session};
    TMMConnectionSettings definition;
};

TEST_P(ConnectRoad, OpensTheConfiguredDataSourceAndRemembersIt)
{
    Define("club_main");
    WriteIni("Connection", "DataSource", definition.DatabaseName);
    RecordingMsgBoxes boxes;
    // With no connection passed in, DoConnectDB opens session.Conn, which is what the checks below
    // read.
    TZEMAdoConnection z;  // opens the session's own connection
    ASSERT_TRUE(z.DoConnectDB()) << Log();
    Tx11AdoConnection& conn = session.Conn;
    EXPECT_TRUE(conn.Connected());
    EXPECT_TRUE(boxes.boxes.empty());
    // DBType is 1 on SQLite and 2 on the server engine; on both engines the SQL true and false
    // values are 1 and 0.
    EXPECT_EQ(session.Dialect.DBType, isSqlite() ? 1 : 2);
    EXPECT_EQ(session.Dialect.SQLTrue, 1);
    EXPECT_EQ(session.Dialect.SQLFalse, 0);
    EXPECT_EQ(ReadIni("Connection", "DataSource", ""), definition.DatabaseName);
    // After a successful connect, the settings object holds the same connection string the
    // connection was opened with.
    EXPECT_EQ(z.ConnectionSettings->ConnectionString, conn.ConnectionString);
    EXPECT_EQ(conn.DCount("secUsers", "Parent_id > 0"), 1);
    // The upgrade stamps version "2.0.48" into setting 1.
    UpgradeDatabase(conn);
    EXPECT_EQ(conn.ReadSetting(1, "").asString(), "2.0.48");
}

// No DataSource key is written here: the Connection section names a host, a database and an
// encoded login. The connect turns that into a DataSource entry and a Database.ini section named
// after the database.
TEST_P(ConnectRoad, AServerNamedInTheIniFileBecomesTheDataSource)
{
    if (isSqlite()) GTEST_SKIP() << "the section Connection names database servers only";
    const auto params = Params("club_host");
    const TClubInitialData init{"Administrators", "Admin", "907", Folder()};
    Create("club_host", &init);
    WriteIni("Connection", "Host", params.host + ":" + params.port);
    WriteIni("Connection", "Data source", params.database);
    // The user name and password are written with EncodeLetterHex, the form in which the connect
    // code reads them from the ini file.
    WriteIni("Connection", "User name", EncodeLetterHex(params.user));
    WriteIni("Connection", "Password", EncodeLetterHex(params.password));
    RecordingMsgBoxes boxes;
    Tx11AdoConnection conn;
    // When a connection is passed in, DoConnectDB opens that one and not the session's own.
    TZEMAdoConnection z(&conn);
    ASSERT_TRUE(z.DoConnectDB()) << Log();
    EXPECT_EQ(ReadIni("Connection", "DataSource", ""), params.database);
    EXPECT_TRUE(TIniFile(Folder() + "Database.ini").SectionExists(params.database));
    EXPECT_EQ(session.Dialect.DBType, 2);
}

TEST_P(ConnectRoad, AFailedOpenTellsAsksAndLeavesTheChoiceToTheUser)
{
    Define("club_gone");
    WriteIni("Connection", "DataSource", definition.DatabaseName);
    // The database is gone: the file removed, or the server refusing the login.
    if (isSqlite()) {
        std::filesystem::remove(Folder() + "club_gone.db");
    } else {
        // The saved definition now names a user the server does not have, so the login is refused.
        // The password also holds ';' and '=' characters.
        definition.SQlpasswrd = "wrong password; with = signs";
        definition.SQLUsr = "nobody_here";
        ASSERT_TRUE(definition.SaveDBSettings(Folder()));
    }
    // The dialect is reset so that the check below shows that DoConnectDB set it from the
    // definition even though the open failed.
    session.Dialect = TDBDialect{};
    for (const bool yes : {false, true}) {
        // With Pending, the question is recorded but not answered, so DoConnectDB returns first;
        // boxes.answer below then runs whatever depends on the answer.
        RecordingMsgBoxes boxes(true);
        boxes.autoAnswer = RecordingMsgBoxes::Pending;
        session.RTL = true;
        Tx11AdoConnection conn;
        TZEMAdoConnection z(&conn);
        // Session RTL and the connection's BiDiMode together make both boxes come out in Arabic;
        // the log line stays in English and carries the database name.
        z.BiDiMode = bdRightToLeft;
        EXPECT_FALSE(z.DoConnectDB());
        EXPECT_FALSE(conn.Connected());
        // The dialect follows the definition even though the open failed.
        EXPECT_EQ(session.Dialect.DBType, isSqlite() ? 1 : 2);
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].kind, RecordedBox::Error);
        EXPECT_EQ(boxes.boxes[0].text, "خطأ فى الإتصال بقاعدة البيانات.");
        EXPECT_EQ(boxes.boxes[1].kind, RecordedBox::Question);
        EXPECT_EQ(boxes.boxes[1].text, "انشاء اتصال جديد");
        EXPECT_NE(Log().find("Error in Datbase Connecttion. " + definition.DatabaseName + ": "), std::string::npos)
            << Log();
        // "x" is written first so the answer's effect shows: No leaves it and keeps
        // ConnectionSettings. Yes writes "0", shows one information box and clears
        // ConnectionSettings.
        WriteIni("Language", "LastLanguage", "x");
        boxes.answer(yes);
        if (!yes) {
            EXPECT_EQ(boxes.boxes.size(), 2u);
            EXPECT_EQ(ReadIni("Language", "LastLanguage", ""), "x");
            EXPECT_NE(z.ConnectionSettings, nullptr);
        } else {
            ASSERT_EQ(boxes.boxes.size(), 3u);
            EXPECT_EQ(boxes.boxes[2].kind, RecordedBox::Information);
            EXPECT_EQ(boxes.boxes[2].text, "معالج إنشاء قاعدة بيانات جديدة غير متوفر بعد.");
            EXPECT_EQ(ReadIni("Language", "LastLanguage", ""), "0");
            EXPECT_EQ(z.ConnectionSettings, nullptr);
        }
        // The upgrade that follows on the closed connection does nothing.
        EXPECT_FALSE(UpgradeDatabase(conn));
    }
}

// An empty DataSource and a name that has no Database.ini section are handled alike: no error or
// question box, the wizard hook runs once, LastLanguage becomes "0" and the settings are cleared.
TEST_P(ConnectRoad, NothingConfiguredOffersTheWizardAtOnce)
{
    Define("club_defined");
    for (const char* source : {"", "not_defined"}) {
        WriteIni("Connection", "DataSource", source);
        RecordingMsgBoxes boxes;
        int wizardShown = 0;
        // Each pass installs a new hook that captures that pass's counter; TearDown clears the
        // last hook.
        SetNewConnectionWizard([&] { ++wizardShown; });
        Tx11AdoConnection conn;
        TZEMAdoConnection z(&conn);
        EXPECT_FALSE(z.DoConnectDB());
        EXPECT_TRUE(boxes.boxes.empty());  // no error and no question
        EXPECT_EQ(wizardShown, 1);
        EXPECT_EQ(ReadIni("Language", "LastLanguage", ""), "0");
        EXPECT_EQ(z.ConnectionSettings, nullptr);
        EXPECT_FALSE(conn.Connected());
    }
}

TEST_P(ConnectRoad, SpecificConnectionOperations)
{
    Define("club_ops");
    Tx11AdoConnection conn;
    TZEMAdoConnection z(&conn);
    // The settings are given directly, so none of these calls goes through DoConnectDB.
    z.ConnectionSettings = std::make_unique<TMMConnectionSettings>(definition);
    const std::string text = z.GetSpecificConnection();
    EXPECT_FALSE(text.empty());
    // OpenSpecificConnection opens a connection of its own from ConnectionSettings, so `conn`
    // stays closed. It also writes the entry's name as DataSource and stores the string that
    // GetSpecificConnection returned.
    ASSERT_TRUE(z.OpenSpecificConnection());
    EXPECT_FALSE(conn.Connected());  // it opened a connection of its own
    EXPECT_EQ(ReadIni("Connection", "DataSource", ""), definition.DatabaseName);
    EXPECT_EQ(z.ConnectionSettings->ConnectionString, text);

    Tx11AdoConnection own;
    own.ConnectionString = text;
    own.Open();
    std::vector<std::string> tables;
    // FillTableList reads the table names through the given open connection; names are compared
    // without regard to case.
    z.FillTableList(tables, own);
    EXPECT_NE(std::find_if(tables.begin(), tables.end(), [](const std::string& t) { return SameTextAscii(t, "secUsers"); }),
              tables.end());
    // The field list is quoted, comma-separated and in column order; a table that does not exist
    // gives an empty string.
    EXPECT_TRUE(SameTextAscii(z.GetTableFields("secUsersList", own), "\"User_id\",\"Sec_ID\",\"Sec_name\",\"Features\""));
    EXPECT_EQ(z.GetTableFields("no_such_table", own), "");
    EXPECT_TRUE(z.ValidateApplicationDatabase(own));

    RecordingMsgBoxes boxes;
    if (isSqlite()) {
        // The file-based opener gives a connection for an existing file and nullptr for a missing
        // one; the server opener gives nullptr for an unknown login. Neither case shows a box, as
        // the check after the branch requires.
        EXPECT_NE(z.GetAccessADOConnection(Folder() + "club_ops.db", "kol.tarimena"), nullptr);
        EXPECT_EQ(z.GetAccessADOConnection(Folder() + "missing.db", ""), nullptr);
    } else {
        const auto server = Server();
        const auto host = server.host + ":" + server.port;
        EXPECT_NE(z.GetSQLADOConnection(host, server.user, server.password, "Master", false), nullptr);
        EXPECT_EQ(z.GetSQLADOConnection(host, "nobody_here", "x", "Master", false), nullptr);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// PrepareFirstRun creates a database only when no DataSource is named.
TEST_P(ConnectRoad, FirstRunMakesTheDefaultDatabaseOnlyWhenNothingIsConfigured)
{
    // On the server engine it creates the named server database and no local file.
    if (isPostgres()) {
        // A server named in the ini file gets its club database when it has none of that name.
        const auto params = Params("club_first");
        WriteIni("Connection", "Host", params.host + ":" + params.port);
        WriteIni("Connection", "Data source", params.database);
        WriteIni("Connection", "User name", EncodeLetterHex(params.user));
        WriteIni("Connection", "Password", EncodeLetterHex(params.password));
        const auto run = PrepareFirstRun(Folder());
        EXPECT_TRUE(run.Created);
        EXPECT_EQ(run.DataSource, params.database);
        EXPECT_FALSE(std::filesystem::exists(Folder() + "MorvanellWeb.db"));
        RecordingMsgBoxes boxes;
        Tx11AdoConnection conn;
        TZEMAdoConnection z(&conn);
        ASSERT_TRUE(z.DoConnectDB()) << Log();
        EXPECT_EQ(conn.DLookup("secUsers", "User_name", "Parent_id > 0").asString(), "Admin");
        // After the connect, a second PrepareFirstRun creates nothing.
        EXPECT_FALSE(PrepareFirstRun(Folder()).Created);
        // Once a data source is named, nothing is made.
        EXPECT_EQ(ReadIni("Connection", "DataSource", ""), params.database);
        EXPECT_FALSE(PrepareFirstRun(Folder()).Created);
        return;
    }
    // On SQLite, with nothing configured, it creates MorvanellWeb.db in the folder and names it as
    // DataSource.
    const auto run = PrepareFirstRun(Folder());
    EXPECT_TRUE(run.Created);
    EXPECT_EQ(run.DataSource, "MorvanellWeb");
    EXPECT_EQ(run.DatabaseFile, Folder() + "MorvanellWeb.db");
    EXPECT_EQ(ReadIni("Connection", "DataSource", ""), "MorvanellWeb");

    RecordingMsgBoxes boxes;
    Tx11AdoConnection conn;
    TZEMAdoConnection z(&conn);
    ASSERT_TRUE(z.DoConnectDB()) << Log();
    EXPECT_EQ(conn.DLookup("secUsers", "User_name", "Parent_id > 0").asString(), "Admin");
    // The stored password is encoded; decoding it gives the seed password "907".
    EXPECT_EQ(DecodeLetterHex(conn.DLookup("secUsers", "User_pass", "Parent_id > 0").asString()), "907");

    // A second start changes nothing.
    const auto again = PrepareFirstRun(Folder());
    EXPECT_FALSE(again.Created);
    EXPECT_EQ(again.DataSource, "MorvanellWeb");
}

// Instantiates every TEST_P of this fixture on both engines.
MORVANELL_ON_BOTH_ENGINES(ConnectRoad);

TEST(ConnectRoadText, ServerConnectionStrings)
{
    TZEMAdoConnection z;
    // With integrated security, the user and password are left out in favour of SSPI; without it
    // they appear as User ID and Password. A host written as "db1,5433" passes through unchanged.
    EXPECT_EQ(z.GetSQLConnectionStr("db1", "clerk", "secret", "Club", true),
              "Provider=SQLOLEDB.1;Data Source = db1;Integrated Security=SSPI;Persist Security Info=True;"
              "Initial Catalog=Club;");
    EXPECT_EQ(z.GetSQLConnectionStr("db1,5433", "clerk", "secret", "Club", false),
              "Provider=SQLOLEDB.1;Data Source = db1,5433;Persist Security Info=False;User ID = clerk;"
              "Password = secret;Initial Catalog=Club;");
    // A password that holds ';' or quotes cannot cut the string or add keys.
    const auto text = z.GetSQLConnectionStr("db1", "clerk", "a;Host=evil\"x", "Club", false);
    // Parsing the string back gives the password with its ';', '=' and '"' as one value, while the
    // host, database and engine stay as built.
    const auto params = data::ConnectionParams::parse(text);
    EXPECT_EQ(params.password, "a;Host=evil\"x");
    EXPECT_EQ(params.host, "db1");
    EXPECT_EQ(params.database, "Club");
    EXPECT_EQ(params.engine, data::Engine::Postgres);
}

TEST(ConnectRoadText, DatabaseFolder)
{
    // The process id in the folder name keeps parallel test runs apart.
    const auto root = std::filesystem::temp_directory_path() / ("dbfolder-" + std::to_string(::getpid()));
    const std::string start = (root / "club/app").string() + "/";
    std::filesystem::create_directories(start + "files");
    struct Case {
        const char* value;  // nullptr: no DatabasePath.ini
        std::string folder;
    };
    // DatabaseFolderOf reads files/DatabasePath.ini. With no file it gives "files/", and an empty
    // value gives the start folder itself. Relative values, with '\' as a separator, resolve
    // against the start folder, so "..\data" climbs one level to club/data/. An absolute path is
    // kept, and a trailing '/' is always added.
    const Case cases[] = {
        {nullptr, start + "files/"},
        {"", start},
        {"data", start + "data/"},
        {".\\data", start + "data/"},
        {"..\\data", (root / "club/data").string() + "/"},
        {"../../shared/club", (root / "shared/club").string() + "/"},
        {"/srv/club", "/srv/club/"},
    };
    for (const auto& c : cases) {
        // The file is removed before each case so that the no-file case does not see one left by a
        // previous case.
        std::filesystem::remove(start + "files/DatabasePath.ini");
        if (c.value) TIniFile(start + "files/DatabasePath.ini").WriteString("path", "current", c.value);
        EXPECT_EQ(DatabaseFolderOf(start), c.folder) << (c.value ? c.value : "(no file)");
    }
    std::filesystem::remove_all(root);
}

} // namespace
