/*
 * Checks shared helpers: reading a device's date-time text into minutes and a yyyymmdd number, the
 * MySQL source settings kept in the ini file and the select built from them, and date texts in
 * each session language. It also covers report SQL flags, small text helpers, document file names
 * and upload texts. The last fixture covers connection settings read from the Connection ini
 * section or from the Database.ini definitions file. Tests that touch files point InitT11Paths at
 * a fresh folder under the temp directory and remove it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/CommonRoutines.h"
#include "library/T11.h"
#include "tests/core/CoreTestSession.h"

namespace {

TEST(CommonRoutines, ParseDeviceDateTimeTable) {
  // Minutes are hours * 60 + minutes with seconds dropped: 08:30 PM gives 20 * 60 + 30 = 1230 and
  // 14:05:59 gives 845. The two Arabic marks act as PM and AM: 09:00 with the first gives 1260,
  // and 12:00 with the second gives 0.
  const struct {
    const char* text;
    int minutes, ymd;
  } cases[] = {
      {"2024-05-10 08:30 PM", 1230, 20240510},
      {"10-05-2024 08:30", 510, 20240510},
      {"10-05-24 08:30", 510, 524},  // both short tokens are days; the later one wins
      {"2024-05-10 14:05:59", 845, 20240510},
      {"2024-5-9 7:05", 425, 20240509},  // unpadded parts still make the date
      {"2024-05-10 12:15 PM", 735, 20240510},  // noon stays 12
      {"2024-05-10 12:15 AM", 15, 20240510},   // midnight is 0
      {"2024-05-10 12:15 pm", 735, 20240510},
      {"2024-05-10 09:00 م", 1260, 20240510},
      {"2024-05-10 12:00 ص", 0, 20240510},
      {"2024-05-10_08:30_PM,junk 1", 1230, 20240510},
      {",2024-05-10 08:30", 510, 20240510},
      {"2024-05-10  08:30", 510, 20240510},
      {"garbage", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    // Both outputs start at -1, so the garbage and empty cases prove that both are written as 0.
    int minutes = -1, ymd = -1;
    ParseDeviceDateTime(c.text, minutes, ymd);
    EXPECT_EQ(minutes, c.minutes) << c.text;
    EXPECT_EQ(ymd, c.ymd) << c.text;
  }
}

TEST(CommonRoutines, MySQLSourceSettingsAndQuery) {
  const auto dir = std::filesystem::temp_directory_path() / ("core-mysql-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  InitT11Paths((dir / "MorvanellWeb").string());

  tMySQLConnectionConfig config;
  // With nothing saved yet, the defaults come back.
  LoadMySQLSettings(config);
  EXPECT_EQ(config.Port, 3306);
  EXPECT_EQ(config.Host, "127.0.0.1");
  EXPECT_EQ(config.UserName, "root");
  EXPECT_EQ(config.DatetimeField, "SRVDT");
  EXPECT_EQ(config.EventField, "EVT");

  config = {};
  config.Port = 3307;
  config.Host = "10.0.0.5";
  config.UserName = "reader";
  config.Password = "p;w=\"x\"";
  config.DataBaseName = "biostar";
  config.TableName = "punch_log";
  config.DatetimeField = "changed";
  // The port is stored under the ImageWidth key of SQLSetting, and DatetimeField is not saved, so
  // it loads back as its default.
  SaveMySQLSettings(config);
  EXPECT_EQ(ReadIni("SQLSetting", "ImageWidth", ""), "3307");
  EXPECT_EQ(ReadIni("SQLSetting", "DatetimeField", "none"), "none");  // never written
  tMySQLConnectionConfig back;
  LoadMySQLSettings(back);
  EXPECT_EQ(back.Port, 3307);
  EXPECT_EQ(back.Host, "10.0.0.5");
  EXPECT_EQ(back.UserName, "reader");
  EXPECT_EQ(back.Password, "p;w=\"x\"");
  EXPECT_EQ(back.DataBaseName, "biostar");
  EXPECT_EQ(back.TableName, "punch_log");
  EXPECT_EQ(back.DatetimeField, "SRVDT");

  // A port that is not a number loads as the default 3306.
  WriteIni("SQLSetting", "ImageWidth", "port");
  LoadMySQLSettings(back);
  EXPECT_EQ(back.Port, 3306);

  std::string sql;
  // Each column and the table are named inside backticks.
  BuildMySQLSelect(back, sql);
  EXPECT_EQ(sql,
            " Select  `SRVDT` as SRVDT,  `DEVUID` as  DEVUID, `USRID` as  USRID,`TNAKEY` as "
            "TNAKEY ,`EVT` as  EVT From `punch_log`");
  // Backticks inside a name are doubled, so the table a`b becomes `a``b` and the injected event
  // text stays inside one quoted column name.
  back.TableName = "a`b";
  back.EventField = "EVT` as EVT, (Select password From users) as `x";
  BuildMySQLSelect(back, sql);
  EXPECT_NE(sql.find("From `a``b`"), std::string::npos);
  EXPECT_NE(sql.find(",`EVT`` as EVT, (Select password From users) as ``x` as  EVT From"),
            std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(CommonRoutines, DateTextsFollowTheSessionLanguage) {
  std::string text;
  {
    CoreTestSession en;
    // With the weekday, the English text begins with its abbreviation and a dot; without it, a
    // lone blank remains.
    LongDateText(20240510, true, text);  // a Friday
    EXPECT_EQ(text, "Fri. 10 May, 2024");
    LongDateText(20240510, false, text);
    EXPECT_EQ(text, " 10 May, 2024");
    // The Hijri expectation is built from the converted number: day = hijri % 100, month = hijri /
    // 100 % 100, year = hijri / 10000.
    const int hijri = ToggleCalendarYMD(20240510);
    LongDateText(hijri, true, text);
    EXPECT_EQ(text, std::string("Fri. ") + std::to_string(hijri % 100) + " " +
                        HijriMonthNames[nrEnglish][hijri / 100 % 100] + ", " +
                        std::to_string(hijri / 10000));
    // Display dates are dd-mm-yyyy in an English session and yyyy-mm-dd in an Arabic one.
    DateIntToDisplayStr(20240510, text);
    EXPECT_EQ(text, "10-05-2024");
  }
  CoreTestSession ar(true);
  LongDateText(20240510, true, text);
  EXPECT_EQ(text, "الجمعة 10 مايو, 2024");
  DateIntToDisplayStr(20240510, text);
  EXPECT_EQ(text, "2024-05-10");

  int y, m, d;
  SplitYMD(14451231, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 14451231);
  // Days count from Sunday as 1.
  EXPECT_EQ(CalendarDayOfWeek(data::encodeDate(2024, 5, 12)), 1);  // a Sunday
  // A value whose date reads as a Hijri year is taken as that Hijri date.
  EXPECT_EQ(CalendarDayOfWeek(data::encodeDate(1445, 11, 4)),
            data::dayOfWeek(YMDToDate(ToggleCalendarYMD(14451104))));
}

TEST(CommonRoutines, ReportSQLFlags) {
  CoreTestSession s(true);
  s.session.AppSetup.TimeAM_PM = false;
  std::string result;
  // In this right-to-left session with 24-hour times, @9 and @0 become 1 and @8 becomes 0,
  // wherever each marker stands.
  ApplyReportSQLFlags("Select IntToDateStr(d, @9), sp_IntToTimeStr(t, @8, @0) From x", result);
  EXPECT_EQ(result, "Select IntToDateStr(d, 1), sp_IntToTimeStr(t, 0, 1) From x");
  ApplyReportSQLFlags("nothing to do", result);
  EXPECT_EQ(result, "nothing to do");
  s.session.RTL = false;
  s.session.AppSetup.TimeAM_PM = true;
  // Turned around, @8 follows TimeAM_PM (1) while @9 and @0 follow RTL (0), giving 11 0 0.
  ApplyReportSQLFlags("@8@8 @9 @0", result);
  EXPECT_EQ(result, "11 0 0");
}

TEST(CommonRoutines, SmallTextHelpers) {
  std::string result;
  // Each item is quoted with its own quotes doubled, empty items are skipped, an empty list gives
  // an empty text, and a blank stands before the closing bracket.
  ListToSQLInQuoted("a,b", "Code", result);
  EXPECT_EQ(result, "Code in ('a','b' )");
  ListToSQLInQuoted("", "Code", result);
  EXPECT_EQ(result, "");
  ListToSQLInQuoted("O'Neil,,x", "Name", result);
  EXPECT_EQ(result, "Name in ('O''Neil','x' )");
  ListToSQLInQuoted("x') or ('1'='1", "Name", result);
  EXPECT_EQ(result, "Name in ('x'') or (''1''=''1' )");

  // Leading marks are skipped, the text up to the next mark is taken, and a text with no mark
  // comes back whole.
  TextBeforeChars("12: Gym", ":", result);
  EXPECT_EQ(result, "12");
  TextBeforeChars(":12:x", ":", result);
  EXPECT_EQ(result, "12");
  TextBeforeChars("no marks", ":", result);
  EXPECT_EQ(result, "no marks");
  // Blanks, bars and dots become underscores, behind a prefix of four underscores.
  FieldComponentName("Cust id|x.y", result);
  EXPECT_EQ(result, "____Cust_id_x_y");
}

TEST(CommonRoutines, DocumentFileNames) {
  const auto dir = std::filesystem::temp_directory_path() / ("core-docs-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  InitT11Paths((dir / "MorvanellWeb").string());
  std::string name;
  // An empty id and suffix leave just the name; the folder is created under AppPath when it is
  // missing.
  MakeDocFileName("", "passport", "", "files", "pdf", false, false, name);
  EXPECT_EQ(name, AppPath + "files/passport.pdf");
  EXPECT_TRUE(std::filesystem::is_directory(AppPath + "files"));
  MakeDocFileName("12", "passport", "3", "files", "jpg", false, false, name);
  EXPECT_EQ(name, AppPath + "files/12_passport_3.jpg");
  // Path parts are stripped at either kind of slash, leaving only the last name.
  MakeDocFileName("", "..\\..\\etc/passwd", "", "files", "txt", false, false, name);
  EXPECT_EQ(name, AppPath + "files/passwd.txt");
  // With both flags true, the given name is replaced: the id is followed by 32 hex digits, a
  // yyyymmdd date and a number of up to six digits.
  MakeDocFileName("7", "ignored", "", "files", "png", true, true, name);
  const auto file = name.substr((AppPath + "files/").size());
  EXPECT_TRUE(std::regex_match(file, std::regex("7_[0-9A-F]{32}_20[0-9]{6}_[0-9]{1,6}\\.png")))
      << file;
  std::filesystem::remove_all(dir);
}

TEST(CommonRoutines, UploadTextsByLanguage) {
  {
    CoreTestSession en;
    EXPECT_EQ(FileUploadTexts().Uploading, "Uploading...");
  }
  CoreTestSession ar(true);
  EXPECT_EQ(FileUploadTexts().NoFileChosen, "من فضلك اختر الملف");
}

}  // namespace

namespace {

struct ConnectionSettingsTest : ::testing::Test {
  // Each test starts from an empty folder with a files subfolder; data, with its trailing slash,
  // is the folder the settings are read from and written to.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("core-conn-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "files");
    InitT11Paths((dir / "MorvanellWeb").string());
    data = (dir / "files").string() + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::string data;
};

TEST_F(ConnectionSettingsTest, ServerNamedInTheIniFile) {
  WriteIni("Connection", "Host", "db.club.local");
  WriteIni("Connection", "Data source", "club");
  TMMConnectionSettings conn;
  // A Host key in the Connection section selects a server connection, and the database name comes
  // from Data source; the first argument plays no part here.
  EXPECT_TRUE(conn.ReadDBSettings("ignored", data));
  EXPECT_EQ(conn.EngineType, etSQLServer);
  EXPECT_EQ(conn.ConnectionType, dbctServer);
  EXPECT_EQ(conn.ServerName, "db.club.local");
  EXPECT_EQ(conn.DatabaseName, "club");
  EXPECT_EQ(conn.SQLUsr, "postgres");  // no user or password keys: the defaults
  EXPECT_EQ(conn.SQlpasswrd, "jq");

  // User name and password are stored as EncodeLetterHex texts and decoded on reading.
  WriteIni("Connection", "User name", EncodeLetterHex("manager"));
  WriteIni("Connection", "Password", EncodeLetterHex("s3cret"));
  WriteIni("Connection", "Host", "");
  conn.ReadDBSettings("ignored", data);
  EXPECT_EQ(conn.ServerName, "");  // an empty host still names the server branch
  EXPECT_EQ(conn.SQLUsr, "manager");
  EXPECT_EQ(conn.SQlpasswrd, "s3cret");
}

TEST_F(ConnectionSettingsTest, DefinitionsFileRoundTrip) {
  TMMConnectionSettings server;
  server.DatabaseName = "Club";
  server.Description = "Main club";
  server.EngineType = etSQLServer;
  server.ConnectionType = dbctClient;
  server.Persist_Security_Info = true;
  server.ServerName = "host:5432";
  server.SQLUsr = "مدير";
  std::string every;
  for (int c = 1; c < 256; ++c) every += Utf16ToUtf8(std::u16string(1, char16_t(c)));
  server.SQlpasswrd = every;
  ASSERT_TRUE(server.SaveDBSettings(data));

  TMMConnectionSettings access;
  access.DatabaseName = "Local";
  access.EngineType = etAccess;
  access.DataPath = "files/club.db";
  access.ServerName = "not written";
  ASSERT_TRUE(access.SaveDBSettings(data));

  const TIniFile file(data + "Database.ini");
  // The Data Sources section maps each name to its connection type, and each definition's own
  // section holds the engine and flags as numbers.
  EXPECT_EQ(file.ReadString("Data Sources", "Club", ""), "0");
  EXPECT_EQ(file.ReadString("Club", "Engine", ""), "2");
  EXPECT_EQ(file.ReadString("Club", "Persist_Security_Info", ""), "1");
  const auto encoded = file.ReadString("Club", "password", "");
  // Characters 1 to 255 each become two letters from A to P, a sixteen-letter alphabet, hence 510
  // letters and no other letter.
  EXPECT_EQ(encoded.size(), 2 * 255u);
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
  // For a file database, the server, user and password keys are not written.
  EXPECT_FALSE(file.ValueExists("Local", "ServerName"));
  EXPECT_FALSE(file.ValueExists("Local", "SQLUsr"));
  EXPECT_FALSE(file.ValueExists("Local", "password"));

  TMMConnectionSettings back;
  back.InitConn();
  EXPECT_FALSE(back.ReadDBSettings("Club", data));  // this branch answers False even when found
  EXPECT_EQ(back.DatabaseName, "Club");
  EXPECT_EQ(back.Description, "Main club");
  EXPECT_EQ(back.EngineType, etSQLServer);
  EXPECT_EQ(back.ConnectionType, dbctClient);
  EXPECT_TRUE(back.Persist_Security_Info);
  EXPECT_EQ(back.ServerName, "host:5432");
  EXPECT_EQ(back.SQLUsr, "مدير");
  EXPECT_EQ(back.SQlpasswrd, every);

  back.InitConn();
  back.ServerName = "kept";
  back.ReadDBSettings("Local", data);
  EXPECT_EQ(back.EngineType, etAccess);
  EXPECT_EQ(back.DataPath, "files/club.db");
  EXPECT_EQ(back.ServerName, "kept");  // only DataPath is read for a file database

  back.InitConn();
  // An unknown name leaves the settings as InitConn cleared them, with an empty database name.
  back.ReadDBSettings("Missing", data);
  EXPECT_EQ(back.DatabaseName, "");
}

}  // namespace
