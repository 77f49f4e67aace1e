/*
 * Turns connection strings into ConnectionParams and back, and opens a connection for the named
 * engine. It also keeps the transaction depth that makes begin, commit and rollback nest through
 * savepoints. splitPairs cuts the string into lowercased keys and unquoted values; parse maps them
 * onto fields and engine rules, and toString writes them so that parse reads them back.
 * Transaction ties one begin to a scope and rolls it back unless commit ran.
 */
#include "platform/data/Connection.h"

#include <cctype>

#include "platform/data/Dialect.h"
#include "platform/data/Drivers.h"
#include "platform/data/Error.h"

namespace data {

namespace {

// Each char is cast to unsigned char first, because std::tolower must not be given a negative
// value.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}


bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && detail::equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// The pairs of a connection string, keys in lower case with inner blanks kept ("user id").
std::vector<std::pair<std::string, std::string>> splitPairs(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    // A piece with no '=' before the next ';' must be blank. This lets ";;" and a trailing ';'
    // pass: in "a=1;;b=2" the empty piece between the two semicolons is skipped.
    size_t eq = text.find_first_of("=;", i);
    if (eq == std::string_view::npos || text[eq] == ';') {
      std::string_view piece = trim(text.substr(i, eq == std::string_view::npos ? n - i : eq - i));
      if (!piece.empty())
        throw DbError("The connection string is malformed: \"" + std::string(piece) +
                      "\" is not of the form Key=Value.");
      i = eq == std::string_view::npos ? n : eq + 1;
      continue;
    }
    std::string key = lower(trim(text.substr(i, eq - i)));
    if (key.empty()) throw DbError("The connection string is malformed: a value has no key.");
    size_t j = eq + 1;
    while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
    std::string value;
    // Either quote character may open a value, and only that same character closes it. A doubled
    // quote stands for one, so Pwd='a''b' gives a'b.
    if (j < n && (text[j] == '"' || text[j] == '\'')) {
      const char q = text[j++];
      bool closed = false;
      while (j < n) {
        if (text[j] == q) {
          if (j + 1 < n && text[j + 1] == q) {
            value += q;
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        value += text[j++];
      }
      if (!closed)
        throw DbError("The connection string is malformed: the value of \"" + key +
                      "\" has no closing quote.");
      // After the closing quote only blanks may come before the next ';'.
      while (j < n && text[j] != ';') {
        if (!std::isspace(static_cast<unsigned char>(text[j])))
          throw DbError("The connection string is malformed after the quoted value of \"" + key +
                        "\".");
        ++j;
      }
    } else {
      // An unquoted value runs to the next ';' and is trimmed, so it can never hold a ';'.
      size_t e = text.find(';', j);
      if (e == std::string_view::npos) e = n;
      value = std::string(trim(text.substr(j, e - j)));
      j = e;
    }
    pairs.emplace_back(std::move(key), std::move(value));
    i = j < n ? j + 1 : n;
  }
  return pairs;
}

// A value for a connection string: quoted when it holds what would cut it.
std::string quoteValue(std::string_view v) {
  // A single quote is not doubled here, because the value is wrapped in double quotes. a;b becomes
  // "a;b", and "x" becomes """x""".
  bool plain = v.find_first_of(";\"'") == std::string_view::npos && trim(v) == v;
  if (plain) return std::string(v);
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool readBool(std::string_view key, std::string_view v) {
  if (detail::equalsNoCase(v, "true") || detail::equalsNoCase(v, "yes") || v == "1") return true;
  // An empty value counts as False, so "Create=" leaves creation off.
  if (detail::equalsNoCase(v, "false") || detail::equalsNoCase(v, "no") || v == "0" || v.empty())
    return false;
  throw DbError("The connection string is malformed: \"" + std::string(key) + "=" +
                std::string(v) + "\" is neither True nor False.");
}

Engine engineFromProvider(std::string_view v) {
  // The provider names are matched by prefix, so versioned names such as Microsoft.ACE.OLEDB.12.0
  // are accepted as well.
  if (detail::equalsNoCase(v, "sqlite") || startsWithNoCase(v, "microsoft.jet.oledb") ||
      startsWithNoCase(v, "microsoft.ace.oledb"))
    return Engine::Sqlite;
  if (detail::equalsNoCase(v, "postgresql") || detail::equalsNoCase(v, "postgres") ||
      startsWithNoCase(v, "sqloledb") || startsWithNoCase(v, "sqlncli") ||
      startsWithNoCase(v, "msoledbsql"))
    return Engine::Postgres;
  throw DbError("The connection string names an unknown engine \"" + std::string(v) +
                "\" (use SQLite or PostgreSQL).");
}

}  // namespace

std::string quoteConnectionValue(std::string_view value) { return quoteValue(value); }

const char* engineName(Engine engine) {
  return engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

int ResultSet::indexOf(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (detail::equalsNoCase(columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

const Value& ResultSet::value(size_t row, std::string_view column) const {
  int c = indexOf(column);
  if (c < 0) throw Error("The result has no column \"" + std::string(column) + "\".");
  // at() also checks the row number, so a row past the end throws std::out_of_range instead of
  // reading outside the rows.
  return rows.at(row).at(static_cast<size_t>(c));
}

ConnectionParams ConnectionParams::parse(std::string_view connectionString) {
  if (trim(connectionString).empty()) throw DbError("The connection string is empty.");
  ConnectionParams p;
  bool haveEngine = false;
  std::string dataSource;
  // When a key is repeated, the later value overwrites the earlier one. A repeated unknown key,
  // however, is added to options twice.
  for (auto& [key, value] : splitPairs(connectionString)) {
    if (key == "engine" || key == "provider") {
      p.engine = engineFromProvider(value);
      haveEngine = true;
    } else if (key == "data source") {
      dataSource = value;
    } else if (key == "database" || key == "initial catalog" || key == "file" || key == "dbname") {
      p.database = value;
    } else if (key == "host" || key == "server") {
      p.host = value;
    } else if (key == "port") {
      p.port = value;
    } else if (key == "user id" || key == "user" || key == "uid" || key == "username") {
      p.user = value;
    } else if (key == "password" || key == "pwd") {
      p.password = value;
    } else if (key == "create") {
      p.create = readBool(key, value);
    } else if (key == "persist security info" || key == "integrated security" ||
               key == "extended properties" || key == "mode" || startsWithNoCase(key, "jet oledb:")) {
      // Settings of other providers, meaningless here.
    } else if (key == "connect timeout") {
      p.options.emplace_back("connect_timeout", value);
    } else if (key == "application name") {
      p.options.emplace_back("application_name", value);
    } else {
      // An unknown key goes on as a PostgreSQL keyword, already in lower case. A SQLite connection
      // ignores it, and toString drops it for SQLite.
      p.options.emplace_back(key, value);
    }
  }
  if (!haveEngine)
    throw DbError("The connection string names no engine (Engine=SQLite or Engine=PostgreSQL).");
  if (p.engine == Engine::Sqlite) {
    // Data Source names the file only when no Database, Initial Catalog, File or DbName key came
    // before it.
    if (p.database.empty()) p.database = dataSource;
    if (p.database.empty()) throw DbError("The connection string names no database file.");
  } else {
    if (!dataSource.empty() && p.host.empty()) {
      // The last ',' or ':' splits the server from the port: "db.local,5433" gives host db.local
      // and port 5433 unless a Port key was given. An explicit Host key means Data Source is not
      // used at all.
      size_t sep = dataSource.find_last_of(",:");
      if (sep != std::string::npos) {
        p.host = std::string(trim(std::string_view(dataSource).substr(0, sep)));
        if (p.port.empty()) p.port = std::string(trim(std::string_view(dataSource).substr(sep + 1)));
      } else {
        p.host = dataSource;
      }
    }
    if (p.database.empty()) throw DbError("The connection string names no database.");
  }
  return p;
}

std::string ConnectionParams::toString() const {
  std::string s = std::string("Engine=") + engineName(engine) + ";Database=" + quoteValue(database);
  // For SQLite only the engine, the file and Create are written; host, user, password and options
  // are left out.
  if (engine == Engine::Sqlite) {
    if (create) s += ";Create=True";
    return s;
  }
  auto add = [&](const char* key, const std::string& v) {
    if (!v.empty()) s += std::string(";") + key + "=" + quoteValue(v);
  };
  add("Host", host);
  add("Port", port);
  add("User ID", user);
  add("Password", password);
  for (auto& [k, v] : options) add(k.c_str(), v);
  return s;
}

const Dialect& Connection::dialect() const { return Dialect::of(engine_); }

void Connection::fail(std::string message) {
  lastError_ = std::move(message);
  throw DbError(lastError_);
}

void Connection::checkParamCount(int markers, size_t values) {
  if (static_cast<size_t>(markers) != values)
    fail("The statement has " + std::to_string(markers) + " parameter(s) but " +
         std::to_string(values) + " value(s) were given.");
}

void Connection::begin() {
  // BEGIN IMMEDIATE makes SQLite take its write lock at the start instead of at the first write.
  // depth_ grows only after the statement succeeded, so a failed begin leaves the depth as it was.
  if (depth_ == 0)
    execute(engine_ == Engine::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
  else
    execute("SAVEPOINT sp_" + std::to_string(depth_));
  ++depth_;
}

void Connection::commit() {
  if (depth_ == 0) fail("There is no transaction to commit.");
  if (depth_ > 1) {
    execute("RELEASE SAVEPOINT sp_" + std::to_string(depth_ - 1));
    --depth_;
    return;
  }
  try {
    commitWork();
  } catch (const DbError&) {
    // The transaction is over either way: make sure nothing of it stays pending.
    depth_ = 0;
    // depth_ is reset before the ROLLBACK, so the counter says "no transaction" even if the
    // ROLLBACK fails. That error is swallowed, and the commit's own error is the one rethrown.
    try {
      execute("ROLLBACK");
    } catch (const DbError&) {
    }
    throw;
  }
  depth_ = 0;
}

void Connection::rollback() {
  if (depth_ == 0) fail("There is no transaction to roll back.");
  if (depth_ > 1) {
    --depth_;
    std::string sp = "sp_" + std::to_string(depth_);
    // ROLLBACK TO leaves the savepoint on the stack, so it is released afterwards to end this
    // nesting level.
    execute("ROLLBACK TO SAVEPOINT " + sp);
    execute("RELEASE SAVEPOINT " + sp);
    return;
  }
  depth_ = 0;
  execute("ROLLBACK");
}

std::unique_ptr<Connection> connect(const ConnectionParams& params) {
  return params.engine == Engine::Sqlite ? detail::openSqlite(params)
                                         : detail::openPostgres(params);
}

std::unique_ptr<Connection> connect(std::string_view connectionString) {
  return connect(ConnectionParams::parse(connectionString));
}

Transaction::~Transaction() {
  // Nothing happens after commit(), or when an outer rollback or a failed commit has already ended
  // the transaction. A nested Transaction undoes only its own savepoint.
  if (!open_ || !conn_.inTransaction()) return;
  try {
    conn_.rollback();
  } catch (const Error&) {
    // The connection may be gone; the engine drops the transaction with it.
  }
}

void Transaction::commit() {
  // open_ is cleared only after the commit succeeded; when the commit throws, the destructor still
  // runs its checks.
  conn_.commit();
  open_ = false;
}

namespace detail {

TypeCategory categoryOf(ValueType type) {
  switch (type) {
    case ValueType::Text: return TypeCategory::Text;
    case ValueType::Integer:
    case ValueType::Float:
    case ValueType::Currency: return TypeCategory::Number;
    default: return TypeCategory::Other;
  }
}

int declaredLength(std::string_view typeName) {
  size_t open = typeName.find('(');
  if (open == std::string_view::npos) return 0;
  int n = 0;
  // Only the digits right after '(' count: "numeric(19,4)" gives 19, while "varchar" and "varchar(
  // 50)" give 0.
  for (size_t i = open + 1; i < typeName.size() && std::isdigit(static_cast<unsigned char>(typeName[i])); ++i)
    n = n * 10 + (typeName[i] - '0');
  return n;
}

}  // namespace detail

}  // namespace data
