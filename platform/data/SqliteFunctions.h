#pragma once
// Scalar SQL functions of our own on SQLite.
//
// PostgreSQL keeps the club database's functions in the database itself; SQLite has no stored
// functions, so the program registers them here once at start-up and every SQLite connection
// opened afterwards gets them all. A function is called with its arguments as values (integer,
// float, text, bytes or null, as SQLite holds them); what it returns becomes the SQL result, and
// an exception it throws becomes an SQL error with the exception's text.
//
// SQL texts may call a function with the "dbo." schema prefix the server database uses
// ("dbo.IntToDateStr(d)"): the SQLite connection removes that prefix from every SQL text before
// it runs it, so one text serves both engines. Names are matched without regard to letter case.

#include <functional>
#include <span>
#include <string>

#include "platform/data/Value.h"

namespace data {

using SqlFunction = std::function<Value(std::span<const Value> args)>;

// Registers (or replaces) a function of `argc` arguments (-1: any number). The function must give
// the same result for the same arguments (SQLite may compute it once for equal arguments).
// Call at start-up, before connections are opened.
void registerSqliteFunction(const std::string& name, int argc, SqlFunction fn);

}  // namespace data
