#pragma once
// Data helpers on the session's connection and the SQL dialect values of the session.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "library/Tx11AdoConnection.h"
#include "library/Tx60ADODataSet.h"
#include "platform/data/Currency.h"
#include "platform/data/Dataset.h"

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

// ---------------------------------------------------------------------------------------------
// Datasets on the session's connection. Nothing happens while the session's connection is closed.
// A dataset the variable already holds is closed and reused; otherwise a new one (named after its
// owner) is made. A failed open shows the error, a line break and the SQL, releases the dataset
// and clears the variable, so the caller never holds a released dataset; the caller tests it.

void OpenDataSet(std::string_view Owner, std::unique_ptr<Tx60ADODataSet>& DataSet,
                 const std::string& Key, const std::string& SQL, bool ReadOnly);
// OpenDataSet on another connection of the session (the hotel system's).
void OpenDataSetOn(Tx11AdoConnection& Conn, std::string_view Owner,
                   std::unique_ptr<Tx60ADODataSet>& DataSet, const std::string& Key,
                   const std::string& SQL, bool ReadOnly);
void OpenServerDataSet(std::string_view Owner, std::unique_ptr<data::Dataset>& DataSet,
                       const std::string& Key, const std::string& SQL, bool ReadOnly);
// As OpenDataSet; the open dataset, or nullptr when the connection is closed or the open failed.
Tx60ADODataSet* OpenListDataSet(std::string_view Owner, std::unique_ptr<Tx60ADODataSet>& DataSet,
                                const std::string& SQL, bool ReadOnly);
data::Dataset* OpenListAdoDataSet(std::string_view Owner, std::unique_ptr<data::Dataset>& DataSet,
                                  const std::string& SQL, bool ReadOnly);
// A new dataset on Conn (it hears of the connection's end), open; on failure "OpenRecordset: " + the error + a line break + the SQL
// is shown and nothing is returned.
std::unique_ptr<Tx60ADODataSet> OpenRecordset(Tx11AdoConnection& Conn, const std::string& SQL,
                                              bool ReadOnly);

// ---------------------------------------------------------------------------------------------
// Single values and statements on the session's connection, with the connection's rules: errors
// are kept in its ErrorMessage and give neutral results.

void SessionDLookup(const std::string& Table, const std::string& Field, const std::string& Criteria,
                    Variant& Value);
void DLookupValue(const std::string& Table, const std::string& Field, const std::string& Criteria,
                  Variant& Value);
void SessionGetNextID(const std::string& Table, const std::string& Field,
                      const std::string& Criteria, Variant& Value);
void NextID(const std::string& Table, const std::string& Field, const std::string& Criteria,
            Variant& Value);
int SessionDCount(const std::string& Table, const std::string& Criteria);
data::Currency SessionDSum(const std::string& Table, const std::string& Expression,
                           const std::string& Criteria);
data::Currency DSumValue(const std::string& Table, const std::string& Expression,
                         const std::string& Criteria);
bool SessionExec(const std::string& SQL);
bool RunSQL(const std::string& SQL);
bool DoExecSQL(const std::string& SQL);
// The session module's Exec.
bool ExecScript(const std::string& SQL);
// "Max (Field) As The_Max_Value" through SelectFirstValue; 0 when there is no value.
void SessionDMax(const std::string& Table, const std::string& Field, const std::string& Criteria,
                 Variant& Value);
void DMaxValue(const std::string& Table, const std::string& Field, const std::string& Criteria,
               Variant& Value);
// "Select FieldExpr From Table [Where (Criteria)]": Value := 0, then the first row's first field
// when it is not null. Nothing when Conn is closed; errors are logged and give 0.
void SelectFirstValue(Tx11AdoConnection& Conn, const std::string& Table,
                      const std::string& FieldExpr, Variant& Value, const std::string& Criteria);

// The field's current value as an SQL literal: texts quoted (quotes doubled), numbers in decimal,
// flags 1 or 0, NULL for a null value. Another kind of field shows a message and aborts.
std::string FieldValueAsString(const data::Field& Field);
// True when Table has a row whose columns named like the fields hold the fields' values. No
// field shows a message and aborts.
bool DValid(const std::string& Table, std::span<data::Field* const> Fields);
// The hook list and edit forms call after a post or a deletion; no effect.
bool DataSetChanged(data::Dataset* DataSet, const std::string& Key, bool Flag);
// Declares a persistent field before the dataset opens, of the kind that suits the session's
// database (AccessClass for the file database, SQLServerClass for the server database; a
// "TWideStringField" with no server class is a string field on both). Always True; an unknown
// class declares nothing.
bool CreateDataSetField(data::Dataset& DataSet, const std::string& Prefix,
                        const std::string& FieldName, const std::string& AccessClass,
                        const std::string& SQLServerClass, int Size);
