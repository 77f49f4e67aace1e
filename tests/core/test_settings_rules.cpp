/*
 * Exercises LoadSettings and SaveSettings against an in-memory store whose rows are keyed by user
 * id and upper-cased setting name, with user 0 holding the global rows. Loading creates missing
 * rows with their defaults and lets a user's rows override global ones by each key's scope. Stored
 * text is parsed leniently, and values that cannot be read are logged to Morvanell.LOG under
 * DatabasePath and replaced by defaults. The last tests check that format settings and the
 * calendar follow whichever session is current.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/AppSettings.h"
#include "library/T11.h"
#include "platform/data/SwallowedErrors.h"
#include "tests/core/CoreTestSession.h"
#include "tests/core/MemorySettingsStore.h"

namespace {

struct SettingsRules : ::testing::Test {
  void SetUp() override {
    // The test name in the folder keeps each test's log file apart, so one test's lines never show
    // up in another's Log().
    dir = std::filesystem::temp_directory_path() /
          ("core-settings-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    s.session.DatabasePath = dir.string() + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Reads the whole log; when nothing was logged the file is missing and the result is an empty
  // string.
  std::string Log() const {
    std::ifstream in(dir / "Morvanell.LOG");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir;
  CoreTestSession s;
  MemorySettingsStore store;
};

TEST_F(SettingsRules, FirstLoadCreatesEveryRowWithItsDefault) {
  TAppSetupDataRec setup;
  LoadSettings(store, setup, 0);
  const auto keys = SettingKeys();
  ASSERT_EQ(keys.size(), 99u);
  ASSERT_EQ(store.rows.size(), 99u);  // one global row per key, the document library's included
  for (const auto& key : keys) {
    // Rows are found by upper-cased name, so each key maps to exactly one global row whatever the
    // case of key.Name.
    auto it = store.rows.find({0, core_text::UpperAscii(key.Name)});
    ASSERT_NE(it, store.rows.end()) << key.Name;
    EXPECT_EQ(it->second, key.Default) << key.Name;
  }
  EXPECT_EQ(store.rows.at({0, "VERSION"}), "2.0.48");
  EXPECT_EQ(store.rows.at({0, "DATEFORMAT"}), "dd/mm/yyyy");
  EXPECT_EQ(store.rows.at({0, "SECONDTRANSCHECKOUT"}), "0");
  // Array settings are stored as NAME[i]; a saved Audit_1[2] shows up as AUDIT_1[3], so the stored
  // index counts from 1.
  EXPECT_EQ(store.rows.at({0, "AUDIT_2[5]"}), "");
  // The backup folder's default is built from AppPath rather than being a fixed text.
  EXPECT_EQ(store.rows.at({0, "BACKUPPATH"}), AppPath + "BackUp/");
  EXPECT_EQ(store.rows.at({0, "ALLOWSHAREPOINT"}), "False");

  EXPECT_EQ(setup.Version, "2.0.48");
  EXPECT_EQ(setup.FirmName, "إسم المنشأة");
  EXPECT_EQ(setup.BackupCount, 10);
  EXPECT_EQ(setup.Mail.Port, 587);
  EXPECT_EQ(setup.AutoPExecM, 15);
  EXPECT_DOUBLE_EQ(setup.OverTimeScale, 1.0);
  EXPECT_TRUE(setup.KeepTransFile);
  EXPECT_TRUE(setup.UseBeginEndShifts);
  EXPECT_FALSE(setup.SecondTransCheckOut);
  EXPECT_EQ(setup.DisAbleGroupNo, 48);
  EXPECT_EQ(setup.TaxPercent, data::Currency());
  EXPECT_EQ(setup.Mail.Host, kDefaultMailHost);
}

TEST_F(SettingsRules, UserRowsAreCreatedAtFirstLoginAndKeptApart) {
  TAppSetupDataRec setup;
  LoadSettings(store, setup, 0);
  // The second load, for user 7, adds that user's rows next to the global ones made by the first
  // load.
  LoadSettings(store, setup, 7);
  std::set<std::string> userRows;
  for (const auto& [key, value] : store.rows)
    if (key.first == 7) userRows.insert(key.second);
  std::set<std::string> expected;
  // Only keys read per user, or globally then per user, get a row for user 7; keys read only
  // globally, such as FIRMNAME, do not.
  for (const auto& key : SettingKeys())
    if (key.Read == TSettingScope::User || key.Read == TSettingScope::GlobalThenUser)
      expected.insert(core_text::UpperAscii(key.Name));
  EXPECT_EQ(userRows, expected);
  EXPECT_TRUE(userRows.count("DATEFORMAT") && userRows.count("TIMEAM_PM"));
  EXPECT_FALSE(userRows.count("FIRMNAME"));

  // The options screen saves as user 0; the user's own rows keep deciding for the user.
  setup.TimeAM_PM = true;
  setup.DateFormat = "yyyy/mm/dd";
  setup.FirmName = "نادي";
  SaveSettings(store, setup, 0);
  TAppSetupDataRec user7;
  LoadSettings(store, user7, 7);
  // TimeAM_PM and DateFormat come from user 7's own rows, still at their defaults, while FirmName
  // is global and picks up the value saved as user 0.
  EXPECT_FALSE(user7.TimeAM_PM);
  EXPECT_EQ(user7.DateFormat, "dd/mm/yyyy");
  EXPECT_EQ(user7.FirmName, "نادي");
}

TEST_F(SettingsRules, StoredTextsAndTheirReading) {
  store.rows[{0, "DATEFORMAT"}] = "";
  store.rows[{0, "FOOTERTEXT"}] = "";
  store.rows[{0, "DOBACKUP"}] = "1";
  store.rows[{0, "ISWINAUTH"}] = " true ";
  store.rows[{0, "LEAVEEARLY"}] = "1";
  // -1 as well as 1 reads as true for these number-taking flags.
  store.rows[{0, "SECONDTRANSCHECKOUT"}] = "-1";
  store.rows[{0, "ALLOWMAILSENDER"}] = "fALSE";
  // A decimal comma is accepted: "1,5" reads as 1.5.
  store.rows[{0, "OVERTIMESCALE"}] = "1,5";
  store.rows[{0, "TAXPERCENT"}] = "15.25";
  store.rows[{0, "AUTOPOLLLASTDATE"}] = "45678.5";
  TAppSetupDataRec setup;
  LoadSettings(store, setup, 0);
  EXPECT_EQ(setup.DateFormat, "dd/mm/yyyy");  // an emptied value reads as the default
  EXPECT_EQ(setup.FooterText, "تذييل الصفحة");
  EXPECT_FALSE(setup.DoBackup);  // "1" is no "TRUE"
  EXPECT_TRUE(setup.IsWinAuth);
  EXPECT_TRUE(setup.LeaveEarly);  // these three take numbers too
  EXPECT_TRUE(setup.SecondTransCheckOut);
  EXPECT_FALSE(setup.AllowMailSender);
  EXPECT_DOUBLE_EQ(setup.OverTimeScale, 1.5);
  // Currency keeps four decimals in its raw value: 15.25 becomes 152500.
  EXPECT_EQ(setup.TaxPercent, data::Currency::fromRaw(152500));
  EXPECT_DOUBLE_EQ(setup.AutoPollLastDate, 45678.5);
  EXPECT_EQ(store.rows.at({0, "DATEFORMAT"}), "");  // the stored value stays as it was
}

TEST_F(SettingsRules, AnUnreadableValueIsLoggedAndDefaultedWhileTheRestLoads) {
  store.rows[{0, "BACKUPCOUNT"}] = "ten";
  store.rows[{0, "BADGESEQ"}] = "70000";  // beyond a small integer
  store.rows[{0, "SMSLANG"}] = "2";
  store.rows[{0, "TAXPERCENT"}] = "5%";
  store.rows[{0, "MAIL.PORT"}] = "25";
  TAppSetupDataRec setup;
  // The 99 set here is overwritten: a value that fails to parse falls back to the key's default
  // 10, not to what the record held.
  setup.BackupCount = 99;
  LoadSettings(store, setup, 0);
  EXPECT_EQ(setup.BackupCount, 10);
  // 70000 does not fit the field and reads as 0.
  EXPECT_EQ(setup.BadgeSeq, 0);
  EXPECT_EQ(setup.SMSLang, 2);
  EXPECT_EQ(setup.Mail.Port, 25);
  EXPECT_EQ(setup.TaxPercent, data::Currency());
  // A setting that follows the failed ones still loads its default, so one bad row does not stop
  // the rest.
  EXPECT_EQ(setup.DisAbleGroupNo, 48);
  const auto log = Log();
  EXPECT_NE(log.find("\"ten\" of BackupCount"), std::string::npos) << log;
  EXPECT_NE(log.find("\"5%\" of TaxPercent"), std::string::npos) << log;
}

TEST_F(SettingsRules, SaveStampsTheVersionAndWritesByScope) {
  TAppSetupDataRec setup;
  setup.Version = "";
  setup.UseHijri = true;
  setup.FooterText = "شكراً";
  setup.BadgeDigits = 8;
  setup.Audit_1[2] = "Ahmad";
  setup.TaxPercent = data::Currency::fromRaw(150000);
  setup.OverTimeScale = 1.25;
  SaveSettings(store, setup, 7);
  // The empty Version is replaced by the program's version on save, and the version row is global
  // even when saving for user 7.
  EXPECT_EQ(store.rows.at({0, "VERSION"}), "2.0.48");
  EXPECT_EQ(store.rows.at({0, "USEHIJRI"}), "True");
  EXPECT_EQ(store.rows.at({7, "USEHIJRI"}), "True");
  EXPECT_EQ(store.rows.at({7, "FOOTERTEXT"}), "شكراً");
  EXPECT_EQ(store.rows.at({0, "FOOTERTEXT"}), "شكراً");
  // BadgeDigits is a user-only key: saving as user 7 writes no global row for it, and no global
  // TIMEAM_PM row is made either.
  EXPECT_EQ(store.rows.at({7, "BADGEDIGITS"}), "8");
  EXPECT_FALSE(store.rows.count({0, "BADGEDIGITS"}));
  EXPECT_FALSE(store.rows.count({0, "TIMEAM_PM"}));
  EXPECT_EQ(store.rows.at({0, "AUDIT_1[3]"}), "Ahmad");
  // Raw 150000 is 15.0000 and is written without trailing zeros as "15".
  EXPECT_EQ(store.rows.at({0, "TAXPERCENT"}), "15");
  EXPECT_EQ(store.rows.at({7, "OVERTIMESCALE"}), "1.25");
  // The record's own Mail.Port starts at 0; the 587 seen elsewhere is the setting's default,
  // applied only by LoadSettings.
  EXPECT_EQ(SettingFieldText(setup, "Mail.Port"), "0");
}

// Throws on every read and write, to check that neither LoadSettings nor SaveSettings lets a store
// failure escape.
struct FailingStore : TSettingsStore {
  std::optional<std::string> Find(const std::string&, int) override {
    throw std::runtime_error("table Settings is gone");
  }
  void Put(const std::string&, const std::string&, int) override {
    throw std::runtime_error("read-only");
  }
};

TEST_F(SettingsRules, AStoreThatFailsGivesDefaultsAndLogLines) {
  FailingStore failing;
  TAppSetupDataRec setup;
  data::ExpectSwallowedErrors expected;
  LoadSettings(failing, setup, 0);
  EXPECT_EQ(setup.BackupCount, 10);
  SaveSettings(failing, setup, 0);
  // A failed write is logged with the CopyStreamToFile1 prefix followed by the exception text.
  EXPECT_NE(Log().find("CopyStreamToFile1:read-only"), std::string::npos);
}

TEST_F(SettingsRules, FormatSettingsBelongToTheSession) {
  TCoreSession other;
  other.AppSetup.DateFormat = "yyyy/mm/dd";
  other.AppSetup.DateSeparator = ".";
  s.session.AppSetup.DateFormat = "dd/mm/yyyy";
  s.session.AppSetup.DateSeparator = "-";
  // InitFormatSettings builds the current session's AppFormatSettings from its AppSetup; called
  // again inside the scope, it fills those of other instead.
  InitFormatSettings();
  {
    TCoreSessionScope scope(other);
    InitFormatSettings();
  }
  const auto date = data::encodeDate(2024, 3, 5);
  EXPECT_EQ(data::dateToStr(date, s.session.AppFormatSettings), "05-03-2024");
  // The separator from AppSetup replaces the slashes of the format, so yyyy/mm/dd with '.' gives
  // 2024.03.05.
  EXPECT_EQ(data::dateToStr(date, other.AppFormatSettings), "2024.03.05");
  EXPECT_EQ(s.session.AppFormatSettings.shortTimeFormat, "HH:mm");
}

TEST_F(SettingsRules, CalendarOfTheSession) {
  s.session.AppSetup.UseHijri = false;
  EXPECT_EQ(ToAppCalendarYMD(20240311), 20240311);
  s.session.AppSetup.UseHijri = true;
  // With UseHijri on, a Gregorian YMD is turned into the Hijri one that ToggleCalendarYMD gives.
  EXPECT_EQ(ToAppCalendarYMD(20240311), ToggleCalendarYMD(20240311));
  EXPECT_TRUE(IsHijriYMD(ToAppCalendarYMD(20240311)));
  // DateToAppYMD still gives the Gregorian 20240311 here, even with UseHijri on.
  EXPECT_EQ(DateToAppYMD(data::encodeDate(2024, 3, 11)), 20240311);
}

}  // namespace
