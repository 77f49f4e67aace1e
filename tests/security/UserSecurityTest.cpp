// The login operations of TUserSecurity on a club database of each engine.
#include <gtest/gtest.h>

#include "core/Common_Types.h"
#include "core/Privileges.h"
#include "library/T11.h"
#include "library/Tx11AdoConnection.h"
#include "platform/data/SwallowedErrors.h"
#include "security/User_Security.h"
#include "shell/ClubDatabase.h"
#include "shell/DBRoutines.h"
#include "tests/support/DbEngines.h"

namespace {

// Tests the login path of TUserSecurity against a freshly built club database, on each engine that
// MORVANELL_ON_BOTH_ENGINES instantiates. The fixture builds the schema and its first group and
// user through db(), then opens a second Tx11AdoConnection, and TUserSecurity works only through
// that connection. Tests add further users as rows, then check IsAccountValid, Login_User,
// GetAccountInfo and the decoding of its two strings by StrToPrivileges. A first, engine-free test
// checks that the transport and URL text forms give back the typed text.
TEST(TransportForm, GivesBackExactlyTheTypedText)
{
    const std::string texts[] = {"", " ", "a b", "+", "%", "%41", "a+b c%20d", "سارة العلي", "O'Brien",
                                 "pass|word", "tab\there", "😀 emoji", "~-_."};
    for (const auto& t : texts) {
        const auto url = UrlEncodeText(t);
        // Every encoded byte must be plain ASCII, including for the Arabic and emoji inputs.
        for (unsigned char c : url) EXPECT_LT(c, 128) << t;
        EXPECT_EQ(UrlDecodeText(url), t);
        EXPECT_EQ(FromTransportForm(ToTransportForm(t)), t);
    }
    // A space becomes %20 rather than '+', and '+' itself becomes %2B, so the two cannot be
    // confused on decoding.
    EXPECT_EQ(UrlEncodeText("a b+c"), "a%20b%2Bc");
    // Percent signs that start no code stay as they are.
    EXPECT_EQ(UrlDecodeText("100%"), "100%");
    // "%G1" has a non-hex digit and "%4" is cut short, so neither is decoded.
    EXPECT_EQ(UrlDecodeText("%G1%4"), "%G1%4");
}

class UserSecurityTest : public testdb::DbEngineTest {
protected:
    // Runs once before any test of the suite, so the routines and registries exist before the
    // first database is built.
    static void SetUpTestSuite()
    {
        DBRoutines::RegisterDBRoutines();
        InitCommonRegistries();
    }

    void SetUp() override
    {
        // The base SetUp must run first because it provides db() and connectionString().
        testdb::DbEngineTest::SetUp();
        {
            data::Transaction t(db());
            // The group is user 1 with the accented name, Admin is user 2 with password 907, and
            // these are the rows the tests log in against.
            const TClubInitialData init{"Administrators المديرين", "Admin", "907", "/tmp/"};
            BuildClubDatabase(db(), &init);
            t.commit();
        }
        // The ADO connection opens only after the commit, so this second connection reads the
        // committed rows.
        conn.ConnectionString = connectionString();
        conn.Open();
    }

    // The default parent 1 is the group row from SetUp; the password is stored letter-hex encoded,
    // the same form the built database gives Admin's password.
    void AddUser(int id, const std::string& name, const std::string& password, int parent = 1)
    {
        db().execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (?, ?, ?, ?, 36)",
                     {id, parent, name, EncodeLetterHex(password)});
    }

    Tx11AdoConnection conn;
};

// Each case runs twice: IsAccountValid takes the plain text, and Login_User takes the transport
// form of the same name and password; both must agree.
TEST_P(UserSecurityTest, ChecksNameAndPasswordAsStored)
{
    AddUser(3, "O'Brien", "it's \"quoted\"");
    AddUser(4, "سارة", "كلمة سر");
    AddUser(5, "Nopass", "");
    TUserSecurity security(&conn);
    struct Case {
        const char* name;
        const char* password;
        bool valid;
    };
    const Case cases[] = {
        {"Admin", "907", true},
        {"ADMIN", "907", true},                       // names match whatever the letter case
        {"Admin", "907 ", false},                     // passwords match exactly
        {"Admin", "9O7", false},
        {" Admin", "907", false},                     // the name as typed, not trimmed
        {"Administrators المديرين", "", false},      // a group never logs in
        {"Nobody", "907", false},
        {"O'Brien", "it's \"quoted\"", true},
        {"o'brien", "it's", false},
        {"Admin' OR '1'='1", "907", false},
        {"سارة", "كلمة سر", true},
        {"Nopass", "", true},                         // an empty stored password is the empty one
        {"Nopass", " ", false},
        {"Admin|0|TRUE", "907", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(security.IsAccountValid(c.name, c.password), c.valid) << c.name << " / " << c.password;
        EXPECT_EQ(security.Login_User(ToTransportForm(c.name), ToTransportForm(c.password)), c.valid) << c.name;
    }
}

TEST_P(UserSecurityTest, AccountInfoCarriesTheRightsIntoTheSession)
{
    AddUser(3, "Huda", "pw");
    // Features 5 on Cust_List grants Open and Edit but not Add; Features 15 on Check_in grants
    // Delete as well.
    db().execute("INSERT INTO secUsersList (User_id, Sec_ID, Sec_name, Features) VALUES (3, 1, 'Cust_List', 5)");
    db().execute("INSERT INTO secUsersList (User_id, Sec_ID, Sec_name, Features) VALUES (3, 2, 'Check_in', 15)");
    TUserSecurity security(&conn);

    std::string account, screens;
    // The name is looked up regardless of letter case: "HUDA" finds the user stored as "Huda".
    security.GetAccountInfo("HUDA", account, screens);
    TzSecUserInfo user;
    TzSecUsersFormPreviligesArray rights;
    StrToPrivileges(account, screens, user, rights);
    EXPECT_EQ(user.User_id, 3);
    EXPECT_EQ(user.User_name, "Huda");
    EXPECT_EQ(user.Parent_ID, 1);
    EXPECT_TRUE(user.secUser.CanAddUser);      // Features 36: bits 4 and 32
    EXPECT_TRUE(user.secUser.CanViewUserLog);
    EXPECT_FALSE(user.secUser.CanAddGroup);
    EXPECT_TRUE(CheckPermission(rights, "Cust_List", "Open"));
    EXPECT_TRUE(CheckPermission(rights, "Cust_List", "Edit"));
    EXPECT_FALSE(CheckPermission(rights, "Cust_List", "Add"));
    EXPECT_TRUE(CheckPermission(rights, "Check_in", "Delete"));

    // No screen rows: every registered screen with all four rights.
    security.GetAccountInfo("Admin", account, screens);
    EXPECT_EQ(screens, "");
    StrToPrivileges(account, screens, user, rights);
    EXPECT_EQ(user.User_id, 2);
    // StrToPrivileges expands the empty screens text into one entry per registered screen.
    EXPECT_EQ(rights.size(), RegisteredScreenTable().size());
    EXPECT_TRUE(CheckPermission(rights, "Cust_List", "Delete"));

    security.GetAccountInfo("Nobody", account, screens);
    // An unknown user gives an empty account text.
    EXPECT_EQ(account, "");
}

TEST_P(UserSecurityTest, ANameHoldingTheSeparatorGivesNoAccount)
{
    AddUser(3, "a|0|TRUE", "pw");
    TUserSecurity security(&conn);
    // The outputs start non-empty, so the checks below prove GetAccountInfo clears them.
    std::string account = "x", screens = "y";
    security.GetAccountInfo("a|0|TRUE", account, screens);
    EXPECT_EQ(account, "");
    EXPECT_EQ(screens, "");
    EXPECT_FALSE(security.ErrorMsg.empty());
}

TEST_P(UserSecurityTest, AGoneOrBrokenDatabaseRefusesEveryone)
{
    TUserSecurity security(&conn);
    {
        // Counts the errors swallowed inside this scope; exactly one is expected, from reading the
        // dropped table.
        data::ExpectSwallowedErrors expected;
        db().execute("DROP TABLE secUsersList");
        std::string account, screens;
        security.GetAccountInfo("Admin", account, screens);
        EXPECT_EQ(account, "");  // not "every right": the rights could not be read
        EXPECT_EQ(expected.count(), 1u);
    }
    // With the connection closed no account is valid, and a TUserSecurity built on nullptr refuses
    // too.
    conn.Close();
    EXPECT_FALSE(security.IsAccountValid("Admin", "907"));
    TUserSecurity none(nullptr);
    EXPECT_FALSE(none.IsAccountValid("Admin", "907"));
}

MORVANELL_ON_BOTH_ENGINES(UserSecurityTest);

}  // namespace
