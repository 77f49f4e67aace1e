// The PostgreSQL connection (libpq).
//
// Statements go through the extended protocol (PQexecParams) with results in text form, which
// is read by each column's type: integers, floats, NUMERIC as exact Currency (rounded to four
// decimals; numbers too large for it as floats), booleans, dates and timestamps as date-times,
// BYTEA as bytes, everything else as text. Parameters are sent as text of no declared type, so
// that the server reads each as the column or expression it meets requires; bytes go as BYTEA.

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "platform/data/Drivers.h"
#include "platform/data/Error.h"
#include "platform/data/SqlText.h"

namespace data {

namespace {

// Type OIDs of the built-in types (pg_type.h).
enum : Oid {
  kBool = 16,
  kBytea = 17,
  kChar = 18,
  kName = 19,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kNumeric = 1700,
};

// Kind picks how readValue turns a field's text form into a Value. It is finer than ValueType
// because dates, times and time-zone stamps all share ValueType::DateTime but are each read
// differently.
enum class Kind : unsigned char { Bool, Int, Float, Numeric, Text, Date, Time, TimestampTz, Bytea };

// size is the declared character length, 0 when there is none. name is the SQL type name reported
// for a column and stays empty for types the switch does not list.
struct TypeInfo {
  Kind kind;
  ValueType type;
  int size = 0;
  std::string name;
};

// Maps a type oid and its type modifier (typmod, negative when the type has none) to how its
// values are read and reported. Any oid not listed reads as unnamed text.
TypeInfo typeInfo(Oid oid, int typmod) {
  switch (oid) {
    case kBool: return {Kind::Bool, ValueType::Boolean, 0, "boolean"};
    case kInt2: return {Kind::Int, ValueType::Integer, 0, "smallint"};
    case kInt4: return {Kind::Int, ValueType::Integer, 0, "integer"};
    case kInt8: return {Kind::Int, ValueType::Integer, 0, "bigint"};
    case kOid: return {Kind::Int, ValueType::Integer, 0, "oid"};
    case kFloat4: return {Kind::Float, ValueType::Float, 0, "real"};
    case kFloat8: return {Kind::Float, ValueType::Float, 0, "double precision"};
    case kNumeric: {
      // Without a modifier NUMERIC has no fixed scale, so it is named plain "numeric" and read as
      // Currency.
      if (typmod < 4) return {Kind::Numeric, ValueType::Currency, 0, "numeric"};
      // The modifier holds the precision in the high 16 bits and the scale in the low 16, offset
      // by 4. numeric(10,2) has typmod (10 << 16 | 2) + 4 = 655366; subtracting 4 gives 655362,
      // which yields precision 10 and scale 2.
      int precision = ((typmod - 4) >> 16) & 0xffff, scale = (typmod - 4) & 0xffff;
      std::string name =
          "numeric(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
      // More decimals than Currency keeps: a float.
      if (scale > 4) return {Kind::Float, ValueType::Float, 0, name};
      return {Kind::Numeric, ValueType::Currency, 0, name};
    }
    case kVarchar:
    case kBpchar: {
      // The modifier of varchar and char is the length plus 4, so varchar(30) has typmod 34 and
      // size 30. A modifier below 4 gives size 0 and the bare type name.
      int size = typmod >= 4 ? typmod - 4 : 0;
      std::string name = oid == kVarchar ? "character varying" : "character";
      if (size) name += "(" + std::to_string(size) + ")";
      return {Kind::Text, ValueType::Text, size, name};
    }
    case kText: return {Kind::Text, ValueType::Text, 0, "text"};
    case kName: return {Kind::Text, ValueType::Text, 0, "name"};
    case kChar: return {Kind::Text, ValueType::Text, 0, "\"char\""};
    case kDate: return {Kind::Date, ValueType::DateTime, 0, "date"};
    case kTime: return {Kind::Time, ValueType::DateTime, 0, "time without time zone"};
    // Plain timestamps share the date reading: the whole text goes to parseIsoText as it stands.
    case kTimestamp: return {Kind::Date, ValueType::DateTime, 0, "timestamp without time zone"};
    case kTimestampTz: return {Kind::TimestampTz, ValueType::DateTime, 0, "timestamp with time zone"};
    case kBytea: return {Kind::Bytea, ValueType::Bytes, 0, "bytea"};
    default: return {Kind::Text, ValueType::Text, 0, ""};
  }
}

// Returns the value of one hex digit in either case, and -1 for any other character, which ends
// readBytea's loop.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A BYTEA in its text form: "\x" and hex digits (the server's default output).
Value readBytea(std::string_view s) {
  // In the hex form, each pair of digits after the prefix is one byte, so "\x4a0f" gives 0x4a,
  // 0x0f. Reading stops at the first pair holding a non-hex character, and a lone trailing digit
  // is ignored.
  if (s.size() >= 2 && s[0] == '\\' && s[1] == 'x') {
    Bytes b;
    b.reserve((s.size() - 2) / 2);
    for (size_t i = 2; i + 1 < s.size(); i += 2) {
      int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) break;
      b.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return Value(std::move(b));
  }
  // Any other text goes to libpq's unescaping, which needs a NUL-terminated copy of the view.
  size_t len = 0;
  unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(std::string(s).c_str()), &len);
  Bytes b(raw, raw + len);
  PQfreemem(raw);
  return Value(std::move(b));
}

// Reads one non-null field by its column's kind. Text columns, and any text that does not parse
// for its kind, fall through to the plain string at the end.
Value readValue(Kind kind, const char* p, int len) {
  std::string_view s(p, static_cast<size_t>(len));
  switch (kind) {
    // Text results write booleans as "t" or "f"; anything other than "t" reads as false.
    case Kind::Bool: return Value(s == "t");
    case Kind::Int: {
      int64_t n = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), n);
      // A number counts only when it uses up the whole field; otherwise the field is kept as text.
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return Value(n);
      break;
    }
    case Kind::Float: {
      double d = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), d);
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return Value(d);
      break;
    }
    case Kind::Numeric: {
      // Currency is tried first. When Currency::parse gives nothing, the field is tried as a
      // double, then kept as text.
      if (auto c = Currency::parse(s)) return Value(*c);
      double d = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), d);
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return Value(d);
      break;
    }
    case Kind::Date:
      if (auto dt = parseIsoText(s)) return Value::fromDateTime(*dt);
      break;
    case Kind::Time:
      // A time of day becomes a date-time on 1899-12-30 by putting that date in front before
      // parsing, so "14:05:00" is read as "1899-12-30 14:05:00".
      if (auto dt = parseIsoText("1899-12-30 " + std::string(s))) return Value::fromDateTime(*dt);
      break;
    case Kind::TimestampTz: {
      // The wall-clock time of the session's time zone; the offset after it is dropped.
      size_t cut = s.find_last_of("+-");
      // Only a sign past index 10 is cut, which leaves the dashes of the date part alone. In
      // "yyyy-mm-dd hh:mm:ss+02" the last sign sits at index 19 and is cut; in a text whose last
      // sign is a date dash (index 7) nothing is cut.
      if (cut != std::string_view::npos && cut > 10) s = s.substr(0, cut);
      if (auto dt = parseIsoText(s)) return Value::fromDateTime(*dt);
      break;
    }
    case Kind::Bytea: return readBytea(s);
    case Kind::Text: break;
  }
  return Value(std::string(s));
}

// Result owns a PGresult, so PQclear runs however the owning scope is left, including by an
// exception.
struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Drops the trailing newline and blanks of a libpq message so it can sit inside a longer message.
// A null pointer gives the empty text.
std::string trimMessage(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// to_chars without a precision writes the shortest text that reads back to the same double.
std::string floatText(double d) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

class PostgresConnection final : public Connection {
 public:
  using Connection::execute;
  using Connection::query;

  // Builds keyword/value lists for PQconnectdbParams. Empty fields are left out, and the caller's
  // options follow them. A 10-second connect timeout is added unless the options name one, and the
  // UTF8 client encoding is always added. The lists point into kv's strings, so kv must outlive
  // the call.
  explicit PostgresConnection(const ConnectionParams& p) : Connection(Engine::Postgres) {
    std::vector<std::pair<std::string, std::string>> kv;
    auto add = [&](const char* k, const std::string& v) {
      if (!v.empty()) kv.emplace_back(k, v);
    };
    add("host", p.host);
    add("port", p.port);
    add("dbname", p.database);
    add("user", p.user);
    add("password", p.password);
    bool timeout = false;
    for (auto& [k, v] : p.options) {
      kv.emplace_back(k, v);
      timeout = timeout || k == "connect_timeout";
    }
    if (!timeout) kv.emplace_back("connect_timeout", "10");
    kv.emplace_back("client_encoding", "UTF8");
    kv.emplace_back("fallback_application_name", "MorvanellWeb");
    std::vector<const char*> keys, values;
    for (auto& [k, v] : kv) {
      keys.push_back(k.c_str());
      values.push_back(v.c_str());
    }
    // Both lists end with a null entry, which is how PQconnectdbParams finds their end.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    // The handle is released here because a constructor that leaves by an exception does not run
    // the destructor.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = conn_ ? trimMessage(PQerrorMessage(conn_)) : "out of memory";
      if (conn_) PQfinish(conn_);
      conn_ = nullptr;
      fail("Cannot connect to the PostgreSQL database \"" + p.database + "\": " + msg);
    }
    // Notices ("table does not exist, skipping") are no errors: keep them off the terminal.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // For the same reason, a failing SET frees the handle before the error is rethrown.
    try {
      // Dates and times in the form they are read back in.
      execute("SET DateStyle TO ISO");
    } catch (const DbError&) {
      PQfinish(conn_);
      conn_ = nullptr;
      throw;
    }
  }

  ~PostgresConnection() override {
    if (conn_) PQfinish(conn_);
  }

  // Returns the affected-row count that PQcmdTuples reports. It gives 0 for a result other than
  // PGRES_COMMAND_OK, or when the command reports no count (empty text).
  int64_t execute(std::string_view sql, std::span<const Value> params = {}) override {
    Result r = run(sql, params);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return 0;
    const char* n = PQcmdTuples(r.get());
    return n && *n ? std::atoll(n) : 0;
  }

  // Column metadata comes from each column's type oid and modifier. Every field is then read by
  // its column's kind, and SQL NULL becomes Value::null(). The NULL test comes first because a
  // null field's text is empty.
  ResultSet query(std::string_view sql, std::span<const Value> params = {}) override {
    Result r = run(sql, params);
    ResultSet rs;
    const int ncols = PQnfields(r.get()), nrows = PQntuples(r.get());
    // The kinds are kept beside the columns so that typeInfo runs once per column, not once per
    // field.
    std::vector<Kind> kinds(static_cast<size_t>(ncols));
    rs.columns.resize(static_cast<size_t>(ncols));
    for (int c = 0; c < ncols; ++c) {
      TypeInfo t = typeInfo(PQftype(r.get(), c), PQfmod(r.get(), c));
      Column& col = rs.columns[static_cast<size_t>(c)];
      col.name = PQfname(r.get(), c);
      col.type = t.type;
      col.category = detail::categoryOf(t.type);
      col.size = t.size;
      col.typeName = std::move(t.name);
      kinds[static_cast<size_t>(c)] = t.kind;
    }
    rs.rows.resize(static_cast<size_t>(nrows));
    for (int i = 0; i < nrows; ++i) {
      Row& row = rs.rows[static_cast<size_t>(i)];
      row.reserve(static_cast<size_t>(ncols));
      for (int c = 0; c < ncols; ++c) {
        if (PQgetisnull(r.get(), i, c))
          row.push_back(Value::null());
        else
          row.push_back(readValue(kinds[static_cast<size_t>(c)], PQgetvalue(r.get(), i, c),
                                  PQgetlength(r.get(), i, c)));
      }
    }
    return rs;
  }

  std::vector<std::string> tables() override {
    std::vector<std::string> out;
    // Lists ordinary, partitioned and foreign tables plus views and materialized views in the
    // schemas of the search path (current_schemas(false) leaves out the implicit ones), sorted by
    // name. A name found in two schemas appears twice.
    for (auto& r : query("SELECT c.relname FROM pg_class c "
                         "JOIN pg_namespace n ON n.oid = c.relnamespace "
                         "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') "
                         "AND n.nspname = ANY (current_schemas(false)) ORDER BY 1")
                       .rows)
      out.push_back(r[0].asString());
    return out;
  }

  std::vector<ColumnInfo> columns(std::string_view table) override {
    std::vector<ColumnInfo> out;
    // An unknown table name gives an empty list.
    Value rel = relation(table);
    if (rel.isNull()) return out;
    // Returns one row per live column in attnum order. The fields are the name, type oid,
    // modifier, the server's formatted type, the not-null flag, the default expression, an
    // identity flag and whether attnum is among the primary key's columns. When the table has no
    // primary key, COALESCE turns the missing array into '{}', so that last field is false.
    ResultSet rs = query(
        "SELECT a.attname, a.atttypid, a.atttypmod, format_type(a.atttypid, a.atttypmod), "
        "a.attnotnull, pg_get_expr(d.adbin, d.adrelid), a.attidentity <> '', "
        "a.attnum = ANY (COALESCE((SELECT i.indkey::int2[] FROM pg_index i "
        "WHERE i.indrelid = a.attrelid AND i.indisprimary), '{}')) "
        "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE a.attrelid = ? AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        {rel});
    for (auto& r : rs.rows) {
      ColumnInfo c;
      // typeInfo supplies only the ValueType and size; the reported type name is the server's own
      // format_type text.
      TypeInfo t = typeInfo(static_cast<Oid>(r[1].asInteger()), static_cast<int>(r[2].asInteger()));
      c.name = r[0].asString();
      c.type = t.type;
      c.size = t.size;
      c.typeName = r[3].asString();
      c.notNull = r[4].asBoolean();
      c.defaultValue = r[5].asString();
      // Identity columns and columns whose default starts with nextval( both count as
      // auto-increment; rfind at position 0 is a prefix test.
      c.autoIncrement = r[6].asBoolean() || c.defaultValue.rfind("nextval(", 0) == 0;
      c.primaryKey = r[7].asBoolean();
      // Auto-increment columns get TypeCategory::Other instead of their type's category.
      c.category = c.autoIncrement ? TypeCategory::Other : detail::categoryOf(c.type);
      out.push_back(std::move(c));
    }
    return out;
  }

  std::vector<std::string> primaryKey(std::string_view table) override {
    std::vector<std::string> out;
    Value rel = relation(table);
    if (rel.isNull()) return out;
    // Sorting by position in the index key returns a composite key in its declared order, not in
    // table column order.
    for (auto& r : query("SELECT a.attname FROM pg_index i JOIN pg_attribute a "
                         "ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey::int2[]) "
                         "WHERE i.indrelid = ? AND i.indisprimary "
                         "ORDER BY array_position(i.indkey::int2[], a.attnum)",
                         {rel})
                       .rows)
      out.push_back(r[0].asString());
    return out;
  }

 protected:
  // PostgreSQL answers COMMIT of a transaction in which a statement failed by rolling it back,
  // without an error: that must not pass for a commit.
  void commitWork() override {
    Result r = run("COMMIT", {});
    // PQcmdStatus gives the command tag, which in that case is "ROLLBACK" instead of "COMMIT".
    if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
      fail("The transaction was rolled back, not committed: a statement in it had failed.");
  }

 private:
  // The oid of a table or view of the search path, its name matched without regard to case (an
  // exact match first); null when there is none.
  Value relation(std::string_view table) {
    const Value name{std::string(table)};
    // The name is bound twice: once for the case-insensitive match and once in ORDER BY. There,
    // with DESC, an exact-case match sorts before the others, and then the schema earliest on the
    // search path comes first.
    ResultSet rs = query(
        "SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE lower(c.relname) = lower(?) AND c.relkind IN ('r', 'v', 'm', 'p', 'f') "
        "AND n.nspname = ANY (current_schemas(false)) "
        "ORDER BY c.relname = ? DESC, array_position(current_schemas(false), n.nspname) LIMIT 1",
        {name, name});
    return rs.empty() ? Value::null() : rs.rows[0][0];
  }

  // Checks the placeholder count, rewrites '?' as $1..$n when there are parameters, and fills
  // libpq's parallel arrays. A null entry in values sends SQL NULL, and type 0 leaves the type to
  // the server.
  Result run(std::string_view sql, std::span<const Value> params) {
    checkParamCount(sql::countPlaceholders(sql), params.size());
    const std::string text = params.empty() ? std::string(sql) : sql::numberPlaceholders(sql);
    const size_t n = params.size();
    // The values entries point into bufs, or into the Value's own text or bytes, so both must
    // outlive PQexecParams. bufs is sized once and never resized, so those pointers stay valid.
    std::vector<std::string> bufs(n);
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0), formats(n, 0);
    std::vector<Oid> types(n, 0);
    for (size_t i = 0; i < n; ++i) {
      const Value& v = params[i];
      switch (v.type()) {
        case ValueType::Empty:
        case ValueType::Null: continue;
        // Booleans go as "1" or "0", which the server reads as boolean input. String literals need
        // no buffer.
        case ValueType::Boolean: values[i] = v.boolean() ? "1" : "0"; continue;
        case ValueType::Integer: bufs[i] = std::to_string(v.integer()); break;
        case ValueType::Float: bufs[i] = floatText(v.floating()); break;
        case ValueType::Currency: bufs[i] = v.currency().toString(); break;
        case ValueType::DateTime: bufs[i] = toIsoText(v.dateTime()); break;
        case ValueType::Text:
          // Text is passed as a C string, where a NUL would end it early.
          if (v.text().find('\0') != std::string::npos)
            fail("A text holds a NUL character, which the database cannot store.");
          values[i] = v.text().c_str();
          continue;
        // Bytes go in binary format (1) with an explicit length and the BYTEA oid, so they need no
        // escaping.
        case ValueType::Bytes:
          values[i] = reinterpret_cast<const char*>(v.bytes().data());
          lengths[i] = static_cast<int>(v.bytes().size());
          formats[i] = 1;
          types[i] = kBytea;
          continue;
      }
      // Only the cases that break out of the switch reach here, and each points at its buffer.
      values[i] = bufs[i].c_str();
    }
    // The final 0 asks for text results, which readValue expects.
    Result r(PQexecParams(conn_, text.c_str(), static_cast<int>(n), types.data(), values.data(),
                          lengths.data(), formats.data(), 0));
    // A null result, as when libpq cannot allocate one, counts as a fatal error.
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
      return r;
    // The server's message on one line, with its detail ("Key (a)=(1) already exists."); the
    // copy of the statement with a caret under the error position is left out.
    std::string msg;
    if (r) {
      msg = trimMessage(PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY));
      std::string detail = trimMessage(PQresultErrorField(r.get(), PG_DIAG_MESSAGE_DETAIL));
      if (!msg.empty() && !detail.empty()) msg += " (" + detail + ")";
    }
    // Used when there is no result or it carries no primary message.
    if (msg.empty()) msg = trimMessage(PQerrorMessage(conn_));
    // A lost connection gets its own prefix, set apart from an ordinary statement error.
    if (PQstatus(conn_) == CONNECTION_BAD)
      msg = "The connection to the database server was lost: " + msg;
    fail(msg);
  }

  PGconn* conn_ = nullptr;
};

}  // namespace

// Parses a libpq connection string into ConnectionParams. Options without a value are dropped.
// host, port, dbname, user and password go to their own fields, and every other keyword is kept in
// options in libpq's order.
ConnectionParams ConnectionParams::fromPostgresConninfo(std::string_view conninfo) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(std::string(conninfo).c_str(), &err);
  if (!opts) {
    std::string msg = err ? trimMessage(err) : "out of memory";
    if (err) PQfreemem(err);
    throw DbError("The PostgreSQL connection string does not read: " + msg);
  }
  ConnectionParams p;
  p.engine = Engine::Postgres;
  for (PQconninfoOption* o = opts; o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    std::string k = o->keyword, v = o->val;
    // Whichever of host and hostaddr first has a value in libpq's option list is kept, and the
    // other is dropped.
    if (k == "host" || k == "hostaddr") {
      if (p.host.empty()) p.host = v;
    } else if (k == "port") {
      p.port = v;
    } else if (k == "dbname") {
      p.database = v;
    } else if (k == "user") {
      p.user = v;
    } else if (k == "password") {
      p.password = v;
    } else {
      p.options.emplace_back(k, v);
    }
  }
  // The strings were copied into p, so the option array can be freed.
  PQconninfoFree(opts);
  return p;
}

namespace detail {

std::unique_ptr<Connection> openPostgres(const ConnectionParams& params) {
  return std::make_unique<PostgresConnection>(params);
}

}  // namespace detail

}  // namespace data
