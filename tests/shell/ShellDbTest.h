#pragma once
// The two-engine fixture of the club database tests, with a few probes of a database.

#include "platform/data/Connection.h"
#include "platform/data/Error.h"
#include "shell/ClubDatabase.h"
#include "shell/DBRoutines.h"
#include "tests/support/DbEngines.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class ShellDbTest : public testdb::DbEngineTest {
protected:
    static void SetUpTestSuite() { DBRoutines::RegisterDBRoutines(); }

    void TearDown() override
    {
        for (const auto& name : serverDatabases_) {
            try {
                DropClubDatabaseOnServer(Server(), name);
            } catch (const data::Error&) {
            }
        }
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
        testdb::DbEngineTest::TearDown();
    }

    // The club schema (and the first users and settings) in the test's own database.
    void Build(const TClubInitialData* init)
    {
        data::Transaction transaction(db());
        BuildClubDatabase(db(), init);
        transaction.commit();
    }

    long long Count(const std::string& tableAndWhere)
    {
        return db().query("SELECT COUNT(*) FROM " + tableAndWhere).rows.at(0).at(0).asInteger();
    }

    std::string Text(const std::string& sql) { return db().query(sql).rows.at(0).at(0).asString(); }

    // The names of the indexes other than those of primary keys, in lower case.
    std::set<std::string> IndexNames()
    {
        const char* sql = isSqlite()
            ? "SELECT lower(name) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
            : "SELECT lower(i.indexname) FROM pg_indexes i WHERE i.schemaname = 'public' AND NOT EXISTS "
              "(SELECT 1 FROM pg_constraint c WHERE c.conname = i.indexname AND c.contype = 'p')";
        std::set<std::string> names;
        for (const auto& row : db().query(sql).rows)
            names.insert(row[0].asString());
        return names;
    }

    // A new club database of this engine beside the test's own: a file in a folder of the test,
    // or a database on the test server.
    data::ConnectionParams Create(const std::string& name, const TClubInitialData* init)
    {
        if (isSqlite())
            return CreateClubDatabaseFile(ClubDatabaseFileName(Folder(), name), init);
        return CreateClubDatabaseOnServer(Server(), ServerDatabaseName(name), init);
    }

    // Whether anything of a database of that name exists (for a file: any file whose name starts
    // with it, the temporary ones included).
    bool Exists(const std::string& name)
    {
        if (isSqlite()) {
            for (const auto& entry : std::filesystem::directory_iterator(Folder()))
                if (entry.path().filename().string().starts_with(name))
                    return true;
            return false;
        }
        return !data::connect(Server())
                    ->query("SELECT 1 FROM pg_database WHERE datname = ?", {ServerName(name)})
                    .empty();
    }

    static data::ConnectionParams Server()
    {
        const char* pg = std::getenv("MORVANELL_PG");
        if (!pg || !*pg)
            throw data::DbError(testdb::kNoPostgresMessage);
        return data::ConnectionParams::fromPostgresConninfo(pg);
    }

    // The name a server database of the test gets (dropped at the end of the test).
    std::string ServerDatabaseName(const std::string& name)
    {
        serverDatabases_.insert(ServerName(name));
        return ServerName(name);
    }

    // The parameters of the server database `name` of the test.
    data::ConnectionParams Params(const std::string& name)
    {
        auto params = Server();
        params.database = ServerDatabaseName(name);
        return params;
    }

    // A folder of the test, removed at its end.
    std::string Folder()
    {
        if (folder_.empty()) {
            static int counter = 0;
            folder_ = (std::filesystem::temp_directory_path()
                       / ("morvanell_shell_" + std::to_string(::getpid()) + "_" + std::to_string(++counter)))
                          .string();
            std::filesystem::create_directories(folder_);
        }
        return folder_ + "/";
    }

private:
    static std::string ServerName(const std::string& name)
    {
        return "morvanell_s_" + std::to_string(::getpid()) + "_" + name;
    }

    std::string folder_;
    std::set<std::string> serverDatabases_;
};
