/*
 * Brings a club database up to CurrentVersion inside one transaction. Run takes a per-database
 * mutex of this process, opens the transaction (on PostgreSQL also an advisory lock), reads the
 * stored version, makes sure Table_List has its first row and, when the version is not current,
 * creates the routines, walks RunSteps and stamps the version. Item builds each numbered creation
 * script from the ClubSchema catalogue, at times with columns left out through Without so that a
 * later step adds them. Tolerant helpers wrap single statements in their own begin and commit and
 * log a data::Error, while RunStatements and AddColumnWhenMissing let it propagate and end the
 * whole upgrade.
 */
#include "shell/DB_Upgrade.h"

#include "library/Tx11AdoConnection.h"
#include "platform/data/Connection.h"
#include "platform/data/Error.h"
#include "platform/data/SwallowedErrors.h"
#include "shell/DBRoutines.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>

using namespace ClubSchema;

namespace {

// The first row of Table_List: the agreements with their balance, type names and customer name,
// offered to stored report and card templates.
constexpr const char* MemberShipSQL =
    "Select Agr.*,Agr.Net_cost - Agr.Credits As Balance,     Join_types.Name_a As JoinNameA,    "
    "Join_types.Name_e As JoinNameE,     Cust.Cust_name From   (      Agr Left JOIN Join_types ON "
    "Agr.Join_id = Join_types.Join_id   )  Left JOIN Cust ON Agr.Cust_id = Cust.Cust_id ";

// A name missing from the catalogue throws std::logic_error, which is not a data::Error, so even
// the tolerant helpers let it end the upgrade.
const Table& CatalogueTable(std::string_view name)
{
    const Table* table = FindTable(name);
    if (!table)
        throw std::logic_error("schema upgrade: no table " + std::string(name) + " in the catalogue");
    return *table;
}

const Column& CatalogueColumn(std::string_view table, std::string_view column)
{
    const Column* found = CatalogueTable(table).findColumn(column);
    if (!found)
        throw std::logic_error("schema upgrade: no column " + std::string(table) + "." + std::string(column));
    return *found;
}

// The catalogue's table without some of its columns, as an earlier version created it.
Table Without(std::string_view name, std::initializer_list<std::string_view> columns)
{
    // The copy keeps the catalogue's indexes and keys; only the columns matched by SameName are
    // dropped, so Without("Cust_days", {"Agr_id"}) creates Cust_days without Agr_id, which the
    // "2.0.8" step adds later.
    Table table = CatalogueTable(name);
    for (auto column : columns)
        std::erase_if(table.columns, [&](const Column& c) { return SameName(c.name, column); });
    return table;
}

// Who may run an upgrade of a database in this process: one at a time per database.
std::mutex& ProcessLockFor(const std::string& database)
{
    // The guard protects only the map; std::map never moves its nodes, so the returned mutex stays
    // valid after the guard is released, and entries are never removed.
    static std::mutex guard;
    static std::map<std::string, std::mutex> locks;
    std::lock_guard lock(guard);
    return locks[database];
}

std::string DatabaseKey(data::Connection& conn)
{
    if (conn.engine() == data::Engine::Postgres) {
        // inet_server_addr is NULL over a local socket, so a key such as "postgres::5432:club"
        // names that database; the same database reached by different addresses gets different
        // keys.
        const auto rs = conn.query("SELECT current_database(), COALESCE(inet_server_addr()::text, ''), "
                                   "COALESCE(inet_server_port(), 0)");
        return "postgres:" + rs.rows[0][1].asString() + ":" + rs.rows[0][2].asString() + ":" + rs.rows[0][0].asString();
    }
    for (const auto& row : conn.query("PRAGMA database_list").rows)
        if (row[1].asString() == "main")
            return "sqlite:" + row[2].asString();
    return "sqlite:";
}

} // namespace

TDBUpgrade::TDBUpgrade(data::Connection& connection)
    : Conn(connection)
    , engine(connection.engine())
{
}

bool TDBUpgrade::TableExists(std::string_view Name)
{
    for (const auto& table : Conn.tables())
        if (SameName(table, Name))
            return true;
    return false;
}

bool TDBUpgrade::ColumnExists(std::string_view Table, std::string_view Column)
{
    for (const auto& column : Conn.columns(Table))
        if (SameName(column.name, Column))
            return true;
    return false;
}

std::vector<TDBUpgrade::Statement> TDBUpgrade::Item(int item) const
{
    std::vector<Statement> statements;
    auto create = [&](const Table& table) {
        // Only the CREATE TABLE statement carries the table name; index statements carry an empty
        // one, so RunScript never skips them on their own.
        statements.push_back({CreateTableSql(table, engine), table.name});
        for (const auto& index : table.indexes)
            statements.push_back({CreateIndexSql(table, index, engine), ""});
    };
    auto insertRows = [&](std::string_view table) {
        // One INSERT per seed row of that table, in the order InitialRows lists them.
        for (const auto& seed : InitialRows())
            if (SameName(seed.table, table))
                for (std::size_t row = 0; row < seed.rows.size(); ++row)
                    statements.push_back({InsertSql(seed, row), ""});
    };
    switch (item) {
    case 1: {
        for (auto name : {"Clock_Types", "Clock_Config", "Clocks", "Times_a", "Times_C", "Times_b"})
            create(CatalogueTable(name));
        create(Without("Cust_days", {"Agr_id"}));
        // Item 1 creates Cust_Trans with the primary key Cust_id, Trans_date, Trans_id and no
        // Agr_id; item 3 creates the full catalogue table, which RunScript skips when item 1
        // already made it.
        Table trans = Without("Cust_Trans", {"Agr_id"});
        trans.primaryKey = {"Cust_id", "Trans_date", "Trans_id"};
        create(trans);
        create(Without("Cust_ACTrans", {"Agr_id"}));
        create(CatalogueTable("Table_03"));
        insertRows("Clock_Types");
        break;
    }
    case 2:
        create(CatalogueTable("Cash_ledger"));
        create(CatalogueTable("Cash_Insurance_ledger"));
        create(Without("Vouchers", {"Is_Guest_svc", "Guest_svc_transID"}));
        create(CatalogueTable("VoucherTypes"));
        create(CatalogueTable("PayMethods"));
        insertRows("PayMethods");
        insertRows("VoucherTypes");
        break;
    case 3: create(CatalogueTable("Cust_Trans")); break;
    case 4: create(CatalogueTable("Banks")); break;
    case 5: create(CatalogueTable("Cust_ledger")); break;
    case 6: create(Without("Guest_svc", {"TaxAmount", "TaxPercent"})); break;
    case 7: create(CatalogueTable("CashTransfer")); break;
    case 8: create(CatalogueTable("CashTransferBetweenBooks")); break;
    case 9: create(CatalogueTable("CashInsuranceTransfer")); break;
    case 10: create(Without("Agr_Extends", {"Rate_type", "Freq", "TaxAmount", "TaxPercent"})); break;
    case 11: create(CatalogueTable("Agr_OtherCosts")); break;
    case 12: create(CatalogueTable("Agr_Log")); break;
    case 13: create(CatalogueTable("Agr_Upgrades")); break;
    case 14: create(CatalogueTable("Table_List")); break;
    case 16: create(CatalogueTable("ValueLists")); break;
    case 17: create(CatalogueTable("ValueListsD")); break;
    case 18: create(CatalogueTable("Table_Reports")); break;
    // Item 15 and any unknown item give no statements.
    default: break;
    }
    return statements;
}

std::vector<std::string> TDBUpgrade::MsgItem(int item) const
{
    std::vector<std::string> sql;
    // Only the SQL is kept; which table a statement creates is dropped.
    for (auto& statement : Item(item))
        sql.push_back(std::move(statement.sql));
    return sql;
}

void TDBUpgrade::ExecIgnoringErrors(const std::string& sql)
{
    Conn.begin();
    try {
        Conn.execute(sql);
        Conn.commit();
    } catch (const data::Error& e) {
        Conn.rollback();
        data::reportSwallowedError("UpgradeDatabase", std::string(e.what()) + "\r\n" + sql);
    }
}

void TDBUpgrade::RunScript(int item)
{
    for (const auto& statement : Item(item)) {
        // Creating a table that is there fails, and the script stops at its first failure.
        if (!statement.createsTable.empty() && TableExists(statement.createsTable))
            return;
        Conn.begin();
        try {
            Conn.execute(statement.sql);
            Conn.commit();
        } catch (const data::Error& e) {
            Conn.rollback();
            data::reportSwallowedError("UpgradeDatabase", std::string(e.what()) + "\r\n" + statement.sql);
            return;
        }
    }
}

void TDBUpgrade::RunStatements(int item)
{
    // No existence check and no wrapping: a data::Error leaves RunSteps and Run, and the outer
    // transaction is never committed.
    for (const auto& statement : Item(item))
        Conn.execute(statement.sql);
}

void TDBUpgrade::AddColumnIgnoringErrors(std::string_view table, std::string_view column)
{
    // Adding a column that is there fails, and the failure is ignored.
    if (!ColumnExists(table, column))
        ExecIgnoringErrors(AddColumnSql(CatalogueTable(table), CatalogueColumn(table, column), engine));
}

void TDBUpgrade::AddColumnWhenMissing(std::string_view table, std::string_view column, bool zeroRows)
{
    if (ColumnExists(table, column))
        return;
    const Table& t = CatalogueTable(table);
    const Column& c = CatalogueColumn(table, column);
    Conn.execute(AddColumnSql(t, c, engine));
    if (zeroRows) {
        // Text columns get an empty text and every other type 0: a new Agr.TaxAmount gets 0 in
        // each existing row.
        const bool text = c.type == ColumnType::Varchar || c.type == ColumnType::Text;
        Conn.execute("UPDATE " + t.name + " SET " + c.name + " = " + (text ? "''" : "0"));
    }
}

// Guest_svc of the versions before "2.0.9" is replaced by the table of item 6. Its rows are
// carried over, column by column of the same name; if they cannot be, the old table stays as it
// was and the failure is logged, so that no sold service is lost.
void TDBUpgrade::RebuildGuestSvc()
{
    if (!TableExists("Guest_svc")) {
        RunScript(6);
        return;
    }
    // The new table is item 6, and the copy takes only the old columns that the new table also
    // has, spelled as the catalogue spells them.
    const Table fresh = Without("Guest_svc", {"TaxAmount", "TaxPercent"});
    std::string common;
    for (const auto& old : Conn.columns("Guest_svc"))
        if (fresh.findColumn(old.name))
            common += (common.empty() ? "" : ", ") + fresh.findColumn(old.name)->name;
    Conn.begin();
    try {
        // Rows go through a temporary copy because the table is dropped and created again under
        // the same name; a rollback brings the old table back with its rows.
        Conn.execute("CREATE TEMPORARY TABLE Guest_svc_rows AS SELECT * FROM Guest_svc");
        Conn.execute("DROP TABLE Guest_svc");
        // A failure to create the table throws a data::Error that the catch below handles, keeping
        // the old table.
        RunStatements(6);
        if (!common.empty())
            Conn.execute("INSERT INTO Guest_svc (" + common + ") SELECT " + common + " FROM Guest_svc_rows");
        Conn.execute("DROP TABLE Guest_svc_rows");
        Conn.commit();
    } catch (const data::Error& e) {
        Conn.rollback();
        data::reportSwallowedError("UpgradeDatabase", std::string("Guest_svc kept as it was: ") + e.what());
    }
}

std::string TDBUpgrade::ReadVersion()
{
    // As the connection's ReadSetting(1, "2.0.48"): a missing row is written with the current
    // version, and an empty value reads as it. A failure to read is not caught.
    const auto rs = Conn.query("SELECT Setting_value FROM Settings WHERE Setting_id = 1 ORDER BY User_ID, Dept_ID");
    if (rs.empty()) {
        Conn.execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (1, '', ?)",
                     {std::string(CurrentVersion)});
        // A database with no version row is taken as current, so Run runs no step for it.
        return std::string(CurrentVersion);
    }
    const auto& value = rs.rows[0][0];
    if (value.isNullOrEmpty() || value.asString().empty())
        return std::string(CurrentVersion);
    return value.asString();
}

void TDBUpgrade::SaveVersion()
{
    // As the connection's SaveSetting(1, "Version", "2.0.48"): the row keeps a name it has.
    const auto rs = Conn.query("SELECT User_ID, Dept_ID FROM Settings WHERE Setting_id = 1 ORDER BY User_ID, Dept_ID");
    if (rs.empty()) {
        Conn.execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (1, 'Version', ?)",
                     {std::string(CurrentVersion)});
        return;
    }
    Conn.execute("UPDATE Settings SET Setting_value = ?, Setting_name = CASE WHEN COALESCE(Setting_name, '') = '' "
                 "THEN 'Version' ELSE Setting_name END WHERE Setting_id = 1 AND User_ID = ? AND Dept_ID = ?",
                 {std::string(CurrentVersion), rs.rows[0][0], rs.rows[0][1]});
}

void TDBUpgrade::InsertFirstTableListRow()
{
    Conn.begin();
    try {
        // The row is added only when Table_List exists and is empty; Table_List made by the
        // "2.0.47" step gets its row on the next Run, since this runs before the steps.
        if (TableExists("Table_List") && Conn.query("SELECT Table_id FROM Table_List").empty())
            Conn.execute("INSERT INTO Table_List (Table_id, Table_Name, Table_Display_Name, Mig_SQL_Query, CustomSQL, "
                         "Lists, IsJoinTable, ParentField) VALUES (1, 'MemberShip', 'MemberShip ', '', ?, '', 1, '0')",
                         {MemberShipSQL});
        Conn.commit();
    } catch (const data::Error& e) {
        Conn.rollback();
        data::reportSwallowedError("UpgradeDatabase", e.what());
    }
}

void TDBUpgrade::CreateRoutines()
{
    // On SQLite there are no statements, and each PostgreSQL statement may fail without ending the
    // upgrade.
    for (const auto& sql : DBRoutines::RoutineStatements(engine))
        ExecIgnoringErrors(sql);
}

void TDBUpgrade::RunSteps(std::string& V)
{
    auto is = [&](std::initializer_list<std::string_view> versions) {
        for (auto v : versions)
            if (V == v)
                return true;
        return false;
    };
    // From "2.0.39" on, versions compare as texts, character by character.
    auto atOrBefore = [&](std::string_view version) { return std::string_view(V).compare(version) <= 0; };

    // The steps for exact versions, in order: each runs when V is one of its versions, then
    // moves V on, so one run passes through every later step. Failures here are tolerated.
    auto knowUS = [this] {
        AddColumnIgnoringErrors("Cust", "KnowUS");
        AddColumnIgnoringErrors("Agr", "KnowUS");
        AddColumnIgnoringErrors("Agr", "ExtraCost");
    };
    struct Step {
        std::initializer_list<std::string_view> from;
        std::function<void()> run;
        const char* to;
    };
    // Each step's target is the next step's source, which lets one run chain from "2.0.0" to
    // "2.0.29"; a step with no body only moves V on.
    const Step exactSteps[] = {
        {{"2.0.0", "2.0.1", "2.0.2", "2.0.3"}, nullptr, "2.0.4"},
        {{"2.0.4"},
         [this] {
             AddColumnIgnoringErrors("Agr", "Agr_id");
             AddColumnIgnoringErrors("Cust", "Badge");
             // The "2.0.5" step runs item 1 again; when this run already created Clock_Types, that
             // script stops at its first statement.
             RunScript(1);
         },
         "2.0.5"},
        {{"2.0.5"},
         [this] {
             for (auto column : {"IsFreeze", "LastAutoUpdate", "Remark"})
                 AddColumnIgnoringErrors("Agr", column);
             RunScript(1);
         },
         "2.0.6"},
        {{"2.0.6"}, nullptr, "2.0.7"},
        {{"2.0.7"}, nullptr, "2.0.8"},
        {{"2.0.8"},
         [this] {
             RunScript(2);
             AddColumnIgnoringErrors("Cust", "Debits");
             AddColumnIgnoringErrors("Cust", "Credits");
             AddColumnIgnoringErrors("Agr", "InsuranceCredits");
             AddColumnIgnoringErrors("Agr", "InsuranceDebits");
             AddColumnIgnoringErrors("Cust_ACTrans", "Agr_id");
             AddColumnIgnoringErrors("Cust_Trans", "Agr_id");
             AddColumnIgnoringErrors("Cust_days", "Agr_id");
             RunScript(3);
             AddColumnIgnoringErrors("Agr", "Deleted");
             RunScript(4);
             RunScript(5);
             AddColumnIgnoringErrors("Guest_svc", "Credits");
             AddColumnIgnoringErrors("Vouchers", "Is_Guest_svc");
             AddColumnIgnoringErrors("Vouchers", "Guest_svc_transID");
             RebuildGuestSvc();
         },
         "2.0.9"},
        {{"2.0.9", "2.0.10", "2.0.11"},
         [this] {
             RunScript(7);
             RunScript(8);
             RunScript(9);
         },
         "2.0.12"},
        {{"2.0.12"}, nullptr, "2.0.13"},
        {{"2.0.13"}, nullptr, "2.0.14"},
        {{"2.0.14"}, nullptr, "2.0.15"},
        {{"2.0.15"},
         [this] {
             RunScript(10);
             RunScript(11);
         },
         "2.0.16"},
        {{"2.0.16"}, nullptr, "2.0.17"},
        {{"2.0.17"}, nullptr, "2.0.18"},
        {{"2.0.18"}, knowUS, "2.0.19"},
        {{"2.0.19"}, knowUS, "2.0.20"},
        {{"2.0.20"}, nullptr, "2.0.21"},
        {{"2.0.21"},
         [this] {
             AddColumnIgnoringErrors("Agr", "Join_Cost");
             AddColumnIgnoringErrors("Agr_svc", "Svc_Cost");
             AddColumnIgnoringErrors("Agr_svc", "Is_Extra");
             // Rows that were there before Is_Extra existed get 0 instead of NULL.
             ExecIgnoringErrors("UPDATE Agr_svc SET Is_Extra = 0 WHERE Is_Extra IS NULL");
         },
         "2.0.22"},
        {{"2.0.22"}, nullptr, "2.0.23"},
        {{"2.0.23"}, nullptr, "2.0.24"},
        {{"2.0.24"}, nullptr, "2.0.25"},
        {{"2.0.25"}, nullptr, "2.0.26"},
        {{"2.0.26"}, nullptr, "2.0.27"},
        {{"2.0.27"}, nullptr, "2.0.28"},
        {{"2.0.28"}, nullptr, "2.0.29"},
    };
    for (const auto& step : exactSteps) {
        if (!is(step.from))
            continue;
        if (step.run)
            step.run();
        V = step.to;
    }

    // From here on a failure ends the upgrade.
    if (is({"2.0.29", "2.0.30", "2.0.31"})) {
        AddColumnWhenMissing("Cust", "Email", false);
        V = "2.0.32";
    }
    if (is({"2.0.32", "2.0.33", "2.0.34"})) {
        AddColumnWhenMissing("Agr", "Rate_type", false);
        AddColumnWhenMissing("Agr", "Freq", false);
        V = "2.0.35";
    }
    if (is({"2.0.35"})) {
        AddColumnWhenMissing("Agr_Extends", "Rate_type", false);
        AddColumnWhenMissing("Agr_Extends", "Freq", false);
        V = "2.0.36";
    }
    // V becomes "2.0.39", not "2.0.40", so the "2.0.41" block still runs for it.
    if (atOrBefore("2.0.39")) {
        if (!TableExists("MUserBackup"))
            Conn.execute(CreateTableSql(CatalogueTable("MUserBackup"), engine));
        V = "2.0.39";
    }
    if (atOrBefore("2.0.41")) {
        for (auto table : {"Agr", "Agr_Extends", "Guest_svc"}) {
            AddColumnWhenMissing(table, "TaxAmount", true);
            AddColumnWhenMissing(table, "TaxPercent", true);
        }
        V = "2.0.42";
    }
    if (atOrBefore("2.0.42")) {
        for (auto column : {"Freeze_StartDate", "Freeze_EndDate", "Isactive_FinishDate"})
            AddColumnWhenMissing("Agr", column, true);
        V = "2.0.43";
    }
    if (atOrBefore("2.0.43")) {
        if (!TableExists("Agr_Times"))
            Conn.execute(CreateTableSql(Without("Agr_Times", {"DisableGroupNo"}), engine));
        for (auto column : {"time_id", "Time_start", "Time_end", "IsAutoUnFreeze", "User_Id", "Last_User_Id", "Last_MoDate"})
            AddColumnWhenMissing("Agr", column, true);
        AddColumnWhenMissing("Agr", "Last_ModType", false);
        // The status is filled only when the column is new; a row both active and frozen ends with
        // 4, as the second update wins.
        if (!ColumnExists("Agr", "status_ID")) {
            AddColumnWhenMissing("Agr", "status_ID", true);
            Conn.execute("UPDATE Agr SET status_ID = 0 WHERE Is_active = 1");
            Conn.execute("UPDATE Agr SET status_ID = 4 WHERE IsFreeze = 1");
        }
        AddColumnWhenMissing("Agr_Times", "DisableGroupNo", false);
        AddColumnWhenMissing("Agr_Times", "EnableGroupNo", false);
        if (!TableExists("Agr_Log"))
            RunStatements(12);
        V = "2.0.44";
    }
    if (atOrBefore("2.0.45")) {
        AddColumnWhenMissing("Svc", "Has_Clock", true);
        AddColumnWhenMissing("Svc", "Clock_id", true);
        AddColumnWhenMissing("Svc", "Clocks_id", true);
        if (!TableExists("Svc_Clocks")) {
            const Table& clocks = CatalogueTable("Svc_Clocks");
            Conn.execute(CreateTableSql(clocks, engine));
            // Index creation may fail without ending the upgrade, while creating the table may
            // not.
            for (const auto& index : clocks.indexes)
                ExecIgnoringErrors(CreateIndexSql(clocks, index, engine));
        }
        if (!TableExists("Agr_Upgrades"))
            RunStatements(13);
        V = "2.0.46";
    }
    if (atOrBefore("2.0.47")) {
        // Each script number goes with the table it creates, and runs only when that table is
        // missing.
        for (auto [item, table] : {std::pair{14, "Table_List"}, std::pair{16, "ValueLists"},
                                   std::pair{17, "ValueListsD"}, std::pair{18, "Table_Reports"}})
            if (!TableExists(table))
                RunStatements(item);
        V = "2.0.48";
    }
}

std::string TDBUpgrade::Run()
{
    // The mutex is taken before the transaction, so another session of this process waits here and
    // then reads the version this one saved.
    std::lock_guard processLock(ProcessLockFor(DatabaseKey(Conn)));
    data::Transaction transaction(Conn); // on SQLite this takes the write lock at once
    if (engine == Engine::Postgres)
        Conn.query("SELECT pg_advisory_xact_lock(?)", {AdvisoryLockKey});

    std::string V = ReadVersion();
    // The caller gets the version found before any step, not the one saved.
    const std::string found = V;
    // This runs even when the version is current, which lets a later Run add the row once
    // Table_List exists.
    InsertFirstTableListRow();
    if (V != CurrentVersion) {
        CreateRoutines();
        RunSteps(V);
        // A version that no step knows is stamped as well, as it always was.
        SaveVersion();
    }
    // Reached only when no exception left the steps; otherwise the transaction is left
    // uncommitted.
    transaction.commit();
    return found;
}

bool UpgradeDatabase(data::Connection& Connection)
{
    // The returned version is dropped, and exceptions from Run reach the caller.
    TDBUpgrade(Connection).Run();
    return false;
}

bool UpgradeDatabase(Tx11AdoConnection& Connection)
{
    // A closed connection returns false without touching the database.
    if (!Connection.Connected())
        return false;
    return UpgradeDatabase(*Connection.Driver());
}
