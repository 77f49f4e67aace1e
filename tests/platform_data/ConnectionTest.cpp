/*
 * Runs the Connection API against each engine the DbEngineTest fixture provides, through its db(),
 * connect(), params(), isSqlite() and isPostgres(). The tests cover typed parameters and results,
 * exact money, changed-row counts, error messages, nested transactions, the catalogue, dbo
 * functions and failures to open. Several tests create the same table T, so each relies on
 * starting with a database of its own. Where the engines differ, a branch on isSqlite or
 * isPostgres states each engine's result.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/data/Error.h"
#include "platform/data/SqliteFunctions.h"
#include "tests/support/DbEngines.h"

using data::ColumnKind;
using data::Currency;
using data::TypeCategory;
using data::Value;
using data::ValueType;

namespace {

class ConnectionTest : public testdb::DbEngineTest {
 protected:
  // A table with one column of each kind the club database uses.
  void makeKinds() {
    // Column types come from the dialect, so the same statement builds the table on both engines.
    const auto& d = db().dialect();
    db().execute("CREATE TABLE Kinds (Kind_id " + d.typeName(ColumnKind::Integer) +
                 " NOT NULL PRIMARY KEY, Small " + d.typeName(ColumnKind::SmallInt) + ", Flag " +
                 d.typeName(ColumnKind::Bit) + " DEFAULT 0, Amount " +
                 d.typeName(ColumnKind::Money) + ", Ratio " + d.typeName(ColumnKind::Float) +
                 ", Name_e " + d.typeName(ColumnKind::Varchar, 50) + ", Notes " +
                 d.typeName(ColumnKind::Text) + ", Photo " + d.typeName(ColumnKind::Blob) +
                 ", Stamp " + d.typeName(ColumnKind::DateTime) + ")");
  }
};

TEST_P(ConnectionTest, ValuesGoInAsParametersAndComeBackTyped) {
  makeKinds();
  // Quotes, a semicolon, a comment marker and a question mark must come back unchanged, which
  // holds only if the value travels as a parameter rather than inside the SQL text.
  const std::string tricky = "O'Brien; DROP TABLE Kinds; -- نادي \"صحي\" ?";
  const data::Bytes photo{0, 1, 2, 255, 0, 10};
  // Raw currency counts ten-thousandths (fromRaw(1000) is 0.1 below), so 123456789 is 12345.6789.
  // The call returns 1 for the one inserted row.
  EXPECT_EQ(db().execute("INSERT INTO Kinds VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {1, 7, true, Currency::fromRaw(123456789), 0.25, tricky, "long text",
                          photo, Value::fromDateTime(45366.75)}),
            1);
  // Only Kind_id and Amount are given, so Flag takes its default 0 and Name_e stays null.
  db().execute("INSERT INTO Kinds (Kind_id, Amount) VALUES (?, ?)", {2, Value(data::null)});

  auto rs = db().query("SELECT * FROM Kinds ORDER BY Kind_id");
  ASSERT_EQ(rs.size(), 2u);
  ASSERT_EQ(rs.columns.size(), 9u);
  const auto& r = rs.rows[0];
  EXPECT_EQ(r[0], Value(1));
  EXPECT_EQ(r[1], Value(7));
  EXPECT_EQ(r[2], Value(1));  // a flag is an integer 0 or 1 on both engines
  EXPECT_EQ(r[3], Value(Currency::fromRaw(123456789)));
  EXPECT_EQ(r[4], Value(0.25));
  EXPECT_EQ(r[5], Value(tricky));
  EXPECT_EQ(r[6], Value("long text"));
  EXPECT_EQ(r[7], Value(photo));
  EXPECT_EQ(r[8], Value::fromDateTime(45366.75));
  EXPECT_EQ(rs.rows[1][2], Value(0));  // the default
  EXPECT_TRUE(rs.rows[1][3].isNull());
  EXPECT_TRUE(rs.rows[1][5].isNull());

  // Column names are found whatever their case; the categories are what GetNextID reads.
  EXPECT_EQ(rs.indexOf("NAME_E"), 5);
  EXPECT_EQ(rs.indexOf("name_e"), 5);
  EXPECT_EQ(rs.indexOf("nope"), -1);
  EXPECT_EQ(rs.value(0, "kind_ID"), Value(1));
  // A missing column name throws from value(), while indexOf returns -1.
  EXPECT_THROW(rs.value(0, "nope"), data::Error);
  const std::pair<int, TypeCategory> categories[] = {
      {0, TypeCategory::Number}, {3, TypeCategory::Number}, {4, TypeCategory::Number},
      {5, TypeCategory::Text},   {6, TypeCategory::Text},   {7, TypeCategory::Other},
      {8, TypeCategory::Other}};
  // Integer, money and float columns are numbers, varchar and text are text, and blob and
  // date-time fall under Other.
  for (auto [col, category] : categories) EXPECT_EQ(rs.columns[col].category, category) << col;
  EXPECT_EQ(rs.columns[3].type, ValueType::Currency);
  // The declared varchar length is reported as the size.
  EXPECT_EQ(rs.columns[5].size, 50);
}

TEST_P(ConnectionTest, MoneyStaysExact) {
  makeKinds();
  // Ten amounts of 0.1 sum to exactly 1 as money, where doubles would not.
  for (int i = 1; i <= 10; ++i)
    db().execute("INSERT INTO Kinds (Kind_id, Amount) VALUES (?, ?)",
                 {i, Currency::fromRaw(1000)});
  // 99999999999990001 raw has 17 significant digits, more than a double holds exactly, which is
  // why the exact read-back is checked only on PostgreSQL.
  db().execute("INSERT INTO Kinds (Kind_id, Amount) VALUES (?, ?)",
               {11, Currency::fromRaw(99999999999990001)});
  auto sum = db().query("SELECT Sum(Amount) FROM Kinds WHERE Kind_id <= 10");
  // Ten times fromRaw(1000) sums to fromRaw(10000), that is 1.
  EXPECT_EQ(sum.rows[0][0].asCurrency(), Currency::fromRaw(10000));
  auto big = db().query("SELECT Amount FROM Kinds WHERE Kind_id = 11");
  if (isPostgres()) {  // NUMERIC keeps every digit; SQLite holds numbers as doubles
    EXPECT_EQ(big.rows[0][0], Value(Currency::fromRaw(99999999999990001)));
  }
  // Amounts the engine computes are read back rounded to four decimals, half to even.
  auto avg = db().query("SELECT Amount / 3 FROM Kinds WHERE Kind_id = 1");
  // 0.1 / 3 = 0.03333…, read back as 0.0333, raw 333.
  EXPECT_EQ(avg.rows[0][0].asCurrency(), Currency::fromRaw(333));
}

TEST_P(ConnectionTest, ExecuteCountsChangedRows) {
  db().execute("CREATE TABLE T (A INTEGER, B VARCHAR(10))");
  for (int i = 0; i < 5; ++i) db().execute("INSERT INTO T VALUES (?, ?)", {i, "x"});
  // Rows 2, 3 and 4 match A >= 2, so 3 rows change.
  EXPECT_EQ(db().execute("UPDATE T SET B = ? WHERE A >= ?", {"y", 2}), 3);
  EXPECT_EQ(db().execute("DELETE FROM T WHERE A = ?", {99}), 0);
  EXPECT_EQ(db().execute("CREATE TABLE U (A INTEGER)"), 0);
  // Statements that change no rows give 0, whether DDL or SELECT, and so does a blank statement.
  EXPECT_EQ(db().execute("SELECT * FROM T"), 0);
  EXPECT_EQ(db().execute("  "), 0);
  // A statement holding only a comment yields a result with no columns rather than an error.
  EXPECT_TRUE(db().query("-- nothing\n").columns.empty());
}

TEST_P(ConnectionTest, FailuresThrowTheEnginesMessageAndKeepIt) {
  try {
    db().query("SELEC 1");
    FAIL() << "no error";
  } catch (const data::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
    // The thrown message is also kept as lastError.
    EXPECT_EQ(db().lastError(), e.what());
  }
  db().query("SELECT 1");
  EXPECT_NE(db().lastError(), "");  // a success does not clear it

  EXPECT_THROW(db().query("SELECT * FROM Missing"), data::DbError);
  try {
    db().query("SELECT ? + ?", {1});
    FAIL() << "no error";
  } catch (const data::DbError& e) {
    // A parameter count mismatch fails with both counts in the message.
    EXPECT_STREQ(e.what(), "The statement has 2 parameter(s) but 1 value(s) were given.");
  }
  // One statement at a time: a second one is refused, never silently dropped.
  db().execute("CREATE TABLE T (A INTEGER)");
  EXPECT_THROW(db().execute("INSERT INTO T VALUES (1); INSERT INTO T VALUES (2)"), data::DbError);
  // The count of 0 shows that the first INSERT did not run either.
  EXPECT_EQ(db().query("SELECT Count(*) FROM T").rows[0][0].asInteger(), 0);
  // A value of the wrong type for its column.
  if (isPostgres()) {
    // Only PostgreSQL refuses text in an integer column, because SQLite stores a value of any
    // type.
    EXPECT_THROW(db().execute("INSERT INTO T VALUES (?)", {"abc"}), data::DbError);
  }
}

TEST_P(ConnectionTest, TransactionsNestAndRollBack) {
  db().execute("CREATE TABLE T (A INTEGER PRIMARY KEY)");
  auto count = [&] { return db().query("SELECT Count(*) FROM T").rows[0][0].asInteger(); };

  db().begin();
  db().execute("INSERT INTO T VALUES (1)");
  db().begin();
  db().execute("INSERT INTO T VALUES (2)");
  // The inner begin opened a savepoint, so this rollback removes row 2 and keeps the outer
  // transaction, with row 1, open.
  db().rollback();  // the savepoint only
  EXPECT_TRUE(db().inTransaction());
  db().begin();
  db().execute("INSERT INTO T VALUES (3)");
  db().commit();
  db().commit();
  EXPECT_FALSE(db().inTransaction());
  // Rows 1 and 3 remain.
  EXPECT_EQ(count(), 2);

  // A failure inside a guarded transaction undoes all of it, on both engines alike.
  try {
    data::Transaction tx(db());
    db().execute("INSERT INTO T VALUES (4)");
    // The duplicate throws before commit, and the Transaction guard, left without a commit, rolls
    // everything back, so row 4 is gone too.
    db().execute("INSERT INTO T VALUES (1)");  // duplicate key
    tx.commit();
    FAIL() << "no error";
  } catch (const data::DbError&) {
  }
  EXPECT_FALSE(db().inTransaction());
  EXPECT_EQ(count(), 2);

  // A failed statement whose error was caught: SQLite undoes that statement only, PostgreSQL
  // the whole transaction, and then its commit says so rather than pass for a commit.
  db().begin();
  db().execute("INSERT INTO T VALUES (6)");
  EXPECT_THROW(db().execute("INSERT INTO T VALUES (1)"), data::DbError);
  if (isSqlite()) {
    db().commit();
    // SQLite kept row 6, so the count is 3. Deleting row 6 brings both engines back to rows 1 and
    // 3 for the checks below.
    EXPECT_EQ(count(), 3);
    db().execute("DELETE FROM T WHERE A = 6");
  } else {
    // PostgreSQL has given up the transaction, so commit throws, the transaction ends and nothing
    // of it stays.
    EXPECT_THROW(db().commit(), data::DbError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(count(), 2);
  }

  // What one connection has not committed, another does not see.
  auto other = connect();
  db().begin();
  db().execute("INSERT INTO T VALUES (5)");
  // The second connection still sees 2 rows before the commit and 3 after it.
  EXPECT_EQ(other->query("SELECT Count(*) FROM T").rows[0][0].asInteger(), 2);
  db().commit();
  EXPECT_EQ(other->query("SELECT Count(*) FROM T").rows[0][0].asInteger(), 3);
  // A commit with no open transaction throws.
  EXPECT_THROW(db().commit(), data::DbError);
}

TEST_P(ConnectionTest, CatalogueFindsTablesColumnsAndKeys) {
  makeKinds();
  db().execute("CREATE TABLE Agr_svc (Agr_id INTEGER NOT NULL, Svc_id INTEGER NOT NULL, "
               "Name_a VARCHAR(50), PRIMARY KEY (Svc_id, Agr_id))");
  db().execute(isSqlite() ? "CREATE TABLE Auto (Id INTEGER PRIMARY KEY AUTOINCREMENT, N TEXT)"
                          : "CREATE TABLE Auto (Id SERIAL PRIMARY KEY, N TEXT)");

  auto tables = db().tables();
  ASSERT_EQ(tables.size(), 3u);
  for (auto& t : tables) {
    // Names are lowered before comparing because the engines may report them in different case,
    // and they come back in alphabetical order.
    for (auto& c : t) c = static_cast<char>(std::tolower(c));
  }
  EXPECT_EQ(tables, (std::vector<std::string>{"agr_svc", "auto", "kinds"}));

  // Table names are matched whatever their case.
  auto cols = db().columns("AGR_SVC");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_TRUE(cols[0].notNull);
  // A column that is part of a composite key is marked primaryKey.
  EXPECT_TRUE(cols[0].primaryKey);
  EXPECT_FALSE(cols[2].primaryKey);
  EXPECT_EQ(cols[2].category, TypeCategory::Text);
  EXPECT_EQ(cols[2].size, 50);
  EXPECT_EQ(cols[0].category, TypeCategory::Number);

  auto key = db().primaryKey("agr_svc");
  ASSERT_EQ(key.size(), 2u);
  // The key lists its columns in the order of the PRIMARY KEY clause, Svc_id first, not in table
  // order, and the case of the name differs between engines.
  EXPECT_TRUE(key[0] == "Svc_id" || key[0] == "svc_id") << key[0];

  auto kinds = db().columns("kinds");
  ASSERT_EQ(kinds.size(), 9u);
  EXPECT_EQ(kinds[3].type, ValueType::Currency);
  EXPECT_EQ(kinds[3].category, TypeCategory::Number);
  EXPECT_EQ(kinds[4].category, TypeCategory::Number);
  EXPECT_EQ(kinds[7].category, TypeCategory::Other);
  EXPECT_EQ(kinds[8].category, TypeCategory::Other);
  // The default is reported as its SQL text.
  EXPECT_EQ(kinds[2].defaultValue, "0");

  auto autoCols = db().columns("Auto");
  EXPECT_TRUE(autoCols[0].autoIncrement);
  // The auto-increment column is reported under Other.
  EXPECT_EQ(autoCols[0].category, TypeCategory::Other);
  EXPECT_FALSE(autoCols[1].autoIncrement);

  // An unknown table gives empty lists, not an error.
  EXPECT_TRUE(db().columns("Nothing").empty());
  EXPECT_TRUE(db().primaryKey("Nothing").empty());
}

// The database functions the reports call run as "dbo.Name(...)" on both engines: a function of
// the dbo schema on PostgreSQL, a registered function on SQLite.
TEST_P(ConnectionTest, DboFunctionsRunOnBothEngines) {
  if (isSqlite()) {
    // Registers a function with one argument whose callback maps the argument values to a result.
    // An exception thrown in the callback becomes the statement's error, as checked below.
    data::registerSqliteFunction("Twice", 1, [](std::span<const Value> args) -> Value {
      if (args[0].isNull()) return Value::null();
      if (args[0].asInteger() < 0) throw std::runtime_error("Twice: no negatives");
      return Value(args[0].asInteger() * 2);
    });
  } else {
    db().execute("CREATE SCHEMA dbo");
    db().execute("CREATE FUNCTION dbo.Twice(n bigint) RETURNS bigint AS $$ "
                 "BEGIN IF n < 0 THEN RAISE EXCEPTION 'Twice: no negatives'; END IF; "
                 "RETURN n * 2; END; $$ LANGUAGE plpgsql");
  }
  auto conn = connect();  // SQLite functions come with connections opened after registering
  // Both the dbo prefix and the function name match whatever their case, and the parameter reaches
  // the function.
  EXPECT_EQ(conn->query("SELECT dbo.Twice(21) AS R, DBO.twice(?) AS S", {5}).rows[0][0], Value(42));
  // A null argument returns null.
  EXPECT_EQ(conn->query("SELECT dbo.Twice(NULL)").rows[0][0], Value::null());
  try {
    conn->query("SELECT dbo.Twice(-1)");
    FAIL() << "no error";
  } catch (const data::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("Twice: no negatives"), std::string::npos) << e.what();
  }
}

TEST_P(ConnectionTest, OpeningWhatIsNotThereFailsClearly) {
  data::ConnectionParams p = params();
  // The added suffix points at a database that does not exist.
  p.database += "_missing";
  try {
    data::connect(p);
    FAIL() << "no error";
  } catch (const data::DbError& e) {
    std::string text = e.what();
    // SQLite's message must match exactly and name the file, while PostgreSQL's need only contain
    // "does not exist".
    if (isSqlite())
      EXPECT_EQ(text, "The database file \"" + p.database + "\" does not exist.");
    else
      EXPECT_NE(text.find("does not exist"), std::string::npos) << text;
  }
  if (isSqlite()) {
    // A file that is no database.
    std::string junk = params().database + ".junk";
    FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("this is not a database, just some text long enough to be read", f);
    std::fclose(f);
    p.database = junk;
    // A file holding plain text is refused when connecting, not on the first query.
    EXPECT_THROW(data::connect(p), data::DbError);
    std::filesystem::remove(junk);
  } else {
    p = params();
    p.port = "1";  // nobody listens there
    EXPECT_THROW(data::connect(p), data::DbError);
  }
}

MORVANELL_ON_BOTH_ENGINES(ConnectionTest);

}  // namespace
