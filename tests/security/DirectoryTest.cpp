// The directory checks against the test domain CLUB that scripts/test-services.sh serves with slapd
// (scripts/test-directory/directory.ldif lists its accounts).
#include <gtest/gtest.h>
#include <ldap.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/CoreSession.h"
#include "library/T11.h"
#include "security/LDAP/ADSI.h"
#include "security/LDAP/adshlp.h"

namespace {

// Gives an empty string for an unset variable, so callers test empty() instead of checking for
// null.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Each test gets its own session whose database folder is a temporary directory, and reads the
// directory's address, base and domain from the MORVANELL_LDAP_* environment variables.
class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FAIL() records a fatal failure and returns from SetUp; gtest then skips the test body,
        // so a missing directory shows as a failure rather than a pass.
        if (Env("MORVANELL_LDAP_URI").empty())
            FAIL() << "MORVANELL_LDAP_URI is not set: run the tests through scripts/test.sh, which starts the "
                      "test directory (or scripts/test-services.sh start DIR and load DIR/env).";
        // The process id keeps parallel test processes apart; tests in one process reuse this
        // folder, and TearDown empties it between them.
        folder = std::filesystem::temp_directory_path() / ("directory-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Log() expects the session's log file directly inside this folder, so the path ends with
        // a separator.
        session.DatabasePath = folder.string() + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Timeout is kept short so that tests aimed at an unreachable server end quickly.
    static TDirectorySettings Settings()
    {
        TDirectorySettings s;
        s.Address = Env("MORVANELL_LDAP_URI");
        s.Base = Env("MORVANELL_LDAP_BASE");
        s.Domain = Env("MORVANELL_LDAP_DOMAIN");
        s.Timeout = 3;
        return s;
    }

    // Rereads the whole log on every call, so it sees entries written since the last one; an
    // absent file gives an empty string and the find() checks fail.
    std::string Log() const
    {
        std::ifstream in(folder / "Morvanell.LOG");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Adds an account for the user this test runs as (the server's own account), unless the
    // directory has it already.
    static void AddProcessAccount(const std::string& name)
    {
        LDAP* ld = nullptr;
        // ASSERT_* in this void helper only returns from the helper, so the calling test continues
        // after a failed connect or bind.
        ASSERT_EQ(ldap_initialize(&ld, Env("MORVANELL_LDAP_URI").c_str()), LDAP_SUCCESS);
        int version = LDAP_VERSION3;
        // Set before the bind so the whole exchange uses LDAPv3.
        ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
        std::string password = Env("MORVANELL_LDAP_ADMIN_PASSWORD");
        // The berval points into password's buffer without a copy, so password has to outlive the
        // bind call.
        berval cred{static_cast<ber_len_t>(password.size()), password.data()};
        ASSERT_EQ(ldap_sasl_bind_s(ld, Env("MORVANELL_LDAP_ADMIN_DN").c_str(), LDAP_SASL_SIMPLE, &cred, nullptr,
                                   nullptr, nullptr),
                  LDAP_SUCCESS);
        // Every value array ends in nullptr as the LDAP API requires; cn and sn share one array
        // holding the account name.
        char* classes[] = {const_cast<char*>("user"), nullptr};
        char* cn[] = {const_cast<char*>(name.c_str()), nullptr};
        char* account[] = {const_cast<char*>(name.c_str()), nullptr};
        char* control[] = {const_cast<char*>("512"), nullptr};
        // Each LDAPMod is operation, attribute, values; the inner braces fill the first member of
        // the values union, the string array.
        LDAPMod objectClass{LDAP_MOD_ADD, const_cast<char*>("objectClass"), {classes}};
        LDAPMod cnMod{LDAP_MOD_ADD, const_cast<char*>("cn"), {cn}};
        LDAPMod snMod{LDAP_MOD_ADD, const_cast<char*>("sn"), {cn}};
        LDAPMod accountMod{LDAP_MOD_ADD, const_cast<char*>("sAMAccountName"), {account}};
        LDAPMod controlMod{LDAP_MOD_ADD, const_cast<char*>("userAccountControl"), {control}};
        LDAPMod* mods[] = {&objectClass, &cnMod, &snMod, &accountMod, &controlMod, nullptr};
        // The entry is placed under ou=Staff below the configured base.
        const std::string dn = "cn=" + name + ",ou=Staff," + Env("MORVANELL_LDAP_BASE");
        const int rc = ldap_add_ext_s(ld, dn.c_str(), mods, nullptr, nullptr);
        // An existing entry counts as success, so the helper can run again in the same directory
        // without cleanup; any other code is printed as the library's message.
        EXPECT_TRUE(rc == LDAP_SUCCESS || rc == LDAP_ALREADY_EXISTS) << ldap_err2string(rc);
        ldap_unbind_ext_s(ld, nullptr, nullptr);
    }

    std::filesystem::path folder;
    TCoreSession session;
    // Members are built in declaration order, so session exists before scope takes it and outlives
    // it.
    TCoreSessionScope scope{session};
};

// GetUser2 accepts the short domain and the dotted domain alike, keeps the user name as typed in
// UID, and returns the groups comma-separated, empty when there are none.
TEST_F(DirectoryTest, ReadsAnAccountWithItsStateAndGroups)
{
    TADSI adsi(Settings());
    TADSIUserInfo sara;
    ASSERT_TRUE(adsi.GetUser2("CLUB", "sara", sara));
    EXPECT_EQ(sara.UID, "sara");
    EXPECT_EQ(sara.UserName, "Sara Haddad");
    EXPECT_EQ(sara.Description, "Front desk");
    EXPECT_FALSE(sara.Disabled);
    EXPECT_FALSE(sara.LockedOut);
    EXPECT_FALSE(sara.Password.Expired);
    EXPECT_FALSE(sara.Password.CannotChange);
    EXPECT_FALSE(sara.Password.NeverExpires);
    EXPECT_EQ(sara.Groups, "Reception,Managers");

    TADSIUserInfo khalid;
    ASSERT_TRUE(adsi.GetUser2("club.test", "KHALID", khalid));
    EXPECT_EQ(khalid.UID, "KHALID");
    EXPECT_EQ(khalid.UserName, "خالد العتيبي");
    // This account has all three password flags set, the reverse of the first account, so each
    // flag is seen in both states.
    EXPECT_TRUE(khalid.Password.Expired);
    EXPECT_TRUE(khalid.Password.CannotChange);
    EXPECT_TRUE(khalid.Password.NeverExpires);
    EXPECT_EQ(khalid.Groups, "");
}

TEST_F(DirectoryTest, AuthenticatesOnlyUsableAccountsOfTheDomain)
{
    struct Case {
        const char* domain;
        const char* user;
        const char* group;
        bool accepted;
    };
    // Domain and user match without regard to case, while the group has to be one the account
    // belongs to.
    const Case cases[] = {
        {"CLUB", "sara", "", true},
        {"club", "Sara", "", true},
        {"club.test", "sara", "managers", true},
        {"CLUB", "sara", "Mana", false},       // part of a group name is no group
        {"CLUB", "omar", "", false},           // locked out
        {"CLUB", "layla", "", false},          // disabled
        {"CLUB", "nobody", "", false},         // no such account
        {"OTHER", "sara", "", false},          // another domain
        {"CLUB", "*", "", false},              // no wildcard reaches the search
        {"CLUB", "sara)(cn=*", "", false},
    };
    TADSI adsi(Settings());
    // One TADSI serves every case, so a refusal must leave it usable for the next one.
    for (const auto& c : cases)
        EXPECT_EQ(adsi.Authenticate2(c.domain, c.user, c.group), c.accepted) << c.domain << "/" << c.user;
    // Authenticate2 writes its reasons under the GetUser2: prefix, and each Log() call rereads the
    // file.
    EXPECT_NE(Log().find("GetUser2:The domain has no account \"nobody\"."), std::string::npos) << Log();
    // The refusal names the short domain derived from the settings.
    EXPECT_NE(Log().find("GetUser2:The domain \"OTHER\" is not the directory's domain \"CLUB\"."), std::string::npos);
}

TEST_F(DirectoryTest, BindsWithTheLoginCredentials)
{
    TADSI adsi(Settings());
    // With login credentials set, TADSI binds as this user, and the lookups that follow run under
    // that bind.
    adsi.LoginUserName = "sara@CLUB";
    adsi.LoginPassword = "Sara-2024";
    EXPECT_TRUE(adsi.Authenticate2("CLUB", "sara", ""));
    // Signed in as one user, another account of the domain can be read.
    TADSIUserInfo omar;
    EXPECT_TRUE(adsi.GetUser2("CLUB", "omar", omar));
    EXPECT_TRUE(omar.LockedOut);

    // Changing the case of one letter is refused, so passwords are compared with case.
    adsi.LoginPassword = "sara-2024";
    EXPECT_FALSE(adsi.Authenticate2("CLUB", "sara", ""));
    // The message carries the account's DN, so the account was found before the bind was refused.
    EXPECT_NE(Log().find("GetUser2:The directory refused the credentials of cn=Sara Haddad"), std::string::npos)
        << Log();
    // An empty password would be an anonymous bind that the directory accepts.
    adsi.LoginPassword = "";
    // The refusal comes before any bind, and the log records a missing password rather than a
    // directory answer.
    EXPECT_FALSE(adsi.Authenticate2("CLUB", "sara", ""));
    EXPECT_NE(Log().find("GetUser2:No password given for"), std::string::npos);
}

TEST_F(DirectoryTest, EmptyArgumentsMeanTheServersOwnAccountAndDomain)
{
    TADSI adsi(Settings());
    // CurrentUserName is the process's own account; the fixture adds it to the directory so the
    // empty-argument lookup has an entry to find.
    ASSERT_FALSE(adsi.CurrentUserName().empty());
    EXPECT_EQ(adsi.CurrentDomain(), "CLUB");
    AddProcessAccount(adsi.CurrentUserName());
    TADSIUserInfo self;
    ASSERT_TRUE(adsi.GetUser2("", "", self));
    // UserName equals the login name here because AddProcessAccount gives the entry no other name.
    EXPECT_EQ(self.UserName, adsi.CurrentUserName());
    EXPECT_TRUE(adsi.Authenticate2("", adsi.CurrentUserName(), ""));

    // Without a configured domain, the first part of the base stands for it.
    auto settings = Settings();
    settings.Domain.clear();
    EXPECT_EQ(TADSI(settings).CurrentDomain(), "CLUB");
}

TEST_F(DirectoryTest, AnUnreachableOrUnconfiguredDirectoryIsARefusalThatTheLogExplains)
{
    auto settings = Settings();
    // No directory listens at this address, so the connect fails and the library's own error text
    // reaches the log.
    settings.Address = "ldap://127.0.0.1:1";
    TADSI unreachable(settings);
    EXPECT_FALSE(unreachable.Authenticate2("CLUB", "sara", ""));
    EXPECT_NE(Log().find("GetUser2:"), std::string::npos);
    EXPECT_NE(Log().find("Can't contact LDAP server"), std::string::npos) << Log();

    // An empty Address is refused before any connection is tried.
    settings.Address.clear();
    TADSI none(settings);
    EXPECT_FALSE(none.Authenticate2("CLUB", "sara", ""));
    EXPECT_NE(Log().find("GetUser2:No directory is configured"), std::string::npos);
}

TEST_F(DirectoryTest, StartTLSNeedsTheCertificateThatSignsTheDirectory)
{
    auto settings = Settings();
    // With StartTLS the login succeeds only when CAFile names the authority that signed the test
    // directory; without it the login is refused rather than carried on unencrypted.
    settings.StartTLS = true;
    settings.CAFile = Env("MORVANELL_LDAP_CA");
    EXPECT_TRUE(TADSI(settings).Authenticate2("CLUB", "sara", ""));
    settings.CAFile.clear();
    EXPECT_FALSE(TADSI(settings).Authenticate2("CLUB", "sara", ""));
    EXPECT_NE(Log().find("The directory refused an encrypted connection"), std::string::npos) << Log();
}

TEST_F(DirectoryTest, SettingsComeFromTheDirectorySectionOfTheIniFile)
{
    // IniFile is a global; it points at a file in the test folder while FromIni reads, and is
    // restored right after so later code sees the original path.
    const auto saved = IniFile;
    IniFile = (folder / "MorvanellWeb.ini").string();
    WriteIni("Directory", "Address", "ldaps://dc1.club.local");
    WriteIni("Directory", "Base", "dc=club,dc=local");
    WriteIni("Directory", "StartTLS", "1");
    WriteIni("Directory", "CAFile", "/etc/ssl/club-ca.pem");
    WriteIni("Directory", "BindUser", "cn=reader,dc=club,dc=local");
    // The password is written through EncodeLetterHex and FromIni hands it back as plain text.
    WriteIni("Directory", "BindPassword", EncodeLetterHex("r3ad;er"));
    WriteIni("Directory", "Timeout", "4");
    const auto s = TDirectorySettings::FromIni();
    IniFile = saved;
    EXPECT_EQ(s.Address, "ldaps://dc1.club.local");
    EXPECT_EQ(s.Base, "dc=club,dc=local");
    // No Domain key is written, so ShortDomain comes from the first part of Base in upper case,
    // and IsDomain accepts the dotted form built from the base.
    EXPECT_EQ(s.ShortDomain(), "CLUB");
    EXPECT_TRUE(s.IsDomain("club.local"));
    EXPECT_TRUE(s.StartTLS);
    EXPECT_EQ(s.CAFile, "/etc/ssl/club-ca.pem");
    // AccountAttribute is not in the file, so this is its default.
    EXPECT_EQ(s.AccountAttribute, "sAMAccountName");
    EXPECT_EQ(s.BindUser, "cn=reader,dc=club,dc=local");
    EXPECT_EQ(s.BindPassword, "r3ad;er");
    EXPECT_EQ(s.Timeout, 4);
}

TEST_F(DirectoryTest, EnumeratesAccountsGroupsAndMembers)
{
    TADSI adsi(Settings());
    // OpenContainer takes the short domain; Filter limits the listing to the named classes,
    // matched without regard to case since "Group" finds objects of class group.
    auto container = adsi.OpenContainer("CLUB");
    container->Filter = {"Group"};
    std::vector<TADsObject> groups;
    // The callbacks capture nothing; the vector reaches them through the data pointer passed last.
    EnumerateContainer(*container, [](void* data, const TADsObject& o) {
        static_cast<std::vector<TADsObject>*>(data)->push_back(o);
    }, &groups);
    // The index checks depend on the directory returning the groups in this order.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].Name, "Reception");
    EXPECT_EQ(groups[0].Class, "group");
    // Only the low four bits of GroupType are compared, and the two groups differ there.
    EXPECT_EQ(groups[0].GroupType & 0xF, 2);
    EXPECT_EQ(groups[1].Name, "Managers");
    EXPECT_EQ(groups[1].GroupType & 0xF, 4);

    std::vector<std::string> members;
    // The first group's members are resolved through the same container into name/class pairs, in
    // the order the group lists them.
    EnumerateMembers(*container, groups[0].Members, [](void* data, const TADsObject& o) {
        static_cast<std::vector<std::string>*>(data)->push_back(o.Name + "/" + o.Class);
    }, &members);
    EXPECT_EQ(members, (std::vector<std::string>{"sara/user", "omar/user"}));

    container->Filter = {"user"};
    std::vector<std::string> users;
    EnumerateContainer(*container, [](void* data, const TADsObject& o) {
        static_cast<std::vector<std::string>*>(data)->push_back(o.Name);
    }, &users);
    // Users are checked by presence only, since the container may also hold the account
    // AddProcessAccount adds.
    for (const char* name : {"sara", "omar", "layla", "khalid"})
        EXPECT_NE(std::find(users.begin(), users.end(), name), users.end()) << name;

    adsi.LoginUserName = "sara@CLUB";
    // A refused bind makes OpenContainer throw EDirectoryError, whereas GetUser2 and Authenticate2
    // report a refusal as false.
    adsi.LoginPassword = "wrong";
    EXPECT_THROW(adsi.OpenContainer("CLUB"), EDirectoryError);
}

// IsInGroupList trims the name, ignores case and matches only whole comma-separated entries, so an
// empty name or an empty list never matches.
TEST(IsInGroupList, MatchesWholeElementsIgnoringCase)
{
    struct Case {
        const char* group;
        const char* groups;
        bool in;
    };
    const Case cases[] = {
        {"Reception", "Reception", true}, {"reception", "RECEPTION", true}, {" Managers ", "Reception,Managers", true},
        {"Mana", "Reception,Managers", false}, {"", "Reception", false}, {"Reception", "", false},
        {"Front Desk", "Reception,front desk", true}, {"desk", "Reception,front desk", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsInGroupList(c.group, c.groups), c.in) << c.group << " in " << c.groups;
}

}  // namespace
