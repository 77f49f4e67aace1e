// The forms' dataset against the connection it reads through, on both engines:
//   ConnectionRead  the connection's own read of 100,000 rows of five columns
//   DatasetOpen     opening a dataset on the same rows (the rows kept in memory), with the
//                   memory it keeps per row against the raw size of the row's values
//   DatasetWalk     opening it and walking every record, reading every field
//   Post10kEdits    10,000 edits posted one by one in one transaction
// PostgreSQL needs MORVANELL_PG (scripts/test-services.sh start DIR; then source DIR/env); without
// it only SQLite runs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "tests/support/DbEngines.h"

namespace {

constexpr int Rows = 100000;

// Freed memory stays with the process between iterations, so that every iteration of every
// benchmark works on a warm heap: otherwise the page faults of growing it again, costly on a
// virtual machine, outweigh the work measured.
const int heapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return 0;
}();
const char* Select = "SELECT id, name, amount, day, note FROM bench ORDER BY id";

struct Database {
    data::ConnectionParams params;
    std::unique_ptr<data::Connection> conn;
    double rawBytesPerRow = 0;

    explicit Database(data::Engine engine) : params(testdb::createDatabase(engine)), conn(data::connect(params))
    {
        conn->execute("CREATE TABLE bench (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(50), "
                      "amount NUMERIC(19,4), day INTEGER, note VARCHAR(100))");
        data::Transaction t(*conn);
        double raw = 0;
        for (int i = 1; i <= Rows; ++i) {
            std::string name = "Member " + std::to_string(i);
            std::string note = i % 3 ? "Monthly membership with pool" : "";
            const data::Value row[] = {i, name, data::Currency::fromRaw(i * 1250LL), 20240000 + i % 28 + 1, note};
            conn->execute("INSERT INTO bench VALUES (?, ?, ?, ?, ?)", row);
            raw += 8 + name.size() + 8 + 8 + note.size();
        }
        t.commit();
        rawBytesPerRow = raw / Rows;
        conn->query(Select);  // a first read warms the caches for every benchmark alike
    }
    ~Database()
    {
        conn.reset();
        testdb::dropDatabase(params);
    }
};

Database& database(data::Engine engine)
{
    static std::unique_ptr<Database> dbs[2];
    auto& db = dbs[engine == data::Engine::Sqlite ? 0 : 1];
    if (!db) db = std::make_unique<Database>(engine);
    return *db;
}

bool skipWithoutPostgres(benchmark::State& state, data::Engine engine)
{
    if (engine == data::Engine::Postgres && !testdb::postgresAvailable()) {
        state.SkipWithError("MORVANELL_PG is not set: start the test cluster (scripts/test-services.sh)");
        return true;
    }
    return false;
}

void ConnectionRead(benchmark::State& state, data::Engine engine)
{
    if (skipWithoutPostgres(state, engine)) return;
    auto& db = database(engine);
    for (auto _ : state) {
        auto r = db.conn->query(Select);
        benchmark::DoNotOptimize(r.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void DatasetOpen(benchmark::State& state, data::Engine engine)
{
    if (skipWithoutPostgres(state, engine)) return;
    auto& db = database(engine);
    double kept = 0;
    for (auto _ : state) {
        data::Dataset ds;
        ds.setConnection(db.conn.get());
        ds.setCommandText(Select);
        size_t before = mallinfo2().uordblks;
        ds.open();
        kept = static_cast<double>(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["bytes_per_row"] = kept / Rows;
    state.counters["raw_bytes_per_row"] = db.rawBytesPerRow;
}

void DatasetWalk(benchmark::State& state, data::Engine engine)
{
    if (skipWithoutPostgres(state, engine)) return;
    auto& db = database(engine);
    for (auto _ : state) {
        data::Dataset ds;
        ds.setConnection(db.conn.get());
        ds.setCommandText(Select);
        ds.open();
        int64_t sum = 0;
        size_t text = 0;
        for (ds.first(); !ds.eof(); ds.next())
            for (int f = 0; f < ds.fieldCount(); ++f) {
                data::Value v = ds.field(f).value();
                if (v.type() == data::ValueType::Text) text += v.text().size();
                else if (v.type() == data::ValueType::Integer) sum += v.integer();
            }
        benchmark::DoNotOptimize(sum + static_cast<int64_t>(text));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void Post10kEdits(benchmark::State& state, data::Engine engine)
{
    if (skipWithoutPostgres(state, engine)) return;
    auto& db = database(engine);
    data::Dataset ds;
    ds.setConnection(db.conn.get());
    ds.setCommandText("SELECT id, name, amount, day, note FROM bench WHERE id <= 10000 ORDER BY id");
    ds.open();
    int round = 0;
    for (auto _ : state) {
        ++round;
        data::Transaction t(*db.conn);
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            ds.field(2).setAsCurrency(data::Currency::fromRaw(round * 10000LL + ds.recNo()));
            ds.post();
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

BENCHMARK_CAPTURE(ConnectionRead, sqlite, data::Engine::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DatasetOpen, sqlite, data::Engine::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DatasetWalk, sqlite, data::Engine::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Post10kEdits, sqlite, data::Engine::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConnectionRead, postgres, data::Engine::Postgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DatasetOpen, postgres, data::Engine::Postgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DatasetWalk, postgres, data::Engine::Postgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Post10kEdits, postgres, data::Engine::Postgres)->Unit(benchmark::kMillisecond);

}  // namespace
