/*
 * Each engine has one shared, immutable Dialect, handed out by reference. It answers the limit
 * clause, the case-insensitive LIKE operator, column type names and string literals from the
 * engine it was built with.
 */
#include "platform/data/Dialect.h"

#include "platform/data/SqlText.h"

namespace data {

const Dialect& Dialect::of(Engine engine) {
  static const Dialect sqlite(Engine::Sqlite);
  static const Dialect postgres(Engine::Postgres);
  // Any engine other than Sqlite gets the PostgreSQL dialect. Both statics are built on the first
  // call.
  return engine == Engine::Sqlite ? sqlite : postgres;
}

std::string Dialect::limit(int64_t rows) const { return " LIMIT " + std::to_string(rows); }

const char* Dialect::likeNoCase() const { return engine_ == Engine::Sqlite ? "LIKE" : "ILIKE"; }

std::string Dialect::typeName(ColumnKind kind, int size) const {
  const bool pg = engine_ == Engine::Postgres;
  switch (kind) {
    case ColumnKind::Integer: return "INTEGER";
    case ColumnKind::SmallInt:
    case ColumnKind::TinyInt: return "SMALLINT";
    case ColumnKind::BigInt: return "BIGINT";
    case ColumnKind::Bit: return pg ? "SMALLINT" : "INTEGER";
    case ColumnKind::Money: return "NUMERIC(19,4)";
    case ColumnKind::Float: return pg ? "DOUBLE PRECISION" : "REAL";
    case ColumnKind::Varchar: return "VARCHAR(" + std::to_string(size) + ")";
    case ColumnKind::Text: return "TEXT";
    case ColumnKind::Blob: return pg ? "BYTEA" : "BLOB";
    case ColumnKind::DateTime: return "TIMESTAMP";
  }
  // Reached only for a kind value outside the enumerators, such as an integer cast to ColumnKind.
  return "TEXT";
}

std::string Dialect::quoteText(std::string_view text) const { return sql::quoteText(text); }

}  // namespace data
