// The catalogue itself, without a database: its counts, its internal consistency and its DDL.

#include "shell/ClubSchema.h"

#include <gtest/gtest.h>

#include <set>

using namespace ClubSchema;

namespace {

// Checks the ClubSchema catalogue without a database: the counts of tables, indexes and first
// rows, and that every key, index, seed row and history change names a column of its own table.
// Also checked are the DDL that CreateTableSql, ColumnTypeSql, CreateIndexSql and InsertSql emit
// for each engine, and the version history. CompareVersions orders versions by number, and
// TablesAtVersion and InitialRowsAtVersion rebuild the older schemas from SchemaHistory.
std::size_t CountIndexes(const std::vector<Table>& tables)
{
    std::size_t n = 0;
    for (const auto& table : tables)
        n += table.indexes.size();
    return n;
}

TEST(ClubSchemaCatalogue, HoldsTheTablesIndexesAndFirstRowsOfANewDatabase)
{
    EXPECT_EQ(Tables().size(), 55u);
    EXPECT_EQ(CountIndexes(Tables()), 38u);
    std::size_t rows = 0;
    for (const auto& seed : InitialRows())
        rows += seed.rows.size();
    EXPECT_EQ(rows, 105u);
    // SchemaStatements emits one statement per table, per index and per seed row: 55 + 38 + 105 =
    // 198 for SQLite.
    EXPECT_EQ(SchemaStatements(Engine::Sqlite).size(), 55u + 38u + 105u);

    EXPECT_EQ(Tables().front().name, "secUsers");
    // The catalogue order is fixed, from secUsers first to ValueListsD last.
    EXPECT_EQ(Tables().back().name, "ValueListsD");
    EXPECT_EQ(InitialRows().front().table, "PayMethods");
    EXPECT_EQ(InitialRows().back().table, "Clock_Types");
}

TEST(ClubSchemaCatalogue, KeysIndexesAndRowsNameColumnsOfTheirTable)
{
    std::set<std::string> indexNames;
    for (const auto& table : Tables()) {
        std::set<std::string> columns;
        for (const auto& column : table.columns)
            EXPECT_TRUE(columns.insert(column.name).second) << table.name << "." << column.name;
        for (const auto& key : table.primaryKey)
            EXPECT_NE(table.findColumn(key), nullptr) << table.name << " key " << key;
        for (const auto& index : table.indexes) {
            EXPECT_TRUE(indexNames.insert(index.name).second) << index.name;
            for (const auto& column : index.columns)
                EXPECT_NE(table.findColumn(column), nullptr) << index.name << " " << column;
        }
    }
    for (const auto& seed : InitialRows()) {
        const Table* table = FindTable(seed.table);
        ASSERT_NE(table, nullptr) << seed.table;
        for (const auto& column : seed.columns)
            EXPECT_NE(table->findColumn(column), nullptr) << seed.table << "." << column;
        for (const auto& row : seed.rows)
            EXPECT_EQ(row.size(), seed.columns.size()) << seed.table;
    }
    for (const auto& change : SchemaHistory()) {
        const Table* table = FindTable(change.table);
        ASSERT_NE(table, nullptr) << change.table;
        // An empty column in a history change means the change concerns the table as a whole, so
        // there is no column to look up.
        if (!change.column.empty()) {
            EXPECT_NE(table->findColumn(change.column), nullptr) << change.table << "." << change.column;
        }
    }
}

TEST(ClubSchemaCatalogue, EmitsEachEnginesTypesKeysAndDefaults)
{
    // FindTable matches regardless of letter case: "BANKS" finds the table declared as Banks.
    const Table* banks = FindTable("BANKS");
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(CreateTableSql(*banks, Engine::Postgres),
              "CREATE TABLE Banks (Bank_id SMALLINT NOT NULL, Bank_Code VARCHAR(100), name_a VARCHAR(100), "
              "name_e VARCHAR(100), Contact VARCHAR(50), Phone_1 VARCHAR(15), Phone_2 VARCHAR(15), Fax VARCHAR(15), "
              "Mobile VARCHAR(15), EMail VARCHAR(50), WEB VARCHAR(100), Address TEXT, Remarks TEXT, "
              "Is_active SMALLINT DEFAULT 1, Acc_Bank_ID NUMERIC(19,4) DEFAULT 0, User_id SMALLINT DEFAULT 0, "
              "PRIMARY KEY (Bank_id))");

    // Key columns are NOT NULL even where the schema leaves it unsaid (SQLite would admit NULL).
    const Table* check = FindTable("Check_in");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(CreateTableSql(*check, Engine::Sqlite),
              "CREATE TABLE Check_in (Agr_id INTEGER NOT NULL, Svc_id SMALLINT NOT NULL, Check_date INTEGER NOT NULL, "
              "Check_time SMALLINT NOT NULL, Rec_id SMALLINT DEFAULT 0, "
              "PRIMARY KEY (Agr_id, Svc_id, Check_date, Check_time))");

    struct TypeCase {
        const char* table;
        const char* column;
        const char* sqlite;
        const char* postgres;
    };
    // Each case gives one column's type text on SQLite and on PostgreSQL.
    for (const auto& c : {TypeCase{"Agr", "IsFreeze", "INTEGER", "SMALLINT"},
                          TypeCase{"Agr", "TaxAmount", "REAL", "DOUBLE PRECISION"},
                          TypeCase{"Agr", "Remark", "TEXT", "TEXT"},
                          TypeCase{"Table_Reports", "Report", "BLOB", "BYTEA"},
                          TypeCase{"Svc_times", "Rec_id", "SMALLINT", "SMALLINT"},
                          TypeCase{"Vouchers", "Cust_id", "NUMERIC(19,4)", "NUMERIC(19,4)"}}) {
        const Column* column = FindTable(c.table)->findColumn(c.column);
        ASSERT_NE(column, nullptr) << c.column;
        EXPECT_EQ(ColumnTypeSql(*column, Engine::Sqlite), c.sqlite) << c.column;
        EXPECT_EQ(ColumnTypeSql(*column, Engine::Postgres), c.postgres) << c.column;
    }

    const Table* users = FindTable("secUsers");
    // indexes[1] is the case-insensitive unique index on the user name, the one that rejects
    // "NADIA" after "Nadia" in a built database.
    EXPECT_EQ(CreateIndexSql(*users, users->indexes[1], Engine::Postgres),
              "CREATE UNIQUE INDEX secUsers_K1 ON secUsers (lower(User_name))");
    EXPECT_EQ(CreateIndexSql(*users, users->indexes[2], Engine::Sqlite),
              "CREATE UNIQUE INDEX secUsers_K2 ON secUsers (Parent_id, User_id)");
}

TEST(ClubSchemaCatalogue, InsertsQuoteTheirTexts)
{
    const SeedRows seed{"Lists", {"List_id", "Name_e"}, {{7, "Misr's bank"}}};
    // The second argument picks row 0 of the seed, and the single quote inside the text is
    // doubled.
    EXPECT_EQ(InsertSql(seed, 0), "INSERT INTO Lists (List_id, Name_e) VALUES (7, 'Misr''s bank')");
    // The kind 5 of vouchers keeps the blank that ends its Arabic name.
    const auto& kinds = InitialRows()[1];
    ASSERT_EQ(kinds.table, "VoucherTypes");
    EXPECT_EQ(std::get<std::string>(kinds.rows[5][1]), "سند قبض تأمين ");
}

TEST(ClubSchemaHistory, VersionsCompareByTheirNumbers)
{
    // Parts compare as numbers, not as text: 4 < 39 and 48 > 5.
    EXPECT_LT(CompareVersions("2.0.4", "2.0.39"), 0);
    EXPECT_GT(CompareVersions("2.0.48", "2.0.5"), 0);
    EXPECT_EQ(CompareVersions("2.0.48", "2.0.48"), 0);
    // When the shared parts are equal, the version with fewer parts is the smaller one.
    EXPECT_LT(CompareVersions("2.0", "2.0.0"), 0);
    EXPECT_GT(CompareVersions("3.0.0", "2.0.48"), 0);
}

TEST(ClubSchemaHistory, OlderDatabasesLackWhatLaterVersionsBrought)
{
    // At the current version the rebuilt schema has all 55 tables; 2.0.0 had 24.
    EXPECT_EQ(TablesAtVersion(CurrentVersion).size(), 55u);
    const auto oldest = TablesAtVersion("2.0.0");
    EXPECT_EQ(oldest.size(), 24u);
    // Looks a table up by name in a rebuilt list with SameName, the same case-blind comparison
    // FindTable uses.
    auto find = [](const std::vector<Table>& tables, std::string_view name) -> const Table* {
        for (const auto& t : tables)
            if (SameName(t.name, name))
                return &t;
        return nullptr;
    };
    EXPECT_EQ(find(oldest, "Vouchers"), nullptr);
    const Table* agr = find(oldest, "Agr");
    ASSERT_NE(agr, nullptr);
    EXPECT_NE(agr->findColumn("Agr_id"), nullptr);
    EXPECT_EQ(agr->findColumn("IsFreeze"), nullptr);
    // Columns added after 2.0.0 are missing from Agr as it was then.
    EXPECT_EQ(agr->findColumn("Last_MoTime"), nullptr);

    const auto v9 = TablesAtVersion("2.0.9");
    const Table* trans = find(v9, "Cust_Trans");
    ASSERT_NE(trans, nullptr);
    EXPECT_NE(trans->findColumn("Agr_id"), nullptr);
    EXPECT_EQ(trans->primaryKey, (std::vector<std::string>{"Cust_id", "Trans_date", "Trans_id"}));
    // By 2.0.9 Vouchers already had all its current columns.
    EXPECT_EQ(find(v9, "Vouchers")->columns.size(), FindTable("Vouchers")->columns.size());

    // First rows only of tables and columns that exist.
    for (const auto& seed : InitialRowsAtVersion("2.0.0")) {
        const Table* table = find(oldest, seed.table);
        ASSERT_NE(table, nullptr) << seed.table;
        for (const auto& column : seed.columns)
            EXPECT_NE(table->findColumn(column), nullptr) << seed.table << "." << column;
    }
}

} // namespace
