#pragma once
// A connection to a database: SQLite (a file) or PostgreSQL (a server).
//
// A connection runs statements and queries with bound parameters, keeps transactions, and reads
// the catalogue (tables, their columns and primary keys). Parameters are written '?' in the SQL
// text on both engines; nothing a user typed is ever pasted into SQL.
//
// Every failure throws `DbError` with the engine's message, which also stays in lastError().
//
// Threads: a connection is used by one thread at a time. It takes no lock; code that shares a
// connection between threads must make sure their uses do not overlap. A worker thread opens a
// connection of its own.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/Value.h"

namespace data {

class Dialect;

enum class Engine : unsigned char { Sqlite, Postgres };

// "SQLite" or "PostgreSQL".
const char* engineName(Engine engine);

// How a column's type is seen by code that only tells texts from numbers.
enum class TypeCategory : unsigned char { Text, Number, Other };

// A column of a result set.
struct Column {
  std::string name;
  // The type of the values this column gives (Null when the engine names no type and no row
  // showed one).
  ValueType type = ValueType::Null;
  TypeCategory category = TypeCategory::Other;
  // The declared length of a text column (varchar(50) gives 50); 0 when it has none.
  int size = 0;
  // The engine's name of the type ("integer", "varchar(50)", "numeric(19,4)"), empty when none.
  std::string typeName;
};

// A column of a table, as the catalogue describes it.
struct ColumnInfo : Column {
  bool notNull = false;
  bool primaryKey = false;
  // Numbered by the engine itself (identity, serial, AUTOINCREMENT).
  bool autoIncrement = false;
  // The default as SQL text; empty when the column has none.
  std::string defaultValue;
};

using Row = std::vector<Value>;

// The rows of a query, all fetched, with their columns.
struct ResultSet {
  std::vector<Column> columns;
  std::vector<Row> rows;

  // The index of a column by name, letter case ignored; -1 when there is none.
  int indexOf(std::string_view name) const;
  // The value of a column by name in a row; throws `Error` when there is no such column.
  const Value& value(size_t row, std::string_view column) const;
  bool empty() const { return rows.empty(); }
  size_t size() const { return rows.size(); }
};

// What a connection is opened with. A connection string holds the same as "Key=Value" pairs
// separated by ';' (see parse()).
struct ConnectionParams {
  Engine engine = Engine::Sqlite;
  // SQLite: the database file. PostgreSQL: the database name.
  std::string database;
  // SQLite: create the file when it is not there (otherwise a missing file is an error).
  bool create = false;
  // PostgreSQL only.
  std::string host;
  std::string port;
  std::string user;
  std::string password;
  // Further PostgreSQL connection keywords (sslmode, connect_timeout, ...).
  std::vector<std::pair<std::string, std::string>> options;

  // Reads a connection string: pairs Key=Value separated by ';'. Keys ignore letter case and the
  // blanks around them; a value may be put in double quotes ("" for a quote inside) to hold ';'.
  //   Engine or Provider   SQLite, or PostgreSQL (also Postgres); the providers of the file
  //                        databases (Microsoft.Jet.OLEDB.*, Microsoft.ACE.OLEDB.*) mean SQLite,
  //                        those of the database servers (SQLOLEDB*, SQLNCLI*, MSOLEDBSQL*)
  //                        PostgreSQL
  //   Data Source          SQLite: the file; PostgreSQL: the server, "host", "host,port" or
  //                        "host:port"
  //   Database, Initial Catalog, File    the database (for SQLite also the file)
  //   Host, Server, Port, User ID (User, UID), Password (PWD)
  //   Create               True to create a missing SQLite file
  // Keys of other providers (Persist Security Info, Integrated Security, Jet OLEDB:...) are
  // ignored; any other key is handed to PostgreSQL as a connection keyword. Throws `DbError` with
  // a clear text when the string is empty or malformed or names no engine.
  static ConnectionParams parse(std::string_view connectionString);

  // A PostgreSQL connection from a libpq conninfo ("host=... port=... dbname=..."); throws
  // `DbError` when it does not read.
  static ConnectionParams fromPostgresConninfo(std::string_view conninfo);

  // The connection string of these parameters (parse() reads it back).
  std::string toString() const;
};

// A value as it stands in a connection string: in double quotes (a quote inside doubled) when it
// holds ';', a quote or surrounding blanks, so that it cannot cut the string or add keys.
std::string quoteConnectionValue(std::string_view value);

class Connection {
 public:
  virtual ~Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Engine engine() const { return engine_; }
  const Dialect& dialect() const;

  // Runs one statement; returns the number of rows it changed (0 for other statements). Rows it
  // returns are read and dropped.
  virtual int64_t execute(std::string_view sql, std::span<const Value> params = {}) = 0;
  int64_t execute(std::string_view sql, std::initializer_list<Value> params) {
    return execute(sql, std::span<const Value>(params.begin(), params.size()));
  }

  // Runs one query and fetches all its rows.
  virtual ResultSet query(std::string_view sql, std::span<const Value> params = {}) = 0;
  ResultSet query(std::string_view sql, std::initializer_list<Value> params) {
    return query(sql, std::span<const Value>(params.begin(), params.size()));
  }

  // Transactions nest: an inner begin() sets a savepoint, whose commit() releases it and whose
  // rollback() undoes the work since it, leaving the outer transaction open. See also
  // `Transaction` below.
  void begin();
  void commit();
  void rollback();
  bool inTransaction() const { return depth_ > 0; }
  int transactionDepth() const { return depth_; }

  // The text of the last failure of this connection; a later success does not clear it.
  const std::string& lastError() const { return lastError_; }

  // The user tables and views of the database, and the columns and primary key of one of them.
  // Names are found without regard to letter case. An unknown table has no columns and no key.
  virtual std::vector<std::string> tables() = 0;
  virtual std::vector<ColumnInfo> columns(std::string_view table) = 0;
  virtual std::vector<std::string> primaryKey(std::string_view table) = 0;

 protected:
  explicit Connection(Engine engine) : engine_(engine) {}
  // Ends the outermost transaction; throws when the engine did not commit it.
  virtual void commitWork() { execute("COMMIT"); }
  // Keeps the text as lastError() and throws it as `DbError`.
  [[noreturn]] void fail(std::string message);
  // Throws when the number of values differs from the number of '?' markers.
  void checkParamCount(int markers, size_t values);

 private:
  Engine engine_;
  int depth_ = 0;
  std::string lastError_;
};

// Opens a connection; throws `DbError` with a clear text when it cannot (the file or database is
// not there, the server refuses, the string is broken).
std::unique_ptr<Connection> connect(const ConnectionParams& params);
std::unique_ptr<Connection> connect(std::string_view connectionString);

// A transaction for one scope: begun at construction, rolled back at destruction unless commit()
// ran. Multi-step writes use it so that a failure leaves nothing half done.
class Transaction {
 public:
  explicit Transaction(Connection& conn) : conn_(conn) { conn_.begin(); }
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& conn_;
  bool open_ = true;
};

}  // namespace data
