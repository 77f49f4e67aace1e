// Bilingual messages, the message boxes with the silent abort, and the program log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/CoreSession.h"
#include "core/LangMessages.h"
#include "library/T11.h"
#include "platform/data/Abort.h"
#include "tests/support/RecordingMsgBoxes.h"

namespace {

// Builds a current session for this thread in Arabic or English. Members are built in declaration
// order, so core exists before scope takes it, and boxes is ready to record every box shown while
// the Session lives; scope is destroyed first, so the session stops being current before core
// goes.
struct Session {
    explicit Session(bool arabic) : boxes(arabic), scope(core)
    {
        // The language choice reads RTL, and it is set before any text is asked for.
        core.RTL = arabic;
    }
    TCoreSession core;
    RecordingMsgBoxes boxes;
    TCoreSessionScope scope;
};

TEST(LangMessages, PickTheSessionsLanguage)
{
    EXPECT_EQ(LangText("نعم", "Yes"), "Yes");  // no session: English
    {
        // The block ends the Arabic session, so the English session below starts from the
        // no-session state rather than on top of the Arabic one.
        Session arabic(true);
        EXPECT_EQ(LangText("نعم", "Yes"), "نعم");
        std::string out;
        // LangStr gives the same choice as LangText but writes it into its out argument.
        LangStr("لا", "No", out);
        EXPECT_EQ(out, "لا");
    }
    Session english(false);
    EXPECT_EQ(LangText("نعم", "Yes"), "Yes");
}

TEST(LangMessages, ShowMsgAbortEndsTheAction)
{
    Session s(false);
    bool after = false;
    // ShowMsgAbort shows an Error box and then throws SilentAbort, so the rest of the calling
    // handler never runs; after stays false.
    auto handler = [&] {
        ShowMsgAbort("Select a customer");
        after = true;
    };
    EXPECT_THROW(handler(), data::SilentAbort);
    EXPECT_FALSE(after);
    // ShowInfoAbort aborts the same way with an Information box, while ShowMsg with a null first
    // argument shows an Error box and returns normally. That gives three boxes in call order.
    EXPECT_THROW(ShowInfoAbort("Process finished"), data::SilentAbort);
    ShowMsg(nullptr, "Saved with warnings");
    ASSERT_EQ(s.boxes.boxes.size(), 3u);
    EXPECT_EQ(s.boxes.boxes[0].kind, RecordedBox::Error);
    EXPECT_EQ(s.boxes.boxes[0].text, "Select a customer");
    EXPECT_EQ(s.boxes.boxes[1].kind, RecordedBox::Information);
    EXPECT_EQ(s.boxes.boxes[2].kind, RecordedBox::Error);
}

// In an Arabic session, only English texts that match a known message exactly, case included, are
// replaced, so "select directory" and unknown texts appear as given. An English session always
// shows the given text. Each case makes its own Session, so exactly one box is recorded.
TEST(LangMessages, TranslatedMessagesMatchExactly)
{
    struct Case {
        bool arabic;
        const char* text;
        const char* shown;
    } cases[] = {
        {true, "Select directory", "اختيار مجلد"},
        {true, "select directory", "select directory"},
        {true, "You have no premission to do this task", "ليس لديك الصلاحية لتنفيذ هذا الامر"},
        {true, "Data Already used.It will not be deleted", "البيان مستخدم بالفعل . لن يتم حذف البيان"},
        {true, "Something else", "Something else"},
        {false, "Select directory", "Select directory"},
    };
    for (auto& c : cases) {
        Session s(c.arabic);
        EXPECT_THROW(ShowTranslatedMsgAbort(c.text), data::SilentAbort);
        ASSERT_EQ(s.boxes.boxes.size(), 1u);
        EXPECT_EQ(s.boxes.boxes[0].text, c.shown) << c.text;
    }
}

// WriteLog appends each call as one line to the .LOG file in the session's DatabasePath folder. An
// empty text writes an empty line, and text after a non-ASCII part is kept as is. Eight threads
// each write 200 lines through their own scope on the same session, so the file must hold 2 + 8 ×
// 200 = 1602 lines, with none lost or merged.
TEST(LangMessages, WriteLogKeepsEveryLineFromManyThreads)
{
    // The process id keeps folders of test runs in parallel processes apart.
    auto dir = std::filesystem::temp_directory_path() / ("lang-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    TCoreSession core;
    // The file name is appended directly to DatabasePath, hence the trailing slash.
    core.DatabasePath = dir.string() + "/";
    {
        TCoreSessionScope scope(core);
        WriteLog("");
        WriteLog("DoUpdateCashLedger (15-05-2024, 0, 100):ترحيل");
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&core, t] {
            TCoreSessionScope scope(core);
            for (int i = 0; i < 200; ++i) WriteLog("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& t : threads) t.join();
    std::ifstream in(dir / "Morvanell.LOG");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u + 8 * 200);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "DoUpdateCashLedger (15-05-2024, 0, 100):ترحيل");
    // With the folder removed, WriteLog writes nothing, raises nothing and does not recreate the
    // folder.
    std::filesystem::remove_all(dir);
    TCoreSessionScope scope(core);
    EXPECT_NO_THROW(WriteLog("the folder is gone"));  // nothing written, nothing raised
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// Without a session, and with a session whose DatabasePath is still empty, WriteLog appends to the
// file named by the global LogFile. LogFile is saved and restored so later tests see the value
// they expect.
TEST(LangMessages, WriteLogWithoutSessionGoesToTheProgramLog)
{
    const auto file = std::filesystem::temp_directory_path() / ("lang-log-" + std::to_string(getpid()) + ".LOG");
    const std::string saved = LogFile;
    LogFile = file.string();
    WriteLog("no session either");
    TCoreSession core;  // a session without a database folder yet
    {
        TCoreSessionScope scope(core);
        WriteLog("start-up");
    }
    LogFile = saved;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "no session either\nstart-up\n");
    std::filesystem::remove(file);
}

}  // namespace
