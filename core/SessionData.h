#pragma once
// Data helpers on the session's connection and the SQL dialect values of the session.
#include <cstdint>
#include <string>

namespace data {
class Connection;
}

// The dialect values of the current session's database: 1 the file database (SQLite), 2 the
// server database (PostgreSQL); flags are written 1 and 0 in SQL text on both.
uint8_t DBType();
bool IsAccessDB();
int32_t SQLTrue();
int32_t SQLFalse();
// Sets the current session's dialect values for its database kind (the connection's set-up and
// the import source dialog call it when they open a connection).
void SetSessionDialect(bool IsAccess);

// Decides the current session's database kind from the program's ini file ("AppDBType" and the
// connection definition named by "Connection"/"DataSource"), writes the decision back to the ini
// file and sets the session's dialect values. When no connection definition is configured the
// session cannot work: the user is told so in the session's language and the result is False, so
// that the caller ends this session; other sessions and the server go on.
bool ReadAppDBType();

// Inside a transaction that takes a table's highest number plus one: keeps other sessions from
// taking the same number until the transaction ends (PostgreSQL locks the table against other
// writers; SQLite lets one writer in at a time, and a clash surfaces as an error that the caller
// retries). Table is the program's own table name.
void LockForNextNumber(data::Connection& Db, const std::string& Table);
