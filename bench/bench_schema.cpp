// The club database's set-up: creating a new database (55 tables, 38 indexes, 105 first rows,
// the functions, the first users and settings) and upgrading one from the oldest version.
//
// PostgreSQL runs need MORVANELL_PG (start the test cluster: scripts/test-services.sh start DIR,
// then load DIR/env); without it those runs report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/data/Connection.h"
#include "platform/data/Error.h"
#include "shell/ClubDatabase.h"
#include "shell/ClubSchema.h"
#include "shell/DBRoutines.h"
#include "shell/DB_Upgrade.h"

namespace fs = std::filesystem;

namespace {

// One set of initial data for every database the benchmarks create.
const TClubInitialData Init{"Administrators", "Admin", "907", "/tmp/"};

// Fills out from the conninfo in the environment variable. An unset or empty variable marks the
// benchmark skipped and returns false, so callers only need to return.
bool Server(benchmark::State& state, data::ConnectionParams& out)
{
    const char* pg = std::getenv("MORVANELL_PG");
    if (!pg || !*pg) {
        state.SkipWithError("MORVANELL_PG is not set: start the test cluster (scripts/test-services.sh)");
        return false;
    }
    out = data::ConnectionParams::fromPostgresConninfo(pg);
    return true;
}

// A per-process folder, made when missing and returned with a trailing slash so that callers can
// append file names directly.
std::string BenchFolder()
{
    const auto folder = fs::temp_directory_path() / ("morvanell_bench_schema_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder.string() + "/";
}

// Each iteration times one creation into the same file. Removing the file is untimed, so the next
// creation again starts with no file.
void BM_CreateSqlite(benchmark::State& state)
{
    DBRoutines::RegisterDBRoutines();
    const std::string file = ClubDatabaseFileName(BenchFolder(), "bench_club");
    for (auto _ : state) {
        CreateClubDatabaseFile(file, &Init);
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
    }
    fs::remove_all(fs::path(file).parent_path());
}
BENCHMARK(BM_CreateSqlite)->Unit(benchmark::kMillisecond);

void BM_CreatePostgres(benchmark::State& state)
{
    data::ConnectionParams server;
    if (!Server(state, server))
        return;
    // The process id in the name keeps concurrent runs on one server apart, and the drop between
    // creations is untimed.
    const std::string name = "morvanell_bench_" + std::to_string(::getpid());
    for (auto _ : state) {
        CreateClubDatabaseOnServer(server, name, &Init);
        state.PauseTiming();
        DropClubDatabaseOnServer(server, name);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreatePostgres)->Unit(benchmark::kMillisecond);

// An empty database of the engine, reused by every iteration; returns its connection.
std::unique_ptr<data::Connection> EmptyDatabase(benchmark::State& state, data::Engine engine, std::string& dropName)
{
    data::ConnectionParams params;
    // SQLite: any leftover file is removed and create is set, so the connection opens a new, empty
    // database.
    if (engine == data::Engine::Sqlite) {
        params.database = BenchFolder() + "bench_upgrade.db";
        fs::remove(params.database);
        params.create = true;
        return data::connect(params);
    }
    // PostgreSQL: drops and recreates the named database over a connection to the conninfo's
    // database, then connects to the new one. dropName tells the caller what to drop at the end.
    if (!Server(state, params))
        return nullptr;
    dropName = "morvanell_bench_up_" + std::to_string(::getpid());
    auto admin = data::connect(params);
    admin->execute("DROP DATABASE IF EXISTS " + dropName);
    admin->execute("CREATE DATABASE " + dropName);
    params.database = dropName;
    return data::connect(params);
}

void BM_UpgradeFromOldest(benchmark::State& state)
{
    const auto engine = state.range(0) == 0 ? data::Engine::Sqlite : data::Engine::Postgres;
    std::string dropName;
    auto conn = EmptyDatabase(state, engine, dropName);
    if (!conn)
        return;
    for (auto _ : state) {
        // Untimed in each iteration: drop every table, build the schema as of 2.0.0 in one
        // transaction and record that version in Settings, so each timed UpgradeDatabase starts
        // from the same oldest state.
        state.PauseTiming();
        for (const auto& table : conn->tables())
            conn->execute("DROP TABLE " + table);
        {
            data::Transaction transaction(*conn);
            for (const auto& sql : ClubSchema::SchemaStatementsAtVersion("2.0.0", engine))
                conn->execute(sql);
            conn->execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (1, 'Version', '2.0.0')");
            transaction.commit();
        }
        state.ResumeTiming();
        UpgradeDatabase(*conn);
    }
    // The connection is closed before cleanup. For PostgreSQL, a new server connection drops the
    // database, and WITH (FORCE) ends any session still attached.
    conn.reset();
    if (engine == data::Engine::Sqlite)
        fs::remove_all(BenchFolder());
    if (!dropName.empty()) {
        data::ConnectionParams server;
        Server(state, server);
        data::connect(server)->execute("DROP DATABASE IF EXISTS " + dropName + " WITH (FORCE)");
    }
}
BENCHMARK(BM_UpgradeFromOldest)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond);

} // namespace
