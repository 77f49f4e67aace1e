// The SQLite connection (libsqlite3).
//
// SQLite keeps a type per value, not per column; a column's declared type decides how its values
// are read: money columns (NUMERIC, DECIMAL, MONEY) come back as Currency rounded to four
// decimals, DATE/TIME columns as date-times, BOOL columns as booleans. Expressions have no
// declared type and give what SQLite holds.

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/data/Drivers.h"
#include "platform/data/Error.h"
#include "platform/data/SqlText.h"
#include "platform/data/SqliteFunctions.h"

namespace data {

namespace {

// A registered function, kept until connections are opened. Name and arity identify it, and the
// function object is shared so that a connection keeps the one it was given even after the entry
// is replaced.
struct FunctionEntry {
  std::string name;
  int argc;
  std::shared_ptr<const SqlFunction> fn;
};

// Function-local statics, built on first use, so registration from start-up code finds them ready.
// The mutex guards the list against registrations and connection openings on other threads.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::vector<FunctionEntry>& registry() {
  static std::vector<FunctionEntry> r;
  return r;
}


}  // namespace

// Name (letter case ignored) and argument count together identify an entry, so "f" with 1 and with
// 2 arguments are two entries, as SQLite keeps them. Registering again with both equal replaces
// the function only for connections opened afterwards.
void registerSqliteFunction(const std::string& name, int argc, SqlFunction fn) {
  std::lock_guard lock(registryMutex());
  auto& r = registry();
  auto shared = std::make_shared<const SqlFunction>(std::move(fn));
  for (auto& e : r) {
    if (e.argc == argc && detail::equalsNoCase(e.name, name)) {
      e.fn = std::move(shared);
      return;
    }
  }
  r.push_back({name, argc, std::move(shared)});
}

namespace detail {

namespace {

// How the values of a column are read, from its declared type.
enum class Decl : unsigned char { None, Integer, Float, Currency, Text, Boolean, DateTime, Bytes, Numeric };

// Checks run in order on the upper-cased type and the first match wins: "BOOLEAN" gives Boolean
// before the INT test, "BIGINT" Integer, "VARCHAR(20)" Text, "DOUBLE PRECISION" Float, "DATETIME"
// DateTime and "DECIMAL(10,2)" Currency. Any other declared type, such as "NUMBER", gives Numeric;
// a missing or empty type gives None.
Decl classify(const char* declType) {
  if (!declType || !*declType) return Decl::None;
  std::string t(declType);
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
  // SQLite's own affinity rules first (INT, CHAR/CLOB/TEXT, BLOB, REAL/FLOA/DOUB), refined.
  if (has("BOOL")) return Decl::Boolean;
  if (has("INT")) return Decl::Integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return Decl::Text;
  if (has("BLOB")) return Decl::Bytes;
  if (has("REAL") || has("FLOA") || has("DOUB")) return Decl::Float;
  if (has("DATE") || has("TIME")) return Decl::DateTime;
  if (has("NUMERIC") || has("DECIMAL") || has("MONEY")) return Decl::Currency;
  return Decl::Numeric;
}

// None and Numeric have no fixed value type here. Null tells query() to take the type from the
// data, while columns() uses Float instead.
ValueType typeOf(Decl d) {
  switch (d) {
    case Decl::Integer: return ValueType::Integer;
    case Decl::Float: return ValueType::Float;
    case Decl::Currency: return ValueType::Currency;
    case Decl::Text: return ValueType::Text;
    case Decl::Boolean: return ValueType::Boolean;
    case Decl::DateTime: return ValueType::DateTime;
    case Decl::Bytes: return ValueType::Bytes;
    case Decl::None:
    case Decl::Numeric: break;
  }
  return ValueType::Null;
}

Value bytesOf(const void* p, int n) {
  auto b = static_cast<const unsigned char*>(p);
  return Value(Bytes(b, b + n));
}

// A money amount SQLite holds as a double, rounded to four decimals half to even, as
// Currency::fromDouble rounds it. Most amounts are far from a tie at the fifth decimal: those are
// rounded directly (exact below 10^8, where the double's error is far below the margin); the rest
// take the decimal way.
Value moneyOf(double x) {
  // Example: 12.34567 scales to 123456.7, whose nearest whole is 123457; the distance 0.3 is 0.2
  // away from a tie, so raw 123457 (12.3457) is taken directly. 0.00005 scales to exactly 0.5, a
  // tie, and goes through Currency::fromDouble. The 1e12 bound limits the direct way to amounts
  // below 10^8.
  const double scaled = x * 10000.0;
  if (std::fabs(scaled) < 1e12) {
    const double whole = std::nearbyint(scaled);
    if (std::fabs(std::fabs(scaled - whole) - 0.5) > 1e-3)
      return Value(Currency::fromRaw(static_cast<int64_t>(whole)));
  }
  return Value(Currency::fromDouble(x));
}

// A value as the declared type of its column reads it (Decl::None: as SQLite holds it).
Value readValue(sqlite3_value* v, Decl d) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return Value::null();
    case SQLITE_INTEGER: {
      int64_t n = sqlite3_value_int64(v);
      // An integer in a money column is a whole amount, so 12 becomes raw 120000. The bound keeps
      // n * 10000 inside 64 bits; larger integers come back as plain integers.
      if (d == Decl::Currency && n < INT64_MAX / 10000 && n > -INT64_MAX / 10000)
        return Value(Currency::fromRaw(n * 10000));
      if (d == Decl::Boolean) return Value(n != 0);
      if (d == Decl::DateTime) return Value::fromDateTime(static_cast<double>(n));
      return Value(n);
    }
    case SQLITE_FLOAT: {
      double x = sqlite3_value_double(v);
      // 9.2e14 * 10000 is just below the 64-bit limit, so larger doubles in a money column stay
      // floats.
      if (d == Decl::Currency && std::fabs(x) < 9.2e14) return moneyOf(x);
      if (d == Decl::DateTime) return Value::fromDateTime(x);
      return Value(x);
    }
    case SQLITE_TEXT: {
      std::string_view s(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                         static_cast<size_t>(sqlite3_value_bytes(v)));
      // Text that does not parse as a date-time or an amount comes back as text, unchanged.
      if (d == Decl::DateTime) {
        if (auto dt = parseIsoText(s)) return Value::fromDateTime(*dt);
      } else if (d == Decl::Currency) {
        if (auto c = Currency::parse(s)) return Value(*c);
      }
      return Value(std::string(s));
    }
    // Only SQLITE_BLOB remains here.
    default:
      return bytesOf(sqlite3_value_blob(v), sqlite3_value_bytes(v));
  }
}

// A column of the current row; its value object is read directly, one look-up for all calls.
Value readColumn(sqlite3_stmt* st, int i, Decl d) { return readValue(sqlite3_column_value(st, i), d); }

// Binds parameter idx (1-based) and returns SQLite's result code. Text and bytes are bound
// SQLITE_STATIC, without a copy, so the Value must stay alive until the statement is reset;
// execute() and query() reset and clear the bindings before they return. The date-time text is a
// local string, so it is copied.
int bindValue(sqlite3_stmt* st, int idx, const Value& v) {
  switch (v.type()) {
    case ValueType::Empty:
    case ValueType::Null: return sqlite3_bind_null(st, idx);
    case ValueType::Boolean: return sqlite3_bind_int64(st, idx, v.boolean() ? 1 : 0);
    case ValueType::Integer: return sqlite3_bind_int64(st, idx, v.integer());
    case ValueType::Float: return sqlite3_bind_double(st, idx, v.floating());
    case ValueType::Currency: {
      int64_t raw = v.currency().raw();
      // Whole amounts stay integers, exactly; the rest is held as SQLite holds numbers.
      if (raw % 10000 == 0) return sqlite3_bind_int64(st, idx, raw / 10000);
      return sqlite3_bind_double(st, idx, v.currency().toDouble());
    }
    case ValueType::Text:
      return sqlite3_bind_text64(st, idx, v.text().data(), v.text().size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
    case ValueType::DateTime: {
      std::string s = toIsoText(v.dateTime());
      return sqlite3_bind_text64(st, idx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case ValueType::Bytes:
      return sqlite3_bind_blob64(st, idx, v.bytes().data(), v.bytes().size(), SQLITE_STATIC);
  }
  return SQLITE_MISUSE;
}

// Text and blobs are copied (SQLITE_TRANSIENT) because v is a temporary of callFunction that dies
// before SQLite uses the result. Currency follows the same integer-or-double rule as bindValue.
void setResult(sqlite3_context* ctx, const Value& v) {
  switch (v.type()) {
    case ValueType::Empty:
    case ValueType::Null: sqlite3_result_null(ctx); break;
    case ValueType::Boolean: sqlite3_result_int64(ctx, v.boolean() ? 1 : 0); break;
    case ValueType::Integer: sqlite3_result_int64(ctx, v.integer()); break;
    case ValueType::Float: sqlite3_result_double(ctx, v.floating()); break;
    case ValueType::Currency:
      if (v.currency().raw() % 10000 == 0)
        sqlite3_result_int64(ctx, v.currency().raw() / 10000);
      else
        sqlite3_result_double(ctx, v.currency().toDouble());
      break;
    case ValueType::Text:
      sqlite3_result_text64(ctx, v.text().data(), v.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case ValueType::DateTime: {
      std::string s = toIsoText(v.dateTime());
      sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case ValueType::Bytes:
      sqlite3_result_blob64(ctx, v.bytes().data(), v.bytes().size(), SQLITE_TRANSIENT);
      break;
  }
}

// The user data is the SqlFunction pointer given at registration, which the connection's
// functions_ keeps alive. Arguments are read with no declared type, as SQLite holds them.
// Exceptions are caught here so they never pass through SQLite's C frames; their text becomes the
// SQL error, where -1 means up to the terminating nul.
void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* fn = static_cast<const SqlFunction*>(sqlite3_user_data(ctx));
  try {
    std::vector<Value> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(readValue(argv[i], Decl::None));
    setResult(ctx, (*fn)(args));
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(ctx, "unknown error in an SQL function", -1);
  }
}

// True when what follows a statement is only blanks, ';' and comments.
bool tailIsBlank(const char* tail) {
  std::string_view s(tail);
  size_t i = 0;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ';') {
      ++i;
    } else if (s.compare(i, 2, "--") == 0) {
      size_t e = s.find('\n', i);
      i = e == std::string_view::npos ? s.size() : e + 1;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? s.size() : e + 2;
    } else {
      return false;
    }
  }
  return true;
}

// Together with is_transparent and std::equal_to<>, this lets cache_.find take a string_view
// without building a std::string.
struct TransparentHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class SqliteConnection final : public Connection {
 public:
  using Connection::execute;
  using Connection::query;

  // The steps run in order: check the path, open the file, set the error codes and busy wait,
  // prove the file is a database, switch to WAL, and then install the registered functions. A
  // failure before the last step closes the handle and fails with the path in the message. With
  // NOMUTEX, SQLite does not lock the connection, so one thread at a time may use it.
  explicit SqliteConnection(const ConnectionParams& p) : Connection(Engine::Sqlite) {
    const std::string& path = p.database;
    if (path.empty()) fail("No database file was given.");
    const bool memory = path == ":memory:";
    std::error_code ec;
    if (!memory && !p.create && !std::filesystem::exists(path, ec))
      fail("The database file \"" + path + "\" does not exist.");
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (p.create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      // sqlite3_open_v2 can leave a handle holding the message even when it fails, and that handle
      // must be closed too; closeDb does this.
      std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      closeDb();
      fail("Cannot open the database file \"" + path + "\": " + msg + ".");
    }
    sqlite3_extended_result_codes(db_, 1);
    // Sessions each have their own connection to the same file: wait for each other's writes.
    sqlite3_busy_timeout(db_, 10000);
    try {
      // Reading the schema tells at once whether the file is a database.
      query("SELECT count(*) FROM sqlite_master");
      // Readers do not block the writer, nor the writer the readers.
      if (!memory) query("PRAGMA journal_mode=WAL");
    } catch (const DbError& e) {
      closeDb();
      fail("Cannot open the database file \"" + path + "\": " + e.what());
    }
    // Only the functions registered by now are installed. functions_ holds a reference to each, so
    // the pointer handed to SQLite stays valid for the connection's life.
    std::lock_guard lock(registryMutex());
    for (const auto& f : registry()) {
      functions_.push_back(f.fn);
      sqlite3_create_function_v2(db_, f.name.c_str(), f.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 const_cast<SqlFunction*>(f.fn.get()), callFunction, nullptr,
                                 nullptr, nullptr);
    }
  }

  ~SqliteConnection() override { closeDb(); }

  // Any rows the statement returns are stepped through and dropped. The count is the connection's
  // total-changes counter after the statement minus before it, so a SELECT gives 0. A text with no
  // statement also gives 0 and runs nothing.
  int64_t execute(std::string_view sql, std::span<const Value> params = {}) override {
    sqlite3_stmt* st = prepare(sql, params);
    if (!st) return 0;
    Reset reset{st};
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) stepFailed();
    return sqlite3_total_changes64(db_) - before;
  }

  ResultSet query(std::string_view sql, std::span<const Value> params = {}) override {
    ResultSet rs;
    sqlite3_stmt* st = prepare(sql, params);
    if (!st) return rs;
    Reset reset{st};
    // SQLite knows the declared type only for a column that names a table column directly. For an
    // expression, sqlite3_column_decltype gives null, which classify turns into None.
    const int n = sqlite3_column_count(st);
    std::vector<Decl> decls(static_cast<size_t>(n));
    rs.columns.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Column& c = rs.columns[static_cast<size_t>(i)];
      c.name = sqlite3_column_name(st, i);
      const char* decl = sqlite3_column_decltype(st, i);
      if (decl) c.typeName = decl;
      decls[static_cast<size_t>(i)] = classify(decl);
      c.type = typeOf(decls[static_cast<size_t>(i)]);
      if (c.type == ValueType::Text) c.size = declaredLength(c.typeName);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      Row& row = rs.rows.emplace_back();
      row.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) row.push_back(readColumn(st, i, decls[static_cast<size_t>(i)]));
    }
    if (rc != SQLITE_DONE) stepFailed();
    // Columns without a declared type take the type of their first value.
    for (size_t i = 0; i < rs.columns.size(); ++i) {
      Column& c = rs.columns[i];
      // This also covers Numeric columns. A column with only null values, or a result with no
      // rows, stays Null.
      if (c.type == ValueType::Null) {
        for (const Row& r : rs.rows) {
          if (!r[i].isNull()) {
            c.type = r[i].type();
            break;
          }
        }
      }
      c.category = categoryOf(c.type);
    }
    return rs;
  }

  std::vector<std::string> tables() override {
    std::vector<std::string> out;
    // '_' is a LIKE wildcard, so it is escaped; only names that begin with "sqlite_", SQLite's
    // internal tables, are left out.
    for (auto& r : query("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                       .rows)
      out.push_back(r[0].asString());
    return out;
  }

  std::vector<ColumnInfo> columns(std::string_view table) override {
    const Value name{std::string(table)};
    ResultSet info = query(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {name});
    // COLLATE NOCASE finds the table's definition whatever letter case the caller uses.
    ResultSet def = query(
        "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", {name});
    std::string ddl = def.empty() ? std::string() : def.rows[0][0].asString();
    for (char& c : ddl) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The keyword is searched for anywhere in the upper-cased table definition, so it is only one
    // of the conditions applied below.
    const bool autoIncrement = ddl.find("AUTOINCREMENT") != std::string::npos;
    int keyColumns = 0;
    for (auto& r : info.rows) keyColumns += r[4].asInteger() > 0;

    std::vector<ColumnInfo> out;
    for (auto& r : info.rows) {
      ColumnInfo c;
      c.name = r[0].asString();
      c.typeName = r[1].asString();
      Decl d = classify(c.typeName.c_str());
      // Here a column of any other declared type is reported as Float, while query() takes the
      // type from the data.
      c.type = d == Decl::Numeric ? ValueType::Float : typeOf(d);
      if (c.type == ValueType::Text) c.size = declaredLength(c.typeName);
      c.notNull = r[2].asInteger() != 0;
      c.defaultValue = r[3].asString();
      c.primaryKey = r[4].asInteger() > 0;
      // Only an INTEGER PRIMARY KEY of its own can be AUTOINCREMENT.
      c.autoIncrement = autoIncrement && c.primaryKey && keyColumns == 1 && d == Decl::Integer;
      c.category = c.autoIncrement ? TypeCategory::Other : categoryOf(c.type);
      out.push_back(std::move(c));
    }
    return out;
  }

  std::vector<std::string> primaryKey(std::string_view table) override {
    // ORDER BY pk lists a composite key's columns in key order rather than table order.
    ResultSet info = query("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk",
                           {Value(std::string(table))});
    std::vector<std::string> out;
    for (auto& r : info.rows) out.push_back(r[0].asString());
    return out;
  }

 private:
  // Leaves a statement ready for its next use (and lets go of its read lock) however its use ends.
  struct Reset {
    sqlite3_stmt* st;
    // Runs on every way out of execute() and query(), including stepFailed() throwing. A cached
    // statement is therefore never left mid-step, and no SQLITE_STATIC binding outlives its Value.
    ~Reset() {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  };

  // Cached statements are finalized before sqlite3_close_v2, which would otherwise keep the
  // connection alive until they were. The constructor's failure paths also call this, where db_
  // may be null and the cache empty.
  void closeDb() {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  [[noreturn]] void stepFailed() { fail(sqlite3_errmsg(db_)); }

  // The statement of the text, from the cache or newly prepared, with the values bound; null for a
  // text without a statement.
  sqlite3_stmt* prepare(std::string_view sql, std::span<const Value> params) {
    // The cache key is the caller's text before the "dbo." prefix is removed, so the rewrite and
    // the parse happen once per text.
    sqlite3_stmt* st = nullptr;
    if (auto it = cache_.find(sql); it != cache_.end()) {
      st = it->second;
    } else {
      std::string rewritten;
      std::string_view text = sql;
      if (sql::stripSchemaPrefix(sql, "dbo", rewritten)) text = rewritten;
      const char* tail = nullptr;
      // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused.
      int rc = sqlite3_prepare_v3(db_, text.data(), static_cast<int>(text.size()),
                                  SQLITE_PREPARE_PERSISTENT, &st, &tail);
      if (rc != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        fail(msg);
      }
      // A text of only blanks or comments compiles to no statement. It may take no parameters, and
      // the result is a null statement.
      if (!st) {
        checkParamCount(0, params.size());
        return nullptr;
      }
      // tail points into text, which need not end in a nul, so the rest is copied into a string
      // before tailIsBlank reads it.
      std::string rest(tail, static_cast<size_t>(text.data() + text.size() - tail));
      if (!tailIsBlank(rest.c_str())) {
        sqlite3_finalize(st);
        fail("Only one statement can run at a time; a script is cut into statements first.");
      }
      // Once 64 statements are cached, all of them are finalized and the cache starts over; no
      // single statement is evicted.
      if (cache_.size() >= kCacheSize) {
        for (auto& [k, s] : cache_) sqlite3_finalize(s);
        cache_.clear();
      }
      cache_.emplace(std::string(sql), st);
    }
    // Checks the statement's marker count against the number of values given, before anything is
    // bound.
    checkParamCount(sqlite3_bind_parameter_count(st), params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      if (bindValue(st, static_cast<int>(i) + 1, params[i]) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        sqlite3_clear_bindings(st);
        fail(msg);
      }
    }
    return st;
  }

  static constexpr size_t kCacheSize = 64;
  sqlite3* db_ = nullptr;
  // One prepared statement per SQL text. Each is owned here and finalized by closeDb or when the
  // cache fills.
  std::unordered_map<std::string, sqlite3_stmt*, TransparentHash, std::equal_to<>> cache_;
  std::vector<std::shared_ptr<const SqlFunction>> functions_;
};

}  // namespace

// The constructor opens and checks the file, so a failure ends this call rather than returning a
// connection that cannot be used.
std::unique_ptr<Connection> openSqlite(const ConnectionParams& params) {
  return std::make_unique<SqliteConnection>(params);
}

}  // namespace detail

}  // namespace data
