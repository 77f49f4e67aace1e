// The creation operations of TZEMAdoConnection on both engines: what the wizard gets back and
// what the user is shown.

#include "shell/DBConnectionModule.h"

#include "core/CoreSession.h"
#include "library/T11.h"
#include "shell/DB_Upgrade.h"
#include "tests/shell/ShellDbTest.h"
#include "tests/support/RecordingMsgBoxes.h"

namespace {

// Fixture that creates databases the way the new-connection wizard does, on the test's engine.
class ZEMAdoConnection : public ShellDbTest {
protected:
    // Creates the database `name` as the wizard does for this engine.
    bool CreateAsWizard(TZEMAdoConnection& z, const std::string& name, TMMConnectionSettings& set)
    {
        // The group name holds Arabic letters as well as Latin ones; the password "907" is checked
        // after creation in its encoded form.
        set.AdminGroupName = "Administrators المديرين";
        set.AdminUserName = "Admin";
        set.AdminUserPass = "907";
        set.InitUSerData = true;
        if (isSqlite()) {
            set.DataPath = Folder();
            set.DatabaseName = name;
            return z.CreateNewAccessDatabase(set);
        }
        const auto server = Server();
        // On the server engine the database gets the name ServerDatabaseName gives it, and ":port"
        // is added to the host only when the server has a port.
        const std::string full = ServerDatabaseName(name);
        std::string host = server.host + (server.port.empty() ? "" : ":" + server.port);
        return z.CreateNewSQLServerDatabase(full, "", "", false, host, server.user, server.password, set, true);
    }
};

TEST_P(ZEMAdoConnection, CreatesADatabaseThatConnectsAndNeedsNoUpgrade)
{
    TCoreSession session;
    // The backup folder stored as setting 4 comes from this path, so "/srv/club/files/" becomes
    // "/srv/club/files/BackUp/".
    session.DatabasePath = "/srv/club/files/";
    TCoreSessionScope bound(session);
    RecordingMsgBoxes boxes;
    TZEMAdoConnection z;
    TMMConnectionSettings set;
    ASSERT_TRUE(CreateAsWizard(z, "wizard_new", set));
    EXPECT_TRUE(boxes.boxes.empty());

    Tx11AdoConnection conn;
    conn.ConnectionString = isSqlite() ? set.ConnectionString : Params("wizard_new").toString();
    conn.Open();
    EXPECT_EQ(conn.ReadSetting(1, "").asString(), "2.0.48");
    EXPECT_EQ(conn.ReadSetting(4, "").asString(), "/srv/club/files/BackUp/");
    EXPECT_EQ(DecodeLetterHex(conn.DLookup("secUsers", "User_pass", "User_id = 2").asString()), "907");
    // A new database is already at 2.0.48, so the upgrade only adds the single Table_List row.
    UpgradeDatabase(conn);
    EXPECT_EQ(conn.DCount("Table_List", ""), 1);
}

TEST_P(ZEMAdoConnection, AFailedCreationSaysSoInTheSessionsLanguage)
{
    RecordingMsgBoxes boxes;
    TZEMAdoConnection z;
    z.BiDiMode = bdRightToLeft;
    TMMConnectionSettings first;
    ASSERT_TRUE(CreateAsWizard(z, "wizard_twice", first));
    TMMConnectionSettings second;
    // Creating the same name a second time fails with exactly one box. Because BiDiMode is
    // right-to-left, the box's text ends with the Arabic creation-error message.
    EXPECT_FALSE(CreateAsWizard(z, "wizard_twice", second));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.ends_with("خطأ عند إنشاء قاعدة البيانات.")) << boxes.boxes[0].text;
}

TEST_P(ZEMAdoConnection, ReadSQLRunsAsOneScript)
{
    TZEMAdoConnection z;
    Tx11AdoConnection conn;
    conn.ConnectionString = connectionString();
    conn.Open();
    // ReadSQL gives the engine's whole script as one text, run by a single Exec. It leaves 65 rows
    // in Lists and defines dbo.DateDayName.
    EXPECT_TRUE(conn.Exec(z.ReadSQL(isSqlite() ? etAccess : etSQLServer, true))) << conn.ErrorMessage;
    EXPECT_EQ(conn.DCount("Lists", ""), 65);
    EXPECT_EQ(conn.DLookup("Lists", "dbo.DateDayName(20170224, 0, 0)", "List_id = 1 AND Item_id = 1").asString(), "Friday");
}

MORVANELL_ON_BOTH_ENGINES(ZEMAdoConnection);

TEST(ZEMAdoConnectionServer, NamesTheServerItsPortAndLogin)
{
    // "host,port" is split at the comma, and the "Master" database maps to "postgres".
    auto p = TZEMAdoConnection::ServerConnectionParams("db.club.local,5433", "clerk", "s;e=cret", "Master", false);
    EXPECT_EQ(p.host, "db.club.local");
    EXPECT_EQ(p.port, "5433");
    EXPECT_EQ(p.database, "postgres");
    EXPECT_EQ(p.password, "s;e=cret");
    // With integrated security the user and password come back empty, while the database is kept.
    p = TZEMAdoConnection::ServerConnectionParams("localhost", "clerk", "secret", "Club", true);
    EXPECT_EQ(p.host, "localhost");
    EXPECT_TRUE(p.port.empty());
    EXPECT_TRUE(p.user.empty());
    EXPECT_TRUE(p.password.empty());
    EXPECT_EQ(p.database, "Club");
}

TEST(ZEMAdoConnectionServer, ADropThatFailsSaysSo)
{
    RecordingMsgBoxes boxes;
    TZEMAdoConnection z;
    // Nothing listens on port 1 of the loopback address, so the drop fails and shows its English
    // message once.
    EXPECT_FALSE(z.DropSQLDB("club", false, "127.0.0.1:1", "nobody", ""));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "No Authority to Delete the MS SQL Server Database,Please tell Administrator to delete it Manualy.");
}

} // namespace
