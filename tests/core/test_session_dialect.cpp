/*
 * Checks how the session's SQL dialect follows the configured connection. ReadAppDBType looks up
 * the definition named by the ini DataSource among those saved under DatabasePath. From it, it
 * sets DBType, IsAccessDB and the SQLTrue/SQLFalse values, and writes DBType and IsAccess back to
 * the AppDBType section. Each test runs in a fresh temporary folder that is removed afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Common_Types.h"
#include "core/SessionData.h"
#include "library/T11.h"
#include "tests/core/CoreTestSession.h"

namespace {

struct SessionDialect : ::testing::Test {
  void SetUp() override {
    // The process id keeps parallel runs of the binary in separate folders; remove_all then clears
    // anything a crashed run left behind.
    dir = std::filesystem::temp_directory_path() / ("core-dialect-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "files");
    InitT11Paths((dir / "MorvanellWeb").string());
    s.session.DatabasePath = (dir / "files").string() + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // ASSERT_TRUE inside this void helper returns only from the helper, so a failed save marks the
  // test failed without stopping the caller.
  void Define(const std::string& name, TMMDBEnginType engine) {
    TMMConnectionSettings conn;
    conn.DatabaseName = name;
    conn.EngineType = engine;
    ASSERT_TRUE(conn.SaveDBSettings(s.session.DatabasePath));
  }

  std::filesystem::path dir;
  CoreTestSession s;
};

TEST_F(SessionDialect, NoConfiguredConnectionRefusesTheSessionNotTheServer) {
  EXPECT_FALSE(ReadAppDBType());
  ASSERT_EQ(s.errors().size(), 1u);
  EXPECT_NE(s.errors()[0].find("No database connection is configured"), std::string::npos);
  EXPECT_EQ(DBType(), 2);  // the remaining steps still ran
  EXPECT_EQ(ReadIni("AppDBType", "DBType", ""), "2");
  EXPECT_EQ(ReadIni("AppDBType", "IsAccess", ""), "False");

  WriteIni("Connection", "DataSource", "Nowhere");  // names no definition
  // The true flag gives this session Arabic messages, and its errors, not those of s, collect the
  // next failure, so the newest session is the one the calls report to.
  CoreTestSession ar(true);
  ar.session.DatabasePath = s.session.DatabasePath;
  EXPECT_FALSE(ReadAppDBType());
  EXPECT_NE(ar.errors().at(0).find("لم يتم إعداد الاتصال"), std::string::npos);
}

TEST_F(SessionDialect, TheDefinitionsEngineDecides) {
  Define("Local", etAccess);
  Define("Server", etSQLServer);
  WriteIni("Connection", "DataSource", "Local");
  EXPECT_TRUE(ReadAppDBType());
  EXPECT_TRUE(IsAccessDB());
  EXPECT_EQ(DBType(), 1);
  EXPECT_EQ(SQLTrue(), 1);
  EXPECT_EQ(SQLFalse(), 0);
  EXPECT_EQ(ReadIni("AppDBType", "IsAccess", ""), "True");
  EXPECT_EQ(ReadIni("AppDBType", "DBType", ""), "1");

  WriteIni("Connection", "DataSource", "Server");
  EXPECT_TRUE(ReadAppDBType());
  EXPECT_FALSE(IsAccessDB());
  EXPECT_EQ(DBType(), 2);
  EXPECT_TRUE(s.errors().empty());

  // The values belong to the session: another session keeps its own.
  TCoreSession other;
  {
    // The scope makes other the current session only inside the braces, so SetSessionDialect
    // changes the dialect of other and leaves s at 2.
    TCoreSessionScope scope(other);
    SetSessionDialect(true);
  }
  EXPECT_EQ(other.Dialect.DBType, 1);
  EXPECT_EQ(DBType(), 2);
}

}  // namespace
