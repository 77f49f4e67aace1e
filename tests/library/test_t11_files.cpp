/*
 * Tests T11's file and process helpers, each in a fresh temporary folder. InitT11Paths derives
 * path globals from an executable path, and ReadIni, WriteIni and AppendLogLine work on the files
 * those globals name, so tests using them must call it first. The fixture's TearDown calls
 * FinalizeT11, which clears those globals so one test's paths do not reach the next. Also covered
 * are TIniFile on a given file, file CRCs, RunAndWait for child programs and case-insensitive path
 * resolution.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "library/T11.h"
#include "tests/support/RecordingMsgBoxes.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class T11Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp creates a unique folder and rewrites tmpl in place; the trailing slash lets
        // tests join names by plain concatenation.
        char tmpl[] = "/tmp/t11-XXXXXX";
        dir = mkdtemp(tmpl);
        dir += "/";
    }
    void TearDown() override
    {
        FinalizeT11();
        fs::remove_all(dir);
    }
    std::string read(const std::string& name) const
    {
        // A missing file copies no characters and reads as an empty string, which the
        // background-run test polls for.
        std::ifstream in(dir + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps "\r\n" exactly as given; the temporary stream is flushed and closed at
        // the end of the statement.
        std::ofstream(dir + name, std::ios::binary) << text;
    }
    std::string dir;
};

}  // namespace

TEST_F(T11Files, PathGlobals)
{
    // The argument is the executable path: AppPath is its folder with a trailing slash, the INI
    // and LOG names come from its base name, and Reports is a subfolder.
    InitT11Paths(dir + "MorvanellWeb");
    EXPECT_EQ(AppPath, dir);
    EXPECT_EQ(ReportsPath, dir + "Reports/");
    EXPECT_EQ(IniFile, dir + "MorvanellWeb.ini");
    EXPECT_EQ(LogFile, dir + "MorvanellWeb.LOG");
    EXPECT_EQ(ExeName, "MorvanellWeb");
    // Backslashes become '/' and the ".exe" extension is dropped from ExeName.
    InitT11Paths("C:\\Club\\MorvanellWeb.exe");
    EXPECT_EQ(AppPath, "C:/Club/");
    EXPECT_EQ(IniFile, "C:/Club/MorvanellWeb.ini");
    EXPECT_EQ(ExeName, "MorvanellWeb");
    FinalizeT11();
    EXPECT_EQ(AppPath + ReportsPath + IniFile + ExeName + LogFile, "");
    EXPECT_FALSE(ProgramFileName().empty());
    EXPECT_EQ(FixPathDelimiters("files\\Reports\\a.fr3"), "files/Reports/a.fr3");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\db"), "C:/db/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("db/"), "db/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
}

TEST_F(T11Files, IniRoundTripKeepsEverythingElse)
{
    // BOM, comments, spaces around '=', a quoted value and blank lines are all present because the
    // write checks compare the whole file, byte for byte.
    const std::string original =
        "\xEF\xBB\xBF; club settings\r\n"
        "[Port]\r\n"
        "Port = 8091\r\n"
        "\r\n"
        "[Connection]\r\n"
        "; the database folder\r\n"
        "DatabasePath=C:\\Morvanell\\files\\\r\n"
        "Name=\"  quoted  \"\r\n"
        "Password=BEBEBE\r\n"
        "\r\n"
        "[Lang]\r\n"
        "127.0.0.1=1\r\n";
    write("MorvanellWeb.ini", original);
    InitT11Paths(dir + "MorvanellWeb");

    // Names without regard to case; values trimmed and unquoted; missing gives the default.
    EXPECT_EQ(ReadIni("port", "PORT", 80), "8091");
    EXPECT_EQ(ReadIni("CONNECTION", "name", ""), "  quoted  ");
    EXPECT_EQ(ReadIni("Connection", "Missing", 8091), "8091");
    EXPECT_EQ(ReadIni("Missing", "Port", true), "True");
    EXPECT_EQ(ReadIni("Missing", "Port", "x"), "x");
    // An old value with '\' reads as a path.
    EXPECT_EQ(FixPathDelimiters(ReadIni("Connection", "DatabasePath", "")), "C:/Morvanell/files/");

    WriteIni("connection", "PASSWORD", "CDCD");  // existing key: value replaced, spelling kept
    WriteIni("Connection", "Server", "db1");     // new key: at the end of its section
    WriteIni("GenSetting", "Copies", 2);         // new section: at the end of the file
    WriteIni("Lang", "10.0.0.5", false);
    // The file's CRLF line ends are kept, a new key goes before the blank line closing its
    // section, false is written as "False", and a new section gets a blank line before it.
    EXPECT_EQ(read("MorvanellWeb.ini"),
              "\xEF\xBB\xBF; club settings\r\n"
              "[Port]\r\n"
              "Port = 8091\r\n"
              "\r\n"
              "[Connection]\r\n"
              "; the database folder\r\n"
              "DatabasePath=C:\\Morvanell\\files\\\r\n"
              "Name=\"  quoted  \"\r\n"
              "Password=CDCD\r\n"
              "Server=db1\r\n"
              "\r\n"
              "[Lang]\r\n"
              "127.0.0.1=1\r\n"
              "10.0.0.5=False\r\n"
              "\r\n"
              "[GenSetting]\r\n"
              "Copies=2\r\n");
    EXPECT_EQ(ReadIni("connection", "password", ""), "CDCD");
    EXPECT_EQ(ReadIni("gensetting", "copies", 0), "2");
    // Nothing is cached: a change made behind the reader's back is seen at once.
    write("MorvanellWeb.ini", "[Port]\nPort=9000\n");
    EXPECT_EQ(ReadIni("Port", "Port", 80), "9000");
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(T11Files, IniFileClass)
{
    TIniFile ini(dir + "Database.ini");
    // Reads on a missing file give the default; the first write creates the file.
    EXPECT_EQ(ini.ReadString("A", "x", "def"), "def");  // missing file
    EXPECT_FALSE(ini.SectionExists("A"));
    ini.WriteString("Main", "Server", "مخدم الصالة");  // creates the file
    ini.WriteInteger("Main", "Port", 5432);
    ini.WriteBool("Main", "Trusted", true);
    ini.WriteString("Backup", "Server", "b");
    EXPECT_EQ(ini.ReadString("MAIN", "server", ""), "مخدم الصالة");
    EXPECT_EQ(ini.ReadInteger("main", "port", 0), 5432);
    EXPECT_TRUE(ini.ReadBool("main", "trusted", false));
    // A value that is not a number gives the default.
    EXPECT_EQ(ini.ReadInteger("main", "server", -1), -1);  // no number: default
    // Sections and keys come back in file order with their written spelling, while lookups ignore
    // case.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Backup"}));
    EXPECT_EQ(ini.ReadSection("main"), (std::vector<std::string>{"Server", "Port", "Trusted"}));
    EXPECT_EQ(ini.ReadSectionValues("backup"), (std::vector<std::string>{"Server=b"}));
    EXPECT_TRUE(ini.ValueExists("Main", "PORT"));
    ini.DeleteKey("Main", "Port");
    EXPECT_FALSE(ini.ValueExists("Main", "Port"));
    ini.EraseSection("main");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Backup"}));
    // A file created by TIniFile has LF line ends and no BOM; erasing a section removes all of its
    // lines.
    EXPECT_EQ(read("Database.ini"), "[Backup]\nServer=b\n");

    // Entries that would break the file are refused and leave it as it was.
    EXPECT_THROW(ini.WriteString("Backup", "Server", "a\n[Evil]"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("Backup", "a=b", "x"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("Ba]ck", "a", "x"), std::invalid_argument);
    EXPECT_EQ(read("Database.ini"), "[Backup]\nServer=b\n");

    // The first of two sections or keys of one name wins; comments and hash lines are skipped.
    write("dup.ini", "[S]\n#k=hash\nk=first\nK=second\n[s]\nk=third\n");
    TIniFile dup(dir + "dup.ini");
    EXPECT_EQ(dup.ReadString("s", "k", ""), "first");
    EXPECT_EQ(dup.ReadSection("S"), (std::vector<std::string>{"k"}));

    // A UTF-16 file (as Windows editors save them) is read, and written back as UTF-8.
    std::string utf16 = "\xFF\xFE";
    // Each UTF-16 code unit is stored low byte first, after the FF FE mark.
    for (char16_t c : Utf8ToUtf16("[L]\r\nk=قيمة\r\n")) utf16 += {char(c & 0xFF), char(c >> 8)};
    write("wide.ini", utf16);
    TIniFile wide(dir + "wide.ini");
    EXPECT_EQ(wide.ReadString("L", "k", ""), "قيمة");
    wide.WriteString("L", "j", "1");
    // Rewriting converts the file to UTF-8 with a BOM and keeps its CRLF line ends.
    EXPECT_EQ(read("wide.ini"), "\xEF\xBB\xBF[L]\r\nk=قيمة\r\nj=1\r\n");
}

TEST_F(T11Files, IniInAFolderThatCannotBeWrittenRaises)
{
    TIniFile ini(dir + "missing-folder/a.ini");
    // A write that cannot create the file raises system_error, while reads of it still give the
    // default.
    EXPECT_THROW(ini.WriteString("A", "b", "c"), std::system_error);
    EXPECT_EQ(ini.ReadString("A", "b", "d"), "d");
}

TEST_F(T11Files, ConcurrentIniWritersLoseNoKey)
{
    TIniFile ini(dir + "c.ini");
    std::vector<std::thread> threads;
    // Four threads each write 8 keys into their own section of one file; without serialized
    // read-modify-write, one thread's stale copy would overwrite another's keys.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) ini.WriteInteger("S" + std::to_string(t), "k" + std::to_string(i), i);
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(ini.ReadSection("S" + std::to_string(t)).size(), 8u);
}

TEST_F(T11Files, FileCRC32)
{
    write("check.txt", "123456789");
    EXPECT_EQ(FileCRC32(dir + "check.txt"), 0xCBF43926u);
    write("empty.txt", "");
    EXPECT_EQ(FileCRC32(dir + "empty.txt"), 0u);
    // Larger than one block.
    write("big.bin", std::string(100000, 'x'));
    EXPECT_EQ(FileCRC32(dir + "big.bin"), 0xFE071171u);

    RecordingMsgBoxes boxes;
    // A file that cannot be opened gives 0xFFFFFFFF and one error box naming it; a folder opens
    // but fails to read, giving the same value and a second box.
    EXPECT_EQ(FileCRC32(dir + "none.txt"), 0xFFFFFFFFu);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, RecordedBox::Error);
    EXPECT_NE(boxes.boxes[0].text.find("none.txt"), std::string::npos);
    EXPECT_EQ(FileCRC32(dir), 0xFFFFFFFFu);  // a folder opens but cannot be read
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(T11Files, LogLinesFromManyThreadsStayWhole)
{
    InitT11Paths(dir + "MorvanellWeb");
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            const std::string payload(300, char('a' + t));
            for (int i = 0; i < kLines; ++i) AppendLogLine(std::to_string(t) + ":" + payload);
        });
    for (auto& th : threads) th.join();
    std::istringstream log(read("MorvanellWeb.LOG"));
    std::string line;
    int count = 0;
    while (std::getline(log, line)) {
        ++count;
        // 302 bytes is one digit, a colon and the 300-letter payload; interleaved writes would
        // change the length or mix letters.
        ASSERT_EQ(line.size(), 302u) << line.substr(0, 40);
        const int t = line[0] - '0';
        ASSERT_EQ(line.substr(2), std::string(300, char('a' + t)));
    }
    EXPECT_EQ(count, kThreads * kLines);

    // LogIndent puts that many spaces before each line, so 2 gives "  indented".
    LogIndent = 2;
    AppendLogLine("indented");
    LogIndent = 0;
    EXPECT_NE(read("MorvanellWeb.LOG").find("\n  indented\n"), std::string::npos);

    LogFile = dir + "no-folder/x.LOG";
    // A log folder that does not exist raises system_error rather than dropping the line.
    EXPECT_THROW(AppendLogLine("lost"), std::system_error);
}

TEST_F(T11Files, RunAndWait)
{
    // When waiting, the child's exit code comes back; a missing program, a bare name (PATH is not
    // searched) and death by a signal all give -1.
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"exit 3\"", true), 3);
    EXPECT_EQ(RunAndWait("/bin/sh", "-c true", true), 0);
    EXPECT_EQ(RunAndWait(dir + "no-such-program", "", true), -1);
    EXPECT_EQ(RunAndWait("sh", "-c true", true), -1);  // a path, not a search of PATH
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"kill -9 $$\"", true), -1);
    // Parameters: quotes group, \" is a quote; the path may use '\'.
    const std::string out = dir + "args.txt";
    // The backslash path is converted to /bin/sh; "a b" stays one argument and \"c\" passes
    // literal quotes, so $0 is a b and $1 is "c".
    EXPECT_EQ(RunAndWait("\\bin\\sh",
                         "-c \"printf '%s|' \\\"$0\\\" \\\"$1\\\" > " + out + "\" \"a b\" \\\"c\\\"", true),
              0);
    EXPECT_EQ(read("args.txt"), "a b|\"c\"|");
    // Without waiting: -1 at once; the program still runs to its end.
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"echo done > " + dir + "bg.txt\"", false), -1);
    for (int i = 0; i < 200 && read("bg.txt").empty(); ++i) usleep(10000);
    EXPECT_EQ(read("bg.txt"), "done\n");
}

TEST_F(T11Files, RunAndWaitPassesNoOpenFiles)
{
    // Without O_CLOEXEC this descriptor would reach the child unless RunAndWait closes it; exit 0
    // means /proc/self/fd shows it is absent there.
    const int fd = open((dir + "secret").c_str(), O_CREAT | O_WRONLY, 0600);  // not close-on-exec
    ASSERT_GE(fd, 3);
    const std::string probe = "-c \"[ -e /proc/self/fd/" + std::to_string(fd) + " ] && exit 1; exit 0\"";
    EXPECT_EQ(RunAndWait("/bin/sh", probe, true), 0);
    close(fd);
}

TEST_F(T11Files, ResolvePathCase)
{
    fs::create_directories(dir + "files/Reports");
    fs::create_directories(dir + "imgs");
    write("files/Reports/Rep401.fr3", "x");
    // Each part is matched case-insensitively against existing entries, after backslashes become
    // '/'.
    EXPECT_EQ(ResolvePathCase(dir + "Files\\reports\\REP401.FR3"), dir + "files/Reports/Rep401.fr3");
    // A missing last part stays as written, but existing folders before it take their real case,
    // so Imgs becomes imgs.
    EXPECT_EQ(ResolvePathCase(dir + "Imgs/LOGO.GIF"), dir + "imgs/LOGO.GIF");    // missing file: as written
    EXPECT_EQ(ResolvePathCase(dir + "Temp/New/a.txt"), dir + "Temp/New/a.txt");  // missing folder
    EXPECT_EQ(ResolvePathCase(dir + "files/"), dir + "files/");
    // Two entries that differ only in case: the one written wins, else the first by name.
    fs::create_directories(dir + "Imgs");
    EXPECT_EQ(ResolvePathCase(dir + "imgs"), dir + "imgs");
    // IMGS matches neither spelling exactly, so the first by name wins: in byte order "Imgs" sorts
    // before "imgs".
    EXPECT_EQ(ResolvePathCase(dir + "IMGS"), dir + "Imgs");
    // Relative paths resolve from the current folder.
    const auto cwd = fs::current_path();
    // Changes the process's current folder; it is restored just below.
    fs::current_path(dir);
    EXPECT_EQ(ResolvePathCase("FILES/reports"), "files/Reports");
    fs::current_path(cwd);
}
