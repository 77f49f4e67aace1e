// The data layer against the engines' own loops: reading 100,000 rows of five columns through a
// connection and through the raw driver loop (sqlite3_step, PQexec), and inserting 100,000 rows
// with bound parameters in one transaction, through a connection and through the raw calls.
//
// PostgreSQL needs MORVANELL_PG (a libpq conninfo of a superuser); without it those benchmarks
// report an error and the SQLite ones still run:
//   scripts/test-services.sh start /tmp/pg-bench && set -a && . /tmp/pg-bench/env && set +a
//   build/bench/bench_data
//   scripts/test-services.sh stop /tmp/pg-bench

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"

namespace {

// Every benchmark expects the table to hold exactly this many rows, ids 0 to kRows - 1, outside
// its timed inserts. The read loops check the row count against this value.
constexpr int kRows = 100000;

const char* const kSelect = "SELECT Cust_id, Name_e, Balance, Join_date, Ratio FROM Bench";

// The column types come from the dialect's type names, so one statement text serves both engines.
std::string createTable(const data::Dialect& d) {
  return "CREATE TABLE Bench (Cust_id " + d.typeName(data::ColumnKind::Integer) +
         " NOT NULL PRIMARY KEY, Name_e " + d.typeName(data::ColumnKind::Varchar, 50) +
         ", Balance " + d.typeName(data::ColumnKind::Money) + ", Join_date " +
         d.typeName(data::ColumnKind::Integer) + ", Ratio " + d.typeName(data::ColumnKind::Float) +
         ")";
}

// Fills the table with kRows rows through the connection, in one transaction.
void insertRows(data::Connection& conn, int firstId) {
  data::Transaction tx(conn);
  for (int i = 0; i < kRows; ++i) {
    const int id = firstId + i;
    // Each row's values follow from its id. Balance is id * 12345 modulo 100,000,000 as raw
    // currency, worked in 64 bits because ids up to 199,999 times 12345 pass the 32-bit range. For
    // id 100000 that gives raw 34,500,000, which is the 3450.0 the raw SQLite insert binds after
    // dividing by 10000. Join_date is 20240000 plus id modulo 1231, so 20240289 for that id.
    conn.execute("INSERT INTO Bench VALUES (?, ?, ?, ?, ?)",
                 {id, "Member number " + std::to_string(id),
                  data::Currency::fromRaw(int64_t{id} * 12345 % 100000000), 20240000 + id % 1231,
                  id * 0.5});
  }
  tx.commit();
}

// A database of each engine with the table filled, made once for the whole run.
struct Fixture {
  data::ConnectionParams params;
  std::string pgAdmin;  // the PostgreSQL conninfo of the server, to drop the database after
  std::unique_ptr<data::Connection> conn;
  // This is empty when the fixture is usable; otherwise it holds the message that every benchmark
  // on this engine reports through ready.
  std::string error;

  // Any failure, from the missing variable to a failing insert, is kept in error rather than
  // thrown. One engine's trouble then skips its own benchmarks and leaves the other engine's
  // running.
  explicit Fixture(data::Engine engine) {
    // The process id in the name keeps separate runs on one machine from sharing a file or a
    // database.
    const std::string name = "morvanell_bench_" + std::to_string(::getpid());
    try {
      if (engine == data::Engine::Sqlite) {
        params.database = (std::filesystem::temp_directory_path() / (name + ".db")).string();
        params.create = true;
      } else {
        const char* pg = std::getenv("MORVANELL_PG");
        if (!pg || !*pg) {
          error = "MORVANELL_PG is not set: start the test cluster (scripts/test-services.sh)";
          return;
        }
        // pgAdmin is set before the CREATE DATABASE, so any later failure still lets the
        // destructor drop the database.
        pgAdmin = pg;
        // A short-lived connection to the conninfo's own database creates the benchmark database
        // and is released at the end of the statement.
        data::connect(data::ConnectionParams::fromPostgresConninfo(pg))
            ->execute("CREATE DATABASE " + name);
        params = data::ConnectionParams::fromPostgresConninfo(pg);
        params.database = name;
      }
      conn = data::connect(params);
      conn->execute(createTable(conn->dialect()));
      insertRows(*conn, 0);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }

  ~Fixture() {
    // The fixture's own connection closes first, so it no longer holds the files or the database
    // that are removed next.
    conn.reset();
    // Errors are swallowed because the fixtures are destroyed at program exit, where an exception
    // leaving the destructor would terminate the program.
    try {
      if (params.engine == data::Engine::Sqlite) {
        // This removes the database file together with the write-ahead log and shared-memory files
        // SQLite may leave beside it.
        for (const char* suffix : {"", "-wal", "-shm"})
          std::filesystem::remove(params.database + suffix);
      } else if (!pgAdmin.empty()) {
        // WITH (FORCE) ends any session still connected to the database, which a plain DROP
        // DATABASE would refuse.
        data::connect(data::ConnectionParams::fromPostgresConninfo(pgAdmin))
            ->execute("DROP DATABASE IF EXISTS " + params.database + " WITH (FORCE)");
      }
    } catch (const std::exception&) {
    }
  }
};

// Each fixture is a function-local static, built by the first benchmark that asks for it and
// destroyed at exit. The PostgreSQL fixture is never built unless a PostgreSQL benchmark runs.
Fixture& fixture(data::Engine engine) {
  static Fixture sqlite(data::Engine::Sqlite);
  if (engine == data::Engine::Sqlite) return sqlite;
  static Fixture postgres(data::Engine::Postgres);
  return postgres;
}

// It reports the fixture's error and returns false, so the caller returns before entering the
// timing loop.
bool ready(benchmark::State& state, Fixture& f) {
  if (f.error.empty()) return true;
  state.SkipWithError(f.error.c_str());
  return false;
}

void ReadThroughConnection(benchmark::State& state, data::Engine engine) {
  Fixture& f = fixture(engine);
  if (!ready(state, f)) return;
  for (auto _ : state) {
    data::ResultSet rs = f.conn->query(kSelect);
    benchmark::DoNotOptimize(rs.rows.data());
    if (rs.rows.size() != kRows) state.SkipWithError("wrong row count");
  }
  // Items are rows, so the reported rate is rows per second and can be compared across the four
  // read benchmarks.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Read_Sqlite_Connection(benchmark::State& state) {
  ReadThroughConnection(state, data::Engine::Sqlite);
}
void BM_Read_Postgres_Connection(benchmark::State& state) {
  ReadThroughConnection(state, data::Engine::Postgres);
}

// The raw loop reads each value in its natural form and keeps the texts, as a program that uses
// the rows must.
void BM_Read_Sqlite_Raw(benchmark::State& state) {
  Fixture& f = fixture(data::Engine::Sqlite);
  if (!ready(state, f)) return;
  sqlite3* db = nullptr;
  // This is a second, read-only handle on the fixture's file, opened once outside the timing; the
  // fixture's connection stays open beside it.
  sqlite3_open_v2(f.params.database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
    int64_t sum = 0;
    size_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_int64(st, 0);
      std::string name(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                       static_cast<size_t>(sqlite3_column_bytes(st, 1)));
      benchmark::DoNotOptimize(name);
      // Balance comes back as a double and is scaled by 10000 to the raw currency scale. Adding
      // every column into sum keeps each read from being optimized away.
      sum += static_cast<int64_t>(sqlite3_column_double(st, 2) * 10000);
      sum += sqlite3_column_int64(st, 3);
      sum += static_cast<int64_t>(sqlite3_column_double(st, 4));
      ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Read_Postgres_Raw(benchmark::State& state) {
  Fixture& f = fixture(data::Engine::Postgres);
  if (!ready(state, f)) return;
  // The benchmark database's name is appended to the server conninfo for this direct libpq
  // connection.
  std::string conninfo = f.pgAdmin + " dbname=" + f.params.database;
  PGconn* pg = PQconnectdb(conninfo.c_str());
  for (auto _ : state) {
    // PQexec brings all rows back as text in one result, so each number is parsed from its text
    // with atoll or atof.
    PGresult* r = PQexec(pg, kSelect);
    const int n = PQntuples(r);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
      sum += std::atoll(PQgetvalue(r, i, 0));
      std::string name(PQgetvalue(r, i, 1), static_cast<size_t>(PQgetlength(r, i, 1)));
      benchmark::DoNotOptimize(name);
      sum += static_cast<int64_t>(std::atof(PQgetvalue(r, i, 2)) * 10000);
      sum += std::atoll(PQgetvalue(r, i, 3));
      sum += static_cast<int64_t>(std::atof(PQgetvalue(r, i, 4)));
    }
    PQclear(r);
    benchmark::DoNotOptimize(sum);
    if (n != kRows) state.SkipWithError("wrong row count");
  }
  PQfinish(pg);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// 100,000 more rows each time, in one transaction, with bound parameters; the rows of each
// iteration are deleted again outside the timing.
void InsertThroughConnection(benchmark::State& state, data::Engine engine) {
  Fixture& f = fixture(engine);
  if (!ready(state, f)) return;
  for (auto _ : state) {
    // The ids start at kRows, past the fixture's 0 to kRows - 1, so these inserts never clash with
    // its primary keys.
    insertRows(*f.conn, kRows);
    state.PauseTiming();
    // The untimed delete puts the table back to exactly kRows rows. The next iteration's inserts
    // depend on that, and so does the read benchmarks' row count check.
    f.conn->execute("DELETE FROM Bench WHERE Cust_id >= ?", {kRows});
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Insert_Sqlite_Connection(benchmark::State& state) {
  InsertThroughConnection(state, data::Engine::Sqlite);
}
void BM_Insert_Postgres_Connection(benchmark::State& state) {
  InsertThroughConnection(state, data::Engine::Postgres);
}

// The same rows through each engine's own calls: one prepared statement stepped with new values
// (SQLite), one PQexecParams a row with text values (PostgreSQL).
void BM_Insert_Sqlite_Raw(benchmark::State& state) {
  Fixture& f = fixture(data::Engine::Sqlite);
  if (!ready(state, f)) return;
  sqlite3* db = nullptr;
  sqlite3_open_v2(f.params.database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // Lock waits may last up to 10 seconds, because the fixture's connection holds the same file
  // open.
  sqlite3_busy_timeout(db, 10000);
  for (auto _ : state) {
    // BEGIN IMMEDIATE takes the write lock at the start, so a lock conflict shows up here and not
    // halfway through the rows.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Bench VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const int id = kRows + i;
      const std::string name = "Member number " + std::to_string(id);
      sqlite3_bind_int64(st, 1, id);
      // SQLITE_STATIC is enough because name outlives the step and the reset, and each row binds a
      // new value before the next step.
      sqlite3_bind_text(st, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
      // Dividing the raw currency by 10000 binds the same Balance the connection path stores as a
      // Currency value.
      sqlite3_bind_double(st, 3, static_cast<double>(int64_t{id} * 12345 % 100000000) / 10000);
      sqlite3_bind_int64(st, 4, 20240000 + id % 1231);
      sqlite3_bind_double(st, 5, id * 0.5);
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    // The 100000 here equals kRows, so the untimed delete takes out every row this iteration
    // added.
    sqlite3_exec(db, "DELETE FROM Bench WHERE Cust_id >= 100000", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Insert_Postgres_Raw(benchmark::State& state) {
  Fixture& f = fixture(data::Engine::Postgres);
  if (!ready(state, f)) return;
  std::string conninfo = f.pgAdmin + " dbname=" + f.params.database;
  PGconn* pg = PQconnectdb(conninfo.c_str());
  for (auto _ : state) {
    // The explicit BEGIN and COMMIT put all rows in one transaction, while each PQexecParams below
    // is a separate round trip to the server.
    PQclear(PQexec(pg, "BEGIN"));
    for (int i = 0; i < kRows; ++i) {
      const int id = kRows + i;
      const std::string values[] = {
          std::to_string(id), "Member number " + std::to_string(id),
          data::Currency::fromRaw(int64_t{id} * 12345 % 100000000).toString(),
          std::to_string(20240000 + id % 1231), std::to_string(id * 0.5)};
      // The pointers stay valid as long as values lives, which covers the PQexecParams call in the
      // same pass.
      const char* params[5];
      for (int k = 0; k < 5; ++k) params[k] = values[k].c_str();
      PGresult* r = PQexecParams(pg, "INSERT INTO Bench VALUES ($1, $2, $3, $4, $5)", 5, nullptr,
                                 params, nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(pg));
      PQclear(r);
    }
    PQclear(PQexec(pg, "COMMIT"));
    state.PauseTiming();
    PQclear(PQexec(pg, "DELETE FROM Bench WHERE Cust_id >= 100000"));
    state.ResumeTiming();
  }
  PQfinish(pg);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Benchmarks run in registration order, so all reads see the untouched fixture before any insert
// benchmark runs.
BENCHMARK(BM_Read_Sqlite_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Sqlite_Connection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Postgres_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Postgres_Connection)->Unit(benchmark::kMillisecond);
// A fixed iteration count bounds the insert runs, each of which writes and deletes 100,000 rows;
// PostgreSQL gets fewer iterations.
BENCHMARK(BM_Insert_Sqlite_Raw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Insert_Sqlite_Connection)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Insert_Postgres_Raw)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Insert_Postgres_Connection)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
