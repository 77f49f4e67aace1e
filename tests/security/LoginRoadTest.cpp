// The road of a browser session on both engines, driven in-process as a browser would: the main
// form's first show connects, the login dialog checks the user, the main form opens its navigation,
// the language switch and the log-off restart the session; the daily e-mail and the disabling
// worker start as their hooks allow.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/AppSettings.h"
#include "core/Privileges.h"
#include "library/T11.h"
#include "platform/web/TestDriver.h"
#include "security/LDAP/ADSI.h"
#include "security/Sec_Login.h"
#include "shell/ClubDatabase.h"
#include "shell/DBRoutines.h"
#include "shell/Main.h"
#include "shell/MainModule.h"
#include "tests/support/DbEngines.h"

namespace {

using web::ModalResult;

// Each test builds a fresh club database on the engine its parameter selects, points the session
// path globals at a temporary folder and registers the main module and form on its own
// web::Application; TearDown undoes the hooks and globals.
class LoginRoad : public testdb::DbEngineTest {
protected:
    // The registries are shared by the whole process, so they are filled once for the suite rather
    // than once per test.
    static void SetUpTestSuite()
    {
        DBRoutines::RegisterDBRoutines();
        InitCommonRegistries();
        RegisterLoginDialog();
    }

    void SetUp() override
    {
        testdb::DbEngineTest::SetUp();
        // The counter gives each test its own folder inside one process, which the pid alone would
        // not.
        static int counter = 0;
        start = std::filesystem::temp_directory_path()
                / ("login-road-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(start / "files");
        // The five globals are saved in this order and restored by index in TearDown, because
        // SetSessionPathGlobals overwrites them.
        saved = {::AppPath, ::IniFile, ::ReportsPath, ::ExeName, ::LogFile};
        SetSessionPathGlobals(start.string());
        // The initial data creates the administrators group and its admin account with the
        // password the tests log in with.
        const TClubInitialData init{"Administrators", "Admin", "907", files()};
        TMMConnectionSettings def;
        def.InitConn();
        def.DatabaseName = "club";
        // SQLite gets a database file of its own, recorded with engine type etAccess; the server
        // engine builds the tables inside the test database and records its host, port and
        // credentials.
        if (isSqlite()) {
            def.EngineType = etAccess;
            CreateClubDatabaseFile(files() + "club.db", &init);
        } else {
            // The commit comes before any session connects, so their separate connections see the
            // built tables.
            data::Transaction t(db());
            BuildClubDatabase(db(), &init);
            t.commit();
            def.EngineType = etSQLServer;
            def.DatabaseName = params().database;
            def.ServerName = params().host + ":" + params().port;
            def.SQLUsr = params().user;
            def.SQlpasswrd = params().password;
        }
        // The connection settings have to be on disk before a Browser is created, since the main
        // form's first show connects with them.
        ASSERT_TRUE(def.SaveDBSettings(files()));
        WriteIni("Connection", "DataSource", def.DatabaseName);
        RegisterMainModule(app);
        RegisterMainForm(app);
    }

    void TearDown() override
    {
        // The drivers go first, so their sessions end before the hooks and globals they may use
        // are reset.
        drivers.clear();
        SetAutoMailSender(nullptr);
        SetAutoDisableWorker(nullptr);
        SetMainFormOpener("ShowSetupList", nullptr);
        SetMainFormOpener("ResetReferenceData", nullptr);
        ::AppPath = saved[0];
        ::IniFile = saved[1];
        ::ReportsPath = saved[2];
        ::ExeName = saved[3];
        ::LogFile = saved[4];
        std::filesystem::remove_all(start);
        testdb::DbEngineTest::TearDown();
    }

    // Ends with a separator because callers append file names directly.
    std::string files() const { return start.string() + "/files/"; }

    // The club database as the sessions see it (a copy of the file for SQLite).
    data::Connection& club()
    {
        // On Postgres the sessions use the test database itself; otherwise a second connection to
        // the club file is opened on first use and kept for the test.
        if (isPostgres()) return db();
        if (!clubConn) {
            data::ConnectionParams p;
            p.database = files() + "club.db";
            clubConn = data::connect(p);
        }
        return *clubConn;
    }

    // Each call opens an independent session; the language flag is stored per client address, so
    // tests pass different addresses when sessions must differ.
    web::TestDriver& Browser(const std::string& address = "10.0.0.7")
    {
        web::SessionOptions options;
        options.clientAddress = address;
        // The fixture owns the drivers, and unique_ptr keeps the returned references valid while
        // the vector grows, until TearDown.
        drivers.push_back(std::make_unique<web::TestDriver>(app, options));
        return *drivers.back();
    }

    // These assume the session shows a TMainForm and that its module is a TUniMainModule.
    static TMainForm& Main(web::TestDriver& b) { return *b.find<TMainForm>(); }
    static TUniMainModule& Module(web::TestDriver& b) { return *dynamic_cast<TUniMainModule*>(b.session().module()); }

    // Opens the login dialog and types into it; Enter presses Ok.
    static TSecLogin& Login(web::TestDriver& b, const std::string& name, const std::string& password)
    {
        // The login button is clicked only when no dialog is open, so repeated calls reuse one
        // dialog and its TriesLeft keeps counting.
        if (!b.find<TSecLogin>()) b.click(*Main(b).btnLogin);
        auto& dialog = *b.find<TSecLogin>();
        b.type(*dialog.XUserName, name);
        b.type(*dialog.XPassword, password);
        b.press(dialog, web::Key::Enter);
        return dialog;
    }

    // Answers every open box with OK.
    static void Dismiss(web::TestDriver& b)
    {
        while (!b.dialogs().empty()) b.answer(ModalResult::Ok);
    }

    // A stored setting of the installation (its row exists once a session has loaded them).
    void SetSetting(const std::string& name, const std::string& value)
    {
        // ASSERT in this helper only returns from it; callers start a Browser first so the row
        // exists, and exactly one row must change.
        ASSERT_EQ(club().execute("UPDATE Settings SET Setting_value = ? WHERE User_ID = 0 AND upper(Setting_name) = upper(?)",
                                 {value, name}),
                  1)
            << name;
    }

    // The log is read from the files folder of this test's path, fresh on every call.
    std::string Log() const
    {
        std::ifstream in(start / "files" / "Morvanell.LOG");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path start;
    std::vector<std::string> saved;
    web::Application app;
    std::unique_ptr<data::Connection> clubConn;
    std::vector<std::unique_ptr<web::TestDriver>> drivers;
};

TEST_P(LoginRoad, FirstShowConnectsAndShowsOnlyTheHeader)
{
    auto& b = Browser();
    // A clean first show raises no boxes; any message is printed to explain a failure.
    EXPECT_TRUE(b.messages().empty()) << b.lastMessage();
    // Settings are read when the session starts, so the changed firm name shows only after
    // reload().
    SetSetting("FirmName", "Nadi Al Bahr");
    b.reload();
    auto& main = Main(b);
    EXPECT_EQ(main.xFirmName->caption(), "Nadi Al Bahr");
    EXPECT_EQ(main.xFirmName2->caption(), "Firm name :Nadi Al Bahr");
    EXPECT_TRUE(Module(b).Conn.Connected());
    EXPECT_EQ(Module(b).Dialect.DBType, isSqlite() ? 1 : 2);
    EXPECT_FALSE(main.PF1->visible());
    // Before login only the header shows: the navigation panel and every category box stay hidden.
    for (auto* box : {main.scr2, main.scr3, main.scr4, main.scr5, main.scr6}) EXPECT_FALSE(box->visible());
    EXPECT_TRUE(main.xshowwarning->visible());
    EXPECT_EQ(main.xLogedin->caption(), "");
    EXPECT_EQ(main.Adress->caption().rfind("Adress :", 0), 0u);
    // A User_id of 0 is the state before login, and again after a log-off.
    EXPECT_EQ(Module(b).UserInfo.User_id, 0);
}

TEST_P(LoginRoad, WrongPasswordsEndTheDialogAndTheRightOneOpensTheNavigation)
{
    auto& b = Browser();
    auto& main = Main(b);
    auto& dialog = Login(b, "Admin", "");
    EXPECT_EQ(b.lastMessage(), "Invalid Password");  // an empty password uses no try
    Dismiss(b);
    // The empty password left all three tries, and the loop below spends them.
    EXPECT_EQ(dialog.TriesLeft, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(b.find<TSecLogin>(), nullptr) << i;
        // Each wrong password spends one try; the dialog stays open until the last one.
        Login(b, "Admin", "908");
        EXPECT_EQ(b.lastMessage(), "Incorrect user name or password.");
        Dismiss(b);
    }
    EXPECT_EQ(b.find<TSecLogin>(), nullptr);  // the third refusal closed it
    EXPECT_EQ(main.xLogedin->caption(), "");
    EXPECT_FALSE(main.PF1->visible());
    EXPECT_NE(Log().find("Log in Failed of User Name :Admin"), std::string::npos) << Log();

    b.clearMessages();
    // The user name matches without regard to case, while the caption shows the stored name.
    Login(b, "admin", "907");
    EXPECT_EQ(b.find<TSecLogin>(), nullptr);
    EXPECT_TRUE(main.PF1->visible());
    EXPECT_EQ(main.xLogedin->caption(), "User logged in : Admin");
    EXPECT_EQ(Module(b).UserInfo.User_id, 2);
    // The admin's rights cover the screen table: one privilege entry for each registered screen.
    EXPECT_EQ(Module(b).FormPrivileges.size(), RegisteredScreenTable().size());
    // The front desk and the expiry report are not built yet: the registry says so.
    EXPECT_EQ(b.messages(), (std::vector<std::string>{"The specified procedure [SelectViewMemberinfo] not registered.",
                                                      "The specified procedure [PrintRep402] not registered."}));
    // The log records the name as it was typed.
    EXPECT_NE(Log().find("Login: Emp ID: admin"), std::string::npos);
}

TEST_P(LoginRoad, NamesWithQuotesOrTheRightsSeparatorAreHandledSafely)
{
    // One name holds a quote and the other has the rights string's separator form, to check that
    // login neither breaks its SQL nor reads rights out of a user name.
    club().execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (3, 1, ?, ?, 0)",
                   {"O'Brien", EncodeLetterHex("it's")});
    club().execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (4, 1, ?, ?, 0)",
                   {"x|0|TRUE", EncodeLetterHex("pw")});
    auto& b = Browser();
    Login(b, "x|0|TRUE", "pw");
    EXPECT_EQ(b.lastMessage(), "The account and its rights cannot be read.");
    Dismiss(b);
    EXPECT_EQ(Module(b).UserInfo.User_id, 0);
    // Quote characters that would close an SQL string literal have to be compared as plain text
    // and refused as ordinary wrong credentials.
    Login(b, "' OR ''='", "' OR ''='");
    EXPECT_EQ(b.lastMessage(), "Incorrect user name or password.");
    Dismiss(b);
    Login(b, "O'Brien", "it's");
    Dismiss(b);
    EXPECT_EQ(Module(b).UserInfo.User_id, 3);
    // The user added with Features 0 gets no right to add groups.
    EXPECT_FALSE(Module(b).UserInfo.secUser.CanAddGroup);
}

TEST_P(LoginRoad, SessionsKeepTheirOwnUsersAndRights)
{
    // The added user's rights row for Cust_List has Features 0, so opening that screen is not
    // allowed for them.
    club().execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (3, 1, 'Huda', ?, 0)",
                   {EncodeLetterHex("pw")});
    club().execute("INSERT INTO secUsersList (User_id, Sec_ID, Sec_name, Features) VALUES (3, 1, 'Cust_List', 0)");
    auto& first = Browser("10.0.0.1");
    Login(first, "Admin", "907");
    Dismiss(first);
    auto& second = Browser("10.0.0.2");
    EXPECT_FALSE(Main(second).PF1->visible());  // a new session shows only the header
    Login(second, "Huda", "pw");
    Dismiss(second);
    // Each session's module keeps its own privileges; logging in the second user leaves the first
    // session's untouched.
    EXPECT_TRUE(CheckPermission(Module(first).FormPrivileges, "Cust_List", "Open"));
    EXPECT_FALSE(CheckPermission(Module(second).FormPrivileges, "Cust_List", "Open"));
    EXPECT_EQ(Module(first).UserInfo.User_name, "Admin");
}

TEST_P(LoginRoad, LanguageSwitchAndLogOffRestartTheSession)
{
    auto& b = Browser("10.0.0.7");
    // The language button stores the right-to-left flag in the ini under a key built from the
    // client address, then restarts the session.
    b.click(*Main(b).UniSpeedButton1);
    EXPECT_TRUE(b.restarted());
    EXPECT_EQ(ReadIni("Lang", "RTL_10.0.0.7_0_0_0", ""), "1");
    // The restarted session reads the flag back on reload and shows right-to-left captions.
    b.reload();
    auto& main = Main(b);
    EXPECT_TRUE(main.rightToLeft());
    EXPECT_EQ(main.btnLogin->caption(), "دخول ");
    EXPECT_EQ(main.Phone->caption().rfind("الهاتف :", 0), 0u);
    Login(b, "Admin", "907");
    Dismiss(b);
    EXPECT_EQ(Main(b).xLogedin->caption(), "تم دخول المستخدم : Admin");
    // Another client still opens in English.
    auto& other = Browser("10.0.0.8");
    EXPECT_FALSE(Main(other).rightToLeft());

    // The category box's language button switches back.
    b.click(*Main(b).btnc_Systemcontrol);
    b.click(*Main(b).Button("btncLang"));
    EXPECT_TRUE(b.restarted());
    // The same key goes back to 0.
    EXPECT_EQ(ReadIni("Lang", "RTL_10.0.0.7_0_0_0", ""), "0");
    b.reload();
    Login(b, "Admin", "907");
    Dismiss(b);
    b.click(*Main(b).UniImage1);  // log off
    // Logging off restarts the session, which comes back with no user and only the header.
    EXPECT_TRUE(b.restarted());
    b.reload();
    EXPECT_EQ(Module(b).UserInfo.User_id, 0);
    EXPECT_FALSE(Main(b).PF1->visible());
}

TEST_P(LoginRoad, CategoryButtonsOpenTheirBoxesAndCallTheirScreens)
{
    int setupListOpened = 0;
    // The hook stands in for the screen opener of this name so the test can count calls; TearDown
    // clears it.
    SetMainFormOpener("ShowSetupList", [&] { ++setupListOpened; });
    auto& b = Browser();
    Login(b, "Admin", "907");
    Dismiss(b);
    auto& main = Main(b);
    struct Case {
        web::SpeedButton* category;
        web::GroupBox* box;
        const char* button;
        const char* message;  // "" when the screen opened
        bool boxStays;
    };
    // A screen that opens leaves no message, while an unregistered procedure reports its name;
    // some buttons close their box afterwards and others keep it open.
    const Case cases[] = {
        {main.btnc_Setupdata, main.scr2, "btnc_Departments", "The specified procedure [SvcList] not registered.", true},
        {main.btnc_Setupdata, main.scr2, "btnc_SetupClock", "The specified procedure [ShowSetupClock] not registered.", false},
        {main.btnc_Setupdata, main.scr2, "btnProgramList", "", false},
        {main.btnc_Transactions, main.scr3, "btnc_MEMinfo", "The specified procedure [SelectViewMemberinfo] not registered.", true},
        {main.btnc_Transactions, main.scr3, "btnc_Sender", "The specified procedure [OpenMailSender] not registered.", true},
        {main.btnc_Reports, main.scr6, "btnPrintRepTax", "The specified procedure [PrintRepTax] not registered.", true},
        {main.btnc_Utils, main.scr5, "btnZKEMmanager", "The specified procedure [ShowZKemManager] not registered.", false},
        {main.btnc_Systemcontrol, main.scr4, "btncAbout", "The specified procedure [ShowAbout] not registered.", false},
    };
    for (const auto& c : cases) {
        b.clearMessages();
        b.click(*c.category);
        // A category click shows its own box and hides all the others.
        for (auto* box : {main.scr2, main.scr3, main.scr4, main.scr5, main.scr6}) EXPECT_EQ(box->visible(), box == c.box);
        b.click(*main.Button(c.button));
        EXPECT_EQ(b.lastMessage(), c.message) << c.button;
        Dismiss(b);
        EXPECT_EQ(c.box->visible(), c.boxStays) << c.button;
    }
    // btnProgramList is the only case whose screen opened, and it reached the hook once.
    EXPECT_EQ(setupListOpened, 1);

    // "Fix arabic in db": No changes nothing, Yes runs the reset.
    int resets = 0;
    SetMainFormOpener("ResetReferenceData", [&] { ++resets; });
    for (const auto answer : {ModalResult::No, ModalResult::Yes}) {
        b.click(*main.btnc_Utils);
        b.click(*main.Button("BtnFixAranic"));
        EXPECT_EQ(b.lastMessage(), "Fix arbic in database");
        b.answer(answer);
    }
    EXPECT_EQ(resets, 1);
    b.clearMessages();
    // The warning label opens the expiry report, which is not registered.
    b.click(*main.xshowwarning);
    EXPECT_EQ(b.lastMessage(), "The specified procedure [PrintRep402] not registered.");
}

TEST_P(LoginRoad, TheDailyEMailStartsOnceADayForTheWholeDatabase)
{
    int runs = 0;
    // The hook counts runs instead of sending mail; the three settings switch on automatic mail
    // with a fixed send time.
    SetAutoMailSender([&] { ++runs; });
    auto& b = Browser("10.0.0.1");
    SetSetting("AllowMailSender", "True");
    SetSetting("Mail.Automatic", "True");
    SetSetting("Mail.sendTime", "08:00");
    // LoadSettings runs inside the session, so the changed rows reach that session's module.
    b.run([] { LoadSettings(0, 0); });
    auto& main = Main(b);
    const data::DateTime day = data::encodeDate(2026, 12, 12);
    data::DateTime clock = day + data::encodeTime(8, 30);
    // Now is replaced by a clock the test moves, so each tick sees the time set just before it.
    main.Now = [&] { return clock; };
    b.tick(*main.Timer1);
    EXPECT_EQ(runs, 0);  // nobody logged in: the day is not taken
    Login(b, "Admin", "907");
    Dismiss(b);
    // Before the send time nothing runs; at the send time exactly one run happens, and another
    // tick that day does not repeat it.
    clock = day + data::encodeTime(7, 59);
    b.tick(*main.Timer1);
    EXPECT_EQ(runs, 0);
    clock = day + data::encodeTime(8, 0);
    b.tick(*main.Timer1);
    EXPECT_EQ(runs, 1);
    b.tick(*main.Timer1);
    EXPECT_EQ(runs, 1);
    // Reloading the settings brings back the stored date: no second run.
    b.run([] { LoadSettings(2, 0); });
    // AutoMailSendLastDate holds the run's day as one number packing year, month and day.
    EXPECT_EQ(static_cast<int>(Module(b).AppSetup.AutoMailSendLastDate), 20261212);
    EXPECT_TRUE(Module(b).AppSetup.AllowMailSender);
    b.tick(*main.Timer1);
    Module(b).AppSetup.AutoMailSendLastDate = 0;  // as a session that loaded before the run
    // With the session's own date cleared, the tick still finds the day taken, because the check
    // also consults the stored record.
    b.tick(*main.Timer1);
    EXPECT_EQ(runs, 1);

    // Another session the same day finds the day taken; the next day runs again.
    auto& other = Browser("10.0.0.2");
    Login(other, "Admin", "907");
    Dismiss(other);
    Module(other).AppSetup.AutoMailSendLastDate = 0;
    Main(other).Now = [&] { return clock; };
    other.tick(*Main(other).Timer1);
    EXPECT_EQ(runs, 1);
    // Adding 1 to the DateTime moves to the next day, and the run is due again.
    clock = day + 1 + data::encodeTime(9, 0);
    other.tick(*Main(other).Timer1);
    EXPECT_EQ(runs, 2);
}

// FakeWorker counts live instances through alive_, so the test can see when the session frees it;
// position and done are atomic so the test can change them while the session reads them.
class FakeWorker : public IAutoDisableWorker {
public:
    explicit FakeWorker(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
    ~FakeWorker() override { --alive_; }
    int Max() const override { return 10; }
    int Position() const override { return position; }
    bool ProcessDone() const override { return done; }
    std::string ErrorMessage() const override { return error; }
    void Terminate() override { terminated = true; }
    std::atomic<int> position{0};
    std::atomic<bool> done{false};
    std::string error;
    bool terminated = false;

private:
    std::atomic<int>& alive_;
};

TEST_P(LoginRoad, TheDisablingWorkerStartsOnceAndEndsWithItsSession)
{
    std::atomic<int> alive{0};
    std::vector<FakeWorker*> started;
    std::vector<TAutoDisableRequest> requests;
    // The factory records each request and returns a FakeWorker; the raw pointers in started stay
    // valid only while the session owns its worker.
    SetAutoDisableWorker([&](const TAutoDisableRequest& r) -> std::unique_ptr<IAutoDisableWorker> {
        requests.push_back(r);
        auto w = std::make_unique<FakeWorker>(alive);
        started.push_back(w.get());
        return w;
    });
    // Off: a login starts nothing.
    auto& off = Browser("10.0.0.1");
    Login(off, "Admin", "907");
    Dismiss(off);
    EXPECT_TRUE(started.empty());
    // With the setting off, the progress timer stays disabled.
    EXPECT_FALSE(Main(off).TimeAutoDiable->enabled());

    SetSetting("automaicDisableExpiredMember", "True");
    auto& b = Browser("10.0.0.2");
    Login(b, "Admin", "907");
    Dismiss(b);
    ASSERT_EQ(started.size(), 1u);
    // The criteria select active agreements whose end date has passed, joined to their customers.
    EXPECT_NE(requests[0].AllCri.find("INNER JOIN Cust ON Agr.Cust_id = Cust.Cust_id Where ((Agr.Is_active=1) AND (Date_end <="),
              std::string::npos);
    // The worker receives the session's own connection string.
    EXPECT_EQ(requests[0].ConnectionString, Module(b).Conn.ConnectionString);
    auto& main = Main(b);
    EXPECT_TRUE(main.TimeAutoDiable->enabled());
    started[0]->position = 4;
    // Each tick copies the worker's Max and Position into the progress bar.
    b.tick(*main.TimeAutoDiable);
    EXPECT_EQ(main.Bar->max(), 10);
    EXPECT_EQ(main.Bar->position(), 4);
    Login(b, "Admin", "907");  // a second login starts no second worker
    Dismiss(b);
    EXPECT_EQ(started.size(), 1u);

    // The session ends while the worker runs: it is stopped and freed with the session.
    b.click(*main.UniImage1);
    EXPECT_TRUE(b.restarted());
    EXPECT_EQ(alive.load(), 0);

    // A finished run is reported and dropped.
    auto& c = Browser("10.0.0.3");
    Login(c, "Admin", "907");
    Dismiss(c);
    ASSERT_EQ(started.size(), 2u);
    // A finished worker is reported on the next tick, then the timer stops and the worker is
    // freed.
    started[1]->done = true;
    c.tick(*Main(c).TimeAutoDiable);
    EXPECT_EQ(c.lastMessage(), "تمت العمليةProcess finished");
    EXPECT_FALSE(Main(c).TimeAutoDiable->enabled());
    EXPECT_EQ(alive.load(), 0);
}

TEST_P(LoginRoad, ADatabaseThatIsGoneLeavesTheSessionWorking)
{
    // SQLite loses its file and the server engine gets wrong saved credentials, both before any
    // session connects.
    if (isSqlite()) {
        std::filesystem::remove(files() + "club.db");
    } else {
        TMMConnectionSettings def;
        def.ReadDBSettings(params().database, files());
        def.SQlpasswrd = "wrong";
        def.SQLUsr = "nobody_here";
        ASSERT_TRUE(def.SaveDBSettings(files()));
    }
    auto& b = Browser();
    // The failed first show raises two boxes, the error and a question about creating a new
    // connection; answering No keeps the session running without a connection.
    EXPECT_EQ(b.messages(), (std::vector<std::string>{"Error in Datbase Connecttion.", "Create new connection "}));
    b.answer(ModalResult::Ok);
    b.answer(ModalResult::No);
    EXPECT_FALSE(Module(b).Conn.Connected());
    b.clearMessages();
    b.click(*Main(b).btnLogin);  // the dialog tries again, and still opens
    EXPECT_EQ(b.messages(), (std::vector<std::string>{"Error in Datbase Connecttion.", "Create new connection "}));
    b.answer(ModalResult::Ok);
    b.answer(ModalResult::No);
    Login(b, "Admin", "907");
    // Without a connection the login is refused with the connection error and spends no try.
    EXPECT_EQ(b.lastMessage(), "Error in Datbase Connecttion.");
    Dismiss(b);
    ASSERT_NE(b.find<TSecLogin>(), nullptr);
    EXPECT_EQ(b.find<TSecLogin>()->TriesLeft, 3);
    EXPECT_NE(Log().find("Log in Failed of User Name :Admin (no database connection)"), std::string::npos) << Log();
}

TEST_P(LoginRoad, DomainAccountsAreCheckedAgainstTheDirectory)
{
    const char* uri = std::getenv("MORVANELL_LDAP_URI");
    if (!uri) FAIL() << "MORVANELL_LDAP_URI is not set: run the tests through scripts/test.sh.";
    // The login reads the directory settings from the ini's Directory section, filled here from
    // the same environment as DirectoryTest.
    WriteIni("Directory", "Address", uri);
    WriteIni("Directory", "Base", std::getenv("MORVANELL_LDAP_BASE"));
    WriteIni("Directory", "Domain", std::getenv("MORVANELL_LDAP_DOMAIN"));
    // The domain account also has a local secUsers row, named in the user@DOMAIN form.
    club().execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (3, 1, 'sara@CLUB', ?, 0)",
                   {EncodeLetterHex("Sara-2024")});
    auto& b = Browser();
    EXPECT_FALSE(b.find<TSecLogin>() && b.find<TSecLogin>()->chbConnectCurrentUser->visible());
    Login(b, "omar@CLUB", "Omar-2024");  // locked out in the directory
    EXPECT_EQ(b.lastMessage(), "You are not valid to log in this domain ");
    Dismiss(b);
    EXPECT_FALSE(b.find<TSecLogin>()->chbConnectCurrentUser->visible());  // off unless the ini allows it
    Login(b, "sara@CLUB", "wrong");  // the directory refuses the credentials
    EXPECT_EQ(b.lastMessage(), "You are not valid to log in this domain ");
    Dismiss(b);
    // Directory refusals spend no tries, unlike wrong local passwords.
    EXPECT_EQ(b.find<TSecLogin>()->TriesLeft, 3);
    Login(b, "sara@CLUB", "Sara-2024");
    Dismiss(b);
    EXPECT_EQ(Module(b).UserInfo.User_name, "sara@CLUB");
    // The directory was consulted: its lookup wrote to the log.
    EXPECT_NE(Log().find("GetUser2:"), std::string::npos);
}

MORVANELL_ON_BOTH_ENGINES(LoginRoad);

}  // namespace
