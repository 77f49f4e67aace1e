#pragma once
// The schema upgrade: brings a club database made by an earlier version of the program to the
// current version ("2.0.48") through a fixed chain of steps, each tied to a version, that add
// tables and columns.
//
// The whole upgrade runs as one transaction under a lock: one upgrade at a time per database
// (within this process, and on PostgreSQL also between processes through an advisory lock), so
// two sessions that open an old database together upgrade it once. A failure rolls every step
// back and leaves the stored version as it was; the next connection tries again.
//
// Statements that the chain tolerates failing (the steps up to "2.0.22" and the creation
// scripts) are tested first where a test decides the outcome (a column or table that is already
// there); any other failure of theirs is logged as a swallowed error and the chain goes on.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ClubSchema.h"

class Tx11AdoConnection;

namespace data {
class Connection;
}

class TDBUpgrade {
public:
    // The key of the PostgreSQL advisory lock an upgrade holds (advisory locks are per database).
    static constexpr long long AdvisoryLockKey = 0x4d6f7276'00000001LL;

    explicit TDBUpgrade(data::Connection& connection);

    // True when the database has a table of that name; letter case is ignored.
    bool TableExists(std::string_view Name);
    // True when the table has a column of that name; letter case is ignored.
    bool ColumnExists(std::string_view Table, std::string_view Column);

    // Runs the upgrade (see UpgradeDatabase). Returns the version the database was at.
    std::string Run();

    // The statements of the creation scripts of the steps (items 1 to 18; 15 is unused).
    std::vector<std::string> MsgItem(int item) const;

private:
    struct Statement {
        std::string sql;
        std::string createsTable; // the statement creates this table (fails when it exists)
    };
    std::vector<Statement> Item(int item) const;
    std::string ReadVersion();
    void SaveVersion();
    void InsertFirstTableListRow();
    void CreateRoutines();
    void RunSteps(std::string& V);

    // Runs a creation script: the statements in order until the first that fails.
    void RunScript(int item);
    // Runs an item's statements; a failure ends the upgrade.
    void RunStatements(int item);
    // Runs one statement; a failure is logged and the chain goes on.
    void ExecIgnoringErrors(const std::string& sql);
    void AddColumnIgnoringErrors(std::string_view table, std::string_view column);
    // Adds the column when it is missing; with `zeroRows` every row then gets 0 in it.
    void AddColumnWhenMissing(std::string_view table, std::string_view column, bool zeroRows);
    void RebuildGuestSvc();

    data::Connection& Conn;
    ClubSchema::Engine engine;
};

// Upgrades the database of the connection to the current version. Does nothing when the
// connection is not open. Returns False, as the callers ignore the result; a failure (the version
// cannot be read, a step from "2.0.29" on fails) throws with the reason, and nothing of the
// upgrade stays in the database.
bool UpgradeDatabase(Tx11AdoConnection& Connection);
bool UpgradeDatabase(data::Connection& Connection);
