// DDL of the club database for each engine, and the shapes of older databases.

#include "shell/ClubSchema.h"

#include "platform/data/SqlText.h"

#include <algorithm>
#include <charconv>

namespace ClubSchema {

namespace {

// Only ASCII letters are folded; other bytes, such as those of UTF-8 text, compare as they are.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the column is one of the table's key columns, whatever the letter case of either name.
bool InPrimaryKey(const Table& table, std::string_view column)
{
    return std::any_of(table.primaryKey.begin(), table.primaryKey.end(),
                       [&](const std::string& key) { return SameName(key, column); });
}

// Comma-separated names: {"a", "b"} gives "a, b", and an empty list gives "".
std::string JoinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names) {
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return out;
}

std::string ColumnSql(const Column& column, Engine engine, bool inPrimaryKey)
{
    std::string sql = column.name + " " + ColumnTypeSql(column, engine);
    // A key column is never null; SQLite needs to be told (it admits NULL in a composite key).
    if (column.notNull || inPrimaryKey)
        sql += " NOT NULL";
    // The default is written as a bare number, never as a quoted text.
    if (column.defaultValue)
        sql += " DEFAULT " + std::to_string(*column.defaultValue);
    return sql;
}

} // namespace

bool SameName(std::string_view a, std::string_view b)
{
    // The length test comes first, so names of different lengths never reach the byte comparison;
    // "cust" and "Cust" match, "Cust" and "Cust_days" do not.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Returns the first column whose name matches regardless of ASCII case; nullptr when none does.
const Column* Table::findColumn(std::string_view columnName) const
{
    for (const auto& column : columns)
        if (SameName(column.name, columnName))
            return &column;
    return nullptr;
}

// The first table of Tables() whose name matches regardless of ASCII case; nullptr for an unknown
// name.
const Table* FindTable(std::string_view name)
{
    for (const auto& table : Tables())
        if (SameName(table.name, name))
            return &table;
    return nullptr;
}

std::string ColumnTypeSql(const Column& column, Engine engine)
{
    // The type text comes wholly from the engine's dialect, from the column's type and size.
    return data::Dialect::of(engine).typeName(column.type, column.size);
}

// Passes "not in the key", so a column added this way gets NOT NULL only from its own notNull
// flag.
std::string ColumnSql(const Column& column, Engine engine)
{
    return ColumnSql(column, engine, false);
}

std::string CreateTableSql(const Table& table, Engine engine)
{
    // Names are written unquoted; table {a, b} with key {a} gives "CREATE TABLE T (a <type> NOT
    // NULL, b <type>, PRIMARY KEY (a))".
    std::string sql = "CREATE TABLE " + table.name + " (";
    bool first = true;
    for (const auto& column : table.columns) {
        if (!first)
            sql += ", ";
        first = false;
        sql += ColumnSql(column, engine, InPrimaryKey(table, column.name));
    }
    // A table without key columns gets no PRIMARY KEY clause.
    if (!table.primaryKey.empty())
        sql += ", PRIMARY KEY (" + JoinNames(table.primaryKey) + ")";
    return sql + ")";
}

std::string CreateIndexSql(const Table& table, const Index& index, Engine)
{
    std::string columns;
    for (const auto& column : index.columns) {
        if (!columns.empty())
            columns += ", ";
        // With ignoreCase each column is wrapped in lower(); a unique index on User_name gives
        // "(lower(User_name))", the expression NameIs matches against.
        columns += index.ignoreCase ? "lower(" + column + ")" : column;
    }
    return std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " + index.name + " ON " + table.name
        + " (" + columns + ")";
}

std::string AddColumnSql(const Table& table, const Column& column, Engine engine)
{
    return "ALTER TABLE " + table.name + " ADD COLUMN " + ColumnSql(column, engine);
}

std::string InsertSql(const SeedRows& seed, std::size_t row)
{
    std::string values;
    // at() throws std::out_of_range for a row past the end.
    for (const auto& value : seed.rows.at(row)) {
        if (!values.empty())
            values += ", ";
        // A long long is written as digits; any other value is taken as text and quoted through
        // quoteText.
        if (const auto* number = std::get_if<long long>(&value))
            values += std::to_string(*number);
        else
            values += data::sql::quoteText(std::get<std::string>(value));
    }
    return "INSERT INTO " + seed.table + " (" + JoinNames(seed.columns) + ") VALUES (" + values + ")";
}

namespace {

std::vector<std::string> Statements(const std::vector<Table>& tables, const std::vector<SeedRows>& seeds, Engine engine)
{
    std::vector<std::string> statements;
    // All tables first, then every index, then the seed rows, so unique indexes already hold when
    // the first rows go in.
    for (const auto& table : tables)
        statements.push_back(CreateTableSql(table, engine));
    for (const auto& table : tables)
        for (const auto& index : table.indexes)
            statements.push_back(CreateIndexSql(table, index, engine));
    for (const auto& seed : seeds)
        for (std::size_t row = 0; row < seed.rows.size(); ++row)
            statements.push_back(InsertSql(seed, row));
    return statements;
}

} // namespace

std::vector<std::string> SchemaStatements(Engine engine)
{
    return Statements(Tables(), InitialRows(), engine);
}

// ---------------------------------------------------------------------------------------------
// History. Each entry names the version from which a table or column exists: the version its
// upgrade step leaves behind. Everything not named here was in the program's first databases.
// Two columns of Agr came with new databases only, and no upgrade adds them; older databases
// keep Cust_Trans with the key it had before Agr_id joined the table.

namespace {

const std::vector<SchemaChange> History = {
    {"2.0.5", "Cust", "Badge"},
    {"2.0.5", "Clock_Types", ""}, {"2.0.5", "Clock_Config", ""}, {"2.0.5", "Clocks", ""},
    {"2.0.5", "Times_a", ""}, {"2.0.5", "Times_C", ""}, {"2.0.5", "Times_b", ""},
    {"2.0.5", "Cust_days", ""}, {"2.0.5", "Cust_Trans", ""}, {"2.0.5", "Cust_ACTrans", ""},
    {"2.0.5", "Table_03", ""},
    {"2.0.6", "Agr", "IsFreeze"}, {"2.0.6", "Agr", "LastAutoUpdate"}, {"2.0.6", "Agr", "Remark"},
    {"2.0.9", "Cash_ledger", ""}, {"2.0.9", "Cash_Insurance_ledger", ""}, {"2.0.9", "Vouchers", ""},
    {"2.0.9", "VoucherTypes", ""}, {"2.0.9", "PayMethods", ""}, {"2.0.9", "Banks", ""},
    {"2.0.9", "Cust_ledger", ""},
    {"2.0.9", "Cust", "Debits"}, {"2.0.9", "Cust", "Credits"},
    {"2.0.9", "Agr", "InsuranceCredits"}, {"2.0.9", "Agr", "InsuranceDebits"}, {"2.0.9", "Agr", "Deleted"},
    {"2.0.9", "Cust_ACTrans", "Agr_id"}, {"2.0.9", "Cust_Trans", "Agr_id"}, {"2.0.9", "Cust_days", "Agr_id"},
    {"2.0.9", "Guest_svc", "Credits"},
    {"2.0.9", "Vouchers", "Is_Guest_svc"}, {"2.0.9", "Vouchers", "Guest_svc_transID"},
    {"2.0.12", "CashTransfer", ""}, {"2.0.12", "CashTransferBetweenBooks", ""},
    {"2.0.12", "CashInsuranceTransfer", ""},
    {"2.0.16", "Agr_Extends", ""}, {"2.0.16", "Agr_OtherCosts", ""},
    {"2.0.19", "Cust", "KnowUS"}, {"2.0.19", "Agr", "KnowUS"}, {"2.0.19", "Agr", "ExtraCost"},
    {"2.0.22", "Agr", "Join_Cost"}, {"2.0.22", "Agr_svc", "Svc_Cost"}, {"2.0.22", "Agr_svc", "Is_Extra"},
    {"2.0.32", "Cust", "Email"},
    {"2.0.35", "Agr", "Rate_type"}, {"2.0.35", "Agr", "Freq"},
    {"2.0.36", "Agr_Extends", "Rate_type"}, {"2.0.36", "Agr_Extends", "Freq"},
    {"2.0.39", "MUserBackup", ""},
    {"2.0.42", "Agr", "TaxAmount"}, {"2.0.42", "Agr", "TaxPercent"},
    {"2.0.42", "Agr_Extends", "TaxAmount"}, {"2.0.42", "Agr_Extends", "TaxPercent"},
    {"2.0.42", "Guest_svc", "TaxAmount"}, {"2.0.42", "Guest_svc", "TaxPercent"},
    {"2.0.43", "Agr", "Freeze_StartDate"}, {"2.0.43", "Agr", "Freeze_EndDate"},
    {"2.0.43", "Agr", "Isactive_FinishDate"},
    {"2.0.44", "Agr_Times", ""}, {"2.0.44", "Agr_Log", ""},
    {"2.0.44", "Agr", "time_id"}, {"2.0.44", "Agr", "Time_start"}, {"2.0.44", "Agr", "Time_end"},
    {"2.0.44", "Agr", "IsAutoUnFreeze"}, {"2.0.44", "Agr", "User_Id"}, {"2.0.44", "Agr", "Last_User_Id"},
    {"2.0.44", "Agr", "Last_MoDate"}, {"2.0.44", "Agr", "Last_ModType"}, {"2.0.44", "Agr", "status_ID"},
    {"2.0.46", "Svc_Clocks", ""}, {"2.0.46", "Agr_Upgrades", ""},
    {"2.0.46", "Svc", "Has_Clock"}, {"2.0.46", "Svc", "Clock_id"}, {"2.0.46", "Svc", "Clocks_id"},
    {"2.0.48", "Table_List", ""}, {"2.0.48", "ValueLists", ""}, {"2.0.48", "ValueListsD", ""},
    {"2.0.48", "Table_Reports", ""},
    {"2.0.48", "Agr", "Last_MoTime"}, {"2.0.48", "Agr", "Row_id"},
};

bool PresentAt(std::string_view version, std::string_view table, std::string_view column)
{
    // The first entry naming this table and column decides; a table's own entry has the column "",
    // so PresentAt(v, table, "") asks about the table. For PresentAt("2.0.5", "Agr", "IsFreeze")
    // the entry's "2.0.6" compares above "2.0.5", so the answer is false.
    for (const auto& entry : History)
        if (SameName(entry.table, table) && SameName(entry.column, column))
            return CompareVersions(entry.version, version) <= 0;
    // Anything not named in History counts as present in every version.
    return true;
}

} // namespace

const std::vector<SchemaChange>& SchemaHistory()
{
    return History;
}

int CompareVersions(std::string_view a, std::string_view b)
{
    // Compare part by part; numeric parts by value, anything else as text.
    while (!a.empty() || !b.empty()) {
        // With no dot left, the cut is the text's end and the part is the whole remainder.
        const auto cutA = std::min(a.find('.'), a.size());
        const auto cutB = std::min(b.find('.'), b.size());
        const auto partA = a.substr(0, cutA), partB = b.substr(0, cutB);
        long long numA = 0, numB = 0;
        const auto [endA, errA] = std::from_chars(partA.data(), partA.data() + partA.size(), numA);
        const auto [endB, errB] = std::from_chars(partB.data(), partB.data() + partB.size(), numB);
        // A part counts as numeric only when both sides parse completely; "2.0.10" against "2.0.9"
        // compares 10 with 9 and returns 1, where text order would have said less.
        const bool numeric = errA == std::errc{} && errB == std::errc{} && endA == partA.data() + partA.size()
            && endB == partB.data() + partB.size();
        if (numeric && numA != numB)
            return numA < numB ? -1 : 1;
        // A missing part is the empty text and is never numeric, so "2.0" against "2.0.0" compares
        // "" with "0" and returns -1.
        if (!numeric && partA != partB)
            return partA < partB ? -1 : 1;
        // Skips the part and its dot; at the last part, the min stops at the text's end.
        a.remove_prefix(std::min(cutA + 1, a.size()));
        b.remove_prefix(std::min(cutB + 1, b.size()));
    }
    return 0;
}

std::vector<Table> TablesAtVersion(std::string_view version)
{
    std::vector<Table> tables;
    for (const auto& table : Tables()) {
        // A table added after the version is left out as a whole, before any of its columns are
        // looked at.
        if (!PresentAt(version, table.name, ""))
            continue;
        Table old = table;
        std::erase_if(old.columns, [&](const Column& c) { return !PresentAt(version, table.name, c.name); });
        // Runs after the column removal, so any index that names a removed column goes too.
        std::erase_if(old.indexes, [&](const Index& index) {
            return std::any_of(index.columns.begin(), index.columns.end(),
                               [&](const std::string& c) { return !old.findColumn(c); });
        });
        // Any version below CurrentVersion gets Cust_Trans's older three-column key;
        // CurrentVersion itself, or a later one, keeps the current key.
        if (SameName(old.name, "Cust_Trans") && CompareVersions(version, CurrentVersion) < 0)
            old.primaryKey = {"Cust_id", "Trans_date", "Trans_id"};
        tables.push_back(std::move(old));
    }
    return tables;
}

std::vector<std::string> SchemaStatementsAtVersion(std::string_view version, Engine engine)
{
    // The same order as SchemaStatements (tables, indexes, rows), built from the shapes and rows
    // of that version.
    return Statements(TablesAtVersion(version), InitialRowsAtVersion(version), engine);
}

std::vector<SeedRows> InitialRowsAtVersion(std::string_view version)
{
    std::vector<SeedRows> result;
    for (const auto& seed : InitialRows()) {
        if (!PresentAt(version, seed.table, ""))
            continue;
        // Starts with no columns and one empty row per seed row, so kept values are appended
        // column by column.
        SeedRows old{seed.table, {}, std::vector<std::vector<SeedValue>>(seed.rows.size())};
        for (std::size_t c = 0; c < seed.columns.size(); ++c) {
            if (!PresentAt(version, seed.table, seed.columns[c]))
                continue;
            old.columns.push_back(seed.columns[c]);
            // Value c of every row is kept along with column c, so the rows stay aligned with the
            // kept columns.
            for (std::size_t r = 0; r < seed.rows.size(); ++r)
                old.rows[r].push_back(seed.rows[r][c]);
        }
        result.push_back(std::move(old));
    }
    return result;
}

} // namespace ClubSchema
