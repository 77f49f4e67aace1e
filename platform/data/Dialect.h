#pragma once
// What differs between the two engines in SQL text: limits, case-insensitive LIKE, the type names
// of table definitions, flag literals. SQL texts are otherwise written once, in standard SQL that
// runs on both.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/Connection.h"

namespace data {

// Column types of table definitions, as the club database names them.
enum class ColumnKind : unsigned char {
  Integer,   // 32-bit
  SmallInt,  // 16-bit
  TinyInt,   // 0..255, kept as a small integer
  BigInt,    // 64-bit
  Bit,       // a flag: 0 or 1 in an integer column, compared with =1
  Money,     // exact, four decimals
  Float,     // double precision
  Varchar,   // text of a declared length
  Text,      // text of any length
  Blob,      // bytes
  DateTime,  // date and time
};

class Dialect {
 public:
  static const Dialect& of(Engine engine);

  Engine engine() const { return engine_; }

  // " LIMIT n", to end a select with.
  std::string limit(int64_t rows) const;
  // The operator of a LIKE that ignores letter case: "LIKE" on SQLite, "ILIKE" on PostgreSQL.
  const char* likeNoCase() const;
  // The column type of a table definition; `size` is the length of a Varchar.
  std::string typeName(ColumnKind kind, int size = 0) const;
  // A flag in SQL text: "1" or "0" on both engines.
  const char* boolLiteral(bool value) const { return value ? "1" : "0"; }
  // A text as an SQL string literal, quotes doubled.
  std::string quoteText(std::string_view text) const;

 private:
  explicit Dialect(Engine engine) : engine_(engine) {}
  Engine engine_;
};

}  // namespace data
