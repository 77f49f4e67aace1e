#pragma once
// The club database's schema as data: every table with its columns (in their order), primary key
// and indexes, and the first rows of a new database. The DDL of each engine is emitted from it;
// the database creation, the schema upgrade and the tests all read this one catalogue.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/data/Dialect.h"

namespace ClubSchema {

// The version a database made by this program carries (Settings row 1, "Version").
inline constexpr std::string_view CurrentVersion = "2.0.48";

using Engine = data::Engine;

// Column types as the schema spells them (varchar(max) is Text, varBinary(max) is Blob); the
// data layer's dialect gives each engine's type name.
using ColumnType = data::ColumnKind;

struct Column {
    std::string name;
    ColumnType type = ColumnType::Integer;
    int size = 0; // length of a Varchar
    bool notNull = false;
    std::optional<int> defaultValue;
};

struct Index {
    std::string name;
    bool unique = false;
    std::vector<std::string> columns;
    // Compares the (single text) column without regard to letter case: the index is on lower(column).
    bool ignoreCase = false;
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> primaryKey; // empty: the table has none
    std::vector<Index> indexes;

    // Column of that name, compared without regard to case; nullptr when there is none.
    const Column* findColumn(std::string_view columnName) const;
};

using SeedValue = std::variant<long long, std::string>;

// Rows a new database receives for one table, all naming the same columns.
struct SeedRows {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::vector<SeedValue>> rows;
};

// The 55 tables in the order a new database creates them.
const std::vector<Table>& Tables();
// Table of that name, compared without regard to case; nullptr when there is none.
const Table* FindTable(std::string_view name);
// The first rows of a new database, in the order they are inserted (105 rows in 10 tables).
const std::vector<SeedRows>& InitialRows();

// Case-insensitive comparison of ASCII identifiers (PostgreSQL reports them in lower case).
bool SameName(std::string_view a, std::string_view b);

// --- DDL, one text per statement, no trailing ';' ---
std::string ColumnTypeSql(const Column& column, Engine engine);
// "Name TYPE [NOT NULL] [DEFAULT n]"
std::string ColumnSql(const Column& column, Engine engine);
std::string CreateTableSql(const Table& table, Engine engine);
std::string CreateIndexSql(const Table& table, const Index& index, Engine engine);
std::string AddColumnSql(const Table& table, const Column& column, Engine engine);
// An INSERT of one seed row with its values written as SQL literals.
std::string InsertSql(const SeedRows& seed, std::size_t row);
// Every table, then every index, then every first row: the schema of a new database.
std::vector<std::string> SchemaStatements(Engine engine);

// --- History: the shapes older databases have ---
// Versions compare by their numbers ("2.0.4" before "2.0.39").
int CompareVersions(std::string_view a, std::string_view b);
// The tables (with their columns, keys and indexes) that a database left by the program at an
// earlier version holds; built from the record of which version brought each table and column.
std::vector<Table> TablesAtVersion(std::string_view version);
// The first rows such a database holds: those of its tables, restricted to its columns.
std::vector<SeedRows> InitialRowsAtVersion(std::string_view version);
// The statements that make such a database (its Settings row "Version" left to the caller).
std::vector<std::string> SchemaStatementsAtVersion(std::string_view version, Engine engine);

// One entry of that record: the version from which a table (column empty) or a column exists.
struct SchemaChange {
    std::string_view version;
    std::string_view table;
    std::string_view column;
};
const std::vector<SchemaChange>& SchemaHistory();

} // namespace ClubSchema
