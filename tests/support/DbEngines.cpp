/*
 * Makes and drops the databases of the tests on the two engines. createDatabase gives each
 * database a name unique to the process, makes it as a SQLite file or as a PostgreSQL database on
 * the server MORVANELL_PG names, and records it in a registry guarded by a mutex. dropDatabase
 * takes it out of the registry and drops it, and a global test environment drops whatever is still
 * recorded when the program ends. DbEngineTest makes its own database in SetUp and drops it in
 * TearDown, where it also fails the test if the count of strict-mode refusals changed.
 */
#include "tests/support/DbEngines.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/data/Error.h"
#include "platform/data/SwallowedErrors.h"

namespace testdb {

const char* const kNoPostgresMessage =
    "MORVANELL_PG is not set, so there is no PostgreSQL server to test on. Run the tests with "
    "scripts/test.sh (it starts a PostgreSQL test cluster), or start one by hand: "
    "scripts/test-services.sh start /tmp/pg-mine && set -a && . /tmp/pg-mine/env && set +a "
    "(and scripts/test-services.sh stop /tmp/pg-mine afterwards).";

namespace {

std::mutex registryMutex;
// Every database made and not yet dropped by dropDatabase; only touched under registryMutex.
std::vector<data::ConnectionParams> created;
std::atomic<int> counter{0};

// The process id keeps parallel test processes apart and the counter keeps one process's databases
// apart: in process 4242 the second call gives "morvanell_t_4242_2".
std::string uniqueName() {
  return "morvanell_t_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

data::ConnectionParams adminParams() {
  const char* pg = std::getenv("MORVANELL_PG");
  if (!pg || !*pg) throw data::DbError(kNoPostgresMessage);
  return data::ConnectionParams::fromPostgresConninfo(pg);
}

// For SQLite the file and its -wal, -shm and -journal side files are removed, with errors ignored
// through ec; for PostgreSQL the drop runs on a fresh admin connection, and WITH (FORCE) ends
// sessions still open on the database.
void dropNow(const data::ConnectionParams& p) {
  if (p.engine == data::Engine::Sqlite) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(p.database + suffix, ec);
    return;
  }
  auto admin = data::connect(adminParams());
  // The name is ours (letters, digits, '_'), so it may stand unquoted.
  admin->execute("DROP DATABASE IF EXISTS " + p.database + " WITH (FORCE)");
}

// Drops what the tests left when the program ends.
class DropLeftovers : public ::testing::Environment {
 public:
  // The registry is swapped out under the lock, so the drops run without holding it and an error
  // on one drop does not stop the rest.
  void TearDown() override {
    std::vector<data::ConnectionParams> left;
    {
      std::lock_guard lock(registryMutex);
      left.swap(created);
    }
    for (auto& p : left) {
      try {
        dropNow(p);
      } catch (const data::Error&) {
      }
    }
  }
};

// Registering at static initialisation makes the test framework, which owns the object, call
// TearDown once after all tests.
[[maybe_unused]] ::testing::Environment* const dropLeftovers =
    ::testing::AddGlobalTestEnvironment(new DropLeftovers);

}  // namespace

bool postgresAvailable() {
  const char* pg = std::getenv("MORVANELL_PG");
  return pg && *pg;
}

// A database is recorded only after it was made, so a failed creation leaves nothing to drop.
data::ConnectionParams createDatabase(data::Engine engine) {
  data::ConnectionParams p;
  const std::string name = uniqueName();
  if (engine == data::Engine::Sqlite) {
    p.engine = data::Engine::Sqlite;
    p.database = (std::filesystem::temp_directory_path() / (name + ".db")).string();
    // create is set only for this first connection, which makes the empty file and is closed at
    // once; the returned parameters open the existing file.
    p.create = true;
    data::connect(p);  // makes the empty file
    p.create = false;
  } else {
    p = adminParams();
    data::connect(p)->execute("CREATE DATABASE " + name);
    p.database = name;
  }
  std::lock_guard lock(registryMutex);
  created.push_back(p);
  return p;
}

// The entry leaves the registry before the drop, so a drop that throws is not retried at program
// end.
void dropDatabase(const data::ConnectionParams& params) {
  {
    std::lock_guard lock(registryMutex);
    std::erase_if(created, [&](const data::ConnectionParams& p) {
      return p.engine == params.engine && p.database == params.database;
    });
  }
  dropNow(params);
}

void DbEngineTest::SetUp() {
  refusalsBefore_ = data::strictModeRefusals();
  // Failing here returns from SetUp with params_.database still empty, so TearDown tries no drop.
  if (isPostgres() && !postgresAvailable()) GTEST_FAIL() << kNoPostgresMessage;
  try {
    params_ = createDatabase(engine());
  } catch (const data::Error& e) {
    GTEST_FAIL() << "Cannot make the test database on " << data::engineName(engine()) << ": "
                 << e.what();
  }
}

void DbEngineTest::TearDown() {
  // The test's own connection is closed before its database is dropped.
  db_.reset();
  if (!params_.database.empty()) {
    try {
      dropDatabase(params_);
    } catch (const data::Error& e) {
      ADD_FAILURE() << "Cannot drop the test database " << params_.database << ": " << e.what();
    }
  }
  if (data::strictModeRefusals() != refusalsBefore_)
    ADD_FAILURE() << "Strict mode refused " << (data::strictModeRefusals() - refusalsBefore_)
                  << " swallowed database error(s) during this test (see the log lines above).";
}

std::unique_ptr<data::Connection> DbEngineTest::connect() const { return data::connect(params_); }

data::Connection& DbEngineTest::db() {
  if (!db_) db_ = connect();
  return *db_;
}

std::string engineParamName(const ::testing::TestParamInfo<data::Engine>& info) {
  return info.param == data::Engine::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace testdb
