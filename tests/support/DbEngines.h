#pragma once
// Database tests on both engines.
//
// Derive the test fixture from DbEngineTest, write the tests with TEST_P, and instantiate the
// suite with MORVANELL_ON_BOTH_ENGINES(Suite): each test then runs once on SQLite and once on
// PostgreSQL, each time on a fresh, empty database of its own that is dropped after the test.
//
//   class CustTest : public testdb::DbEngineTest {};
//   TEST_P(CustTest, Inserts) { db().execute("CREATE TABLE Cust (Cust_id INTEGER)"); ... }
//   MORVANELL_ON_BOTH_ENGINES(CustTest);
//
// PostgreSQL: the server is the one MORVANELL_PG names (a libpq conninfo of a superuser on the
// database "postgres"), which scripts/test.sh starts and sets. Without it the PostgreSQL half of
// every test fails with a message that says how to start it; it never skips.
//
// Strict mode: a test during which strict mode refused a swallowed database error fails, even
// when the refusal was caught on the way up. Wrap deliberate failures in
// data::ExpectSwallowedErrors (platform/data/SwallowedErrors.h).

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/data/Connection.h"

namespace data {
// Test names and messages show "SQLite" or "PostgreSQL".
inline void PrintTo(Engine engine, std::ostream* os) { *os << engineName(engine); }
}  // namespace data

namespace testdb {

class DbEngineTest : public ::testing::TestWithParam<data::Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;

  data::Engine engine() const { return GetParam(); }
  bool isSqlite() const { return engine() == data::Engine::Sqlite; }
  bool isPostgres() const { return engine() == data::Engine::Postgres; }

  // The test's database: its parameters and connection string, a new connection to it, and the
  // test's own connection (opened on first use).
  const data::ConnectionParams& params() const { return params_; }
  std::string connectionString() const { return params_.toString(); }
  std::unique_ptr<data::Connection> connect() const;
  data::Connection& db();

 private:
  data::ConnectionParams params_;
  std::unique_ptr<data::Connection> db_;
  size_t refusalsBefore_ = 0;
};

// A further empty database of the engine (the test's own is made by the fixture); dropped by
// dropDatabase, and at the end of the test program whatever is left.
data::ConnectionParams createDatabase(data::Engine engine);
void dropDatabase(const data::ConnectionParams& params);

// Whether MORVANELL_PG is set, and the text a PostgreSQL test fails with when it is not.
bool postgresAvailable();
extern const char* const kNoPostgresMessage;

std::string engineParamName(const ::testing::TestParamInfo<data::Engine>& info);

}  // namespace testdb

#define MORVANELL_ON_BOTH_ENGINES(Suite)                                                     \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                   \
                           ::testing::Values(data::Engine::Sqlite, data::Engine::Postgres), \
                           ::testdb::engineParamName)
