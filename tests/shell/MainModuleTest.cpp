// The session module through the test driver: language per client address with restart, the data
// folder, the path globals, and the library's and core services' boxes in the session's dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/CoreSession.h"
#include "core/LangMessages.h"
#include "library/T11.h"
#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "platform/web/TestDriver.h"
#include "shell/MainModule.h"

namespace {

// A main form with the language switch and a few actions.
class TTestMain : public web::Form {
public:
    // Registered as "MainForm". The language button saves the opposite of the session's current
    // RTL, and saving the language restarts the session.
    explicit TTestMain(web::Session& s) : Form(s, "MainForm")
    {
        btnLang = new web::Button(this, "btncLang");
        // The caption pair is shown by session language, so a right-to-left session shows
        // "English" on this button.
        btnLang->setCaption("عربى", "English");
        btnLang->onClick([] { UniMainModule()->SaveLanguage(!UniMainModule()->RTL); });
        btnDelete = new web::Button(this, "btnDelete");
        btnDelete->onClick([this] {
            // Sure asks the question with No as the default button; the callback runs only once
            // the dialog is answered and sets the label from the answer.
            Sure(LangText("حذف العضو.", "Delete the member."), false, [this](bool yes) {
                lblResult->setCaption(yes ? "deleted" : "kept");
            });
        });
        btnSave = new web::Button(this, "btnSave");
        btnSave->onClick([this] {
            // ShowMsgAbort shows an error and ends the handler, so the label is never set to
            // "saved".
            ShowMsgAbort(LangText("يجب اختيار العميل", "Select a customer"));
            lblResult->setCaption("saved");
        });
        lblResult = new web::Label(this, "lblResult");
    }
    web::Button* btnLang;
    web::Button* btnDelete;
    web::Button* btnSave;
    web::Label* lblResult;
};

class MainModule : public ::testing::Test {
protected:
    // InitT11Paths derives the global paths (ini, log, reports, exe name) from the given
    // executable path, and the module's data folder becomes files/ under the start folder.
    MainModule()
    {
        std::filesystem::create_directories(start / "files");
        InitT11Paths((start / "MorvanellWeb").string());
        RegisterMainModule(app);
        app.setMainForm<TTestMain>();
    }
    ~MainModule() override { std::filesystem::remove_all(start); }
    std::unique_ptr<web::TestDriver> browser(const std::string& address)
    {
        // Each driver is a separate session for one client address, with its own cache folder.
        return std::make_unique<web::TestDriver>(app, web::SessionOptions{address, (start / "cache").string()});
    }
    // The session's module is cast to TUniMainModule; the tests rely on RegisterMainModule having
    // installed that type.
    TUniMainModule& module(web::TestDriver& d) { return *dynamic_cast<TUniMainModule*>(d.session().module()); }
    std::string iniValue(const std::string& key) { return TIniFile(::IniFile).ReadString("Lang", key, "<none>"); }

    std::filesystem::path start = std::filesystem::temp_directory_path() / ("mainmodule-" + std::to_string(getpid()));
    web::Application app;
};

TEST_F(MainModule, LanguageIsKeptPerClientAddressAndASwitchRestarts)
{
    auto seven = browser("10.0.0.7");
    EXPECT_FALSE(module(*seven).RTL);
    EXPECT_EQ(module(*seven).siLangDispatcher1.Language, "English");
    seven->click(*seven->find<TTestMain>()->btnLang);
    EXPECT_TRUE(seven->restarted());
    // The language is stored under RTL_<address>_0_0_0, so a second address keeps its own setting
    // and starts in English.
    EXPECT_EQ(iniValue("RTL_10.0.0.7_0_0_0"), "1");
    seven->reload();
    EXPECT_TRUE(module(*seven).RTL);
    EXPECT_EQ(module(*seven).siLangDispatcher1.Language, "Arabic");
    EXPECT_TRUE(seven->session().rtl());
    EXPECT_EQ(seven->find<TTestMain>()->btnLang->caption(), "English");
    auto eight = browser("10.0.0.8");
    EXPECT_FALSE(module(*eight).RTL);
    seven->click(*seven->find<TTestMain>()->btnLang);  // and back
    EXPECT_EQ(iniValue("RTL_10.0.0.7_0_0_0"), "0");
    EXPECT_EQ(iniValue("RTL_10.0.0.8_0_0_0"), "<none>");
}

TEST_F(MainModule, MadeClosedWithNobodyLoggedInAndPathsSet)
{
    auto b = browser("192.168.1.20");
    auto& m = module(*b);
    EXPECT_EQ(m.ClientAddress, "192.168.1.20");
    EXPECT_EQ(m.LangKey("192.168.1.20", "0", "0", "0"), "RTL_192.168.1.20_0_0_0");
    EXPECT_FALSE(m.Conn.Connected());
    EXPECT_FALSE(m.Tessaroven.Connected());
    EXPECT_EQ(m.UserInfo.User_id, 0);
    EXPECT_TRUE(m.FormPrivileges.empty());
    const std::string s = start.string() + "/";
    EXPECT_EQ(m.AppPath, s);
    EXPECT_EQ(m.DatabasePath, s + "files/");
    EXPECT_EQ(::IniFile, s + "MorvanellWeb.ini");
    EXPECT_EQ(::ReportsPath, s + "files/Reports/");
    EXPECT_EQ(::LogFile, s + "MorvanellWeb.LOG");
    EXPECT_EQ(::ExeName, "MorvanellWeb");
    std::string r;
    m.LangStr("نعم", "Yes", r);
    EXPECT_EQ(r, "Yes");
    // The accessor answers only on the request's thread.
    EXPECT_EQ(UniMainModule(), nullptr);
    TUniMainModule* seen = nullptr;
    TCoreSession* core = nullptr;
    b->run([&] {
        seen = UniMainModule();
        core = FindCoreSession();
    });
    EXPECT_EQ(seen, &m);
    EXPECT_EQ(core, static_cast<TCoreSession*>(&m));
}

TEST_F(MainModule, DataFolderFromDatabasePathIni)
{
    const std::string s = "/srv/club/bin/";
    struct Case {
        const char* value;
        std::string expected;
    } cases[] = {
        {"files", s + "files/"},      {"", s},
        {"D:\\ClubData", "D:/ClubData/"}, {"..\\data", "/srv/club/data/"},
        {"../../data", "/srv/data/"}, {".\\db", s + "db/"},
        {"\\\\server\\share", "//server/share/"}, {"/var/club", "/var/club/"},
        {"sub\\dir\\", s + "sub/dir/"},
    };
    for (auto& c : cases) EXPECT_EQ(TUniMainModule::ResolveDatabasePath(s, c.value), c.expected) << c.value;

    // The file is written with CRLF lines; the session reads it when it starts, so "..\data"
    // resolves to "data" beside the start folder.
    std::ofstream(start / "files" / "DatabasePath.ini") << "[path]\r\ncurrent=..\\data\r\n";
    auto b = browser("127.0.0.1");
    EXPECT_EQ(module(*b).DatabasePath, start.parent_path().string() + "/data/");
}

TEST_F(MainModule, LibraryAndCoreMessagesReachTheSessionsDialog)
{
    std::filesystem::path ini = start / "MorvanellWeb.ini";
    // The stored RTL for this address makes the session start in Arabic before any click.
    std::ofstream(ini) << "[Lang]\nRTL_10.0.0.9_0_0_0=1\n";
    auto b = browser("10.0.0.9");
    auto& form = *b->find<TTestMain>();
    b->click(*form.btnDelete);
    ASSERT_EQ(b->dialogs().size(), 1u);
    auto d = b->dialogs()[0];
    // Sure appends its own "are you sure" question to the text and uses the Arabic title;
    // answering Yes runs the callback.
    EXPECT_EQ(d.text, "حذف العضو. هل أنت متأكد؟");
    EXPECT_EQ(d.title, "تنبيه");
    EXPECT_EQ(d.defaultButton, web::ModalResult::No);
    EXPECT_TRUE(d.rightToLeft);
    b->answer(web::ModalResult::Yes);
    EXPECT_EQ(form.lblResult->caption(), "deleted");
    b->click(*form.btnSave);
    EXPECT_EQ(b->lastMessage(), "يجب اختيار العميل");
    EXPECT_EQ(b->dialogs()[0].kind, web::DialogKind::Error);
    EXPECT_EQ(b->dialogs()[0].title, "خطأ");  // the dialog's own title, in Arabic
    EXPECT_EQ(form.lblResult->caption(), "deleted");  // nothing ran after the abort
    // WriteLog goes to the session's data folder.
    b->run([] { WriteLog("one line"); });
    EXPECT_TRUE(std::filesystem::exists(start / "files" / "Morvanell.LOG"));
}

TEST_F(MainModule, SessionTimeoutFromTheIniFile)
{
    // With the key missing, or with a value that is not a number, the timeout is 10 minutes.
    EXPECT_EQ(SessionTimeoutFromIni(), std::chrono::minutes(10));
    WriteIni("Session", "Timeout", 30);
    EXPECT_EQ(SessionTimeoutFromIni(), std::chrono::minutes(30));
    WriteIni("Session", "Timeout", "soon");
    EXPECT_EQ(SessionTimeoutFromIni(), std::chrono::minutes(10));
}

}  // namespace
