#pragma once
// A core services test on both engines: a fresh database with the club tables the test names
// (made from the schema catalogue), and a core session bound to the test's thread whose database
// folder is a temporary folder (the log goes there).
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "shell/ClubSchema.h"
#include "tests/core/CoreTestSession.h"
#include "tests/support/DbEngines.h"

class CoreDbTest : public testdb::DbEngineTest {
protected:
  void SetUp() override {
    testdb::DbEngineTest::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("core-db-" + std::to_string(::getpid()) + "-" + std::to_string(++counter()));
    std::filesystem::create_directories(folder);
    s.session.DatabasePath = folder.string() + "/";
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    testdb::DbEngineTest::TearDown();
  }

  // Creates the named tables of the club database, with their indexes.
  void CreateTables(std::initializer_list<const char*> names) {
    const auto engine = this->engine();
    for (const char* name : names) {
      const auto* table = ClubSchema::FindTable(name);
      ASSERT_NE(table, nullptr) << name;
      db().execute(ClubSchema::CreateTableSql(*table, engine));
      for (const auto& index : table->indexes)
        db().execute(ClubSchema::CreateIndexSql(*table, index, engine));
    }
  }

  // Opens the session's connection on the test's database.
  void ConnectSession() {
    s.session.Conn.ConnectionString = connectionString();
    s.session.Conn.Open();
  }

  // The session's log file as it stands.
  std::string Log() const {
    std::ifstream in(folder / "Morvanell.LOG");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static int& counter() {
    static int n = 0;
    return n;
  }

  std::filesystem::path folder;
  CoreTestSession s;
};
