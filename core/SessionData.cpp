/*
 * Gives the rest of the program its data access through the current session: the dialect values
 * kept in CoreSession().Dialect, dataset openers, single-value lookups and statements on
 * CoreSession().Conn, and field helpers. ReadAppDBType or SetSessionDialect fills in the dialect
 * that DBType, IsAccessDB and CreateDataSetField read. All dataset openers except OpenRecordset go
 * through one template, OpenOn, which reuses or makes the caller's dataset, binds it to a
 * connection and opens it. The value helpers forward to the connection's own DLookup, GetNextID,
 * DCount, DSum and Exec, and several public names are thin aliases of one another.
 */
#include "core/SessionData.h"

#include <cstdio>

#include "platform/data/Error.h"
#include "platform/data/SqlText.h"
#include "platform/data/SwallowedErrors.h"

#include "core/Common_Types.h"
#include "core/LangMessages.h"
#include "core/CoreSession.h"
#include "core/CoreText.h"
#include "library/T11.h"
#include "library/Tx60Security.h"
#include "platform/data/Connection.h"

namespace {

// The ini section read for the stored kind and written back with the decision.
constexpr const char* kAppDBType = "AppDBType";

// The ini file's Boolean: "True"/"False" in any case, or a number (non-zero is True).
bool IniBool(const std::string& Text, bool Default) {
  // Trimming before upper-casing lets " true " count as True.
  const auto upper = core_text::UpperAscii(core_text::Trim(Text));
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  // Numeric fallback: "2" gives true and "0" gives false; "yes" is not a number, so Default is
  // returned.
  const auto number = core_text::ToInt(core_text::Trim(Text));
  return number ? *number != 0 : Default;
}

// The engine of the connection definition the ini file names; False when none is configured.
bool ReadConnectionKind(bool& IsAccess) {
  // With no DataSource the result is False and IsAccess keeps the value read from the ini file.
  const auto source = ReadIni("Connection", "DataSource", "");
  if (core_text::IsBlank(source)) return false;
  TMMConnectionSettings conn;
  conn.InitConn();
  conn.ReadDBSettings(source);
  // A definition that names no database counts as not configured.
  if (core_text::IsBlank(conn.DatabaseName)) return false;
  // Only the Access and SQL Server engines overwrite IsAccess; any other engine keeps the ini
  // value but still returns True.
  if (conn.EngineType == etAccess) IsAccess = true;
  if (conn.EngineType == etSQLServer) IsAccess = false;
  return true;
}

}  // namespace

uint8_t DBType() { return CoreSession().Dialect.DBType; }
bool IsAccessDB() { return CoreSession().Dialect.IsAccessDB; }
int32_t SQLTrue() { return CoreSession().Dialect.SQLTrue; }
int32_t SQLFalse() { return CoreSession().Dialect.SQLFalse; }

void SetSessionDialect(bool IsAccess) {
  auto& dialect = CoreSession().Dialect;
  dialect.IsAccessDB = IsAccess;
  // Example: IsAccess true gives DBType 1, false gives 2.
  dialect.DBType = IsAccess ? 1 : 2;
  dialect.SQLTrue = 1;
  dialect.SQLFalse = 0;
}

bool ReadAppDBType() {
  // The stored ini flag is only the fallback; a configured connection definition overrides it.
  bool isAccess = IniBool(ReadIni(kAppDBType, "IsAccess", false), false);
  const bool configured = ReadConnectionKind(isAccess);
  // The message does not stop the steps below, so the dialect is still set and written even when
  // the result is False.
  if (!configured)
    ShowMsg(nullptr, LangText(
        "لم يتم إعداد الاتصال بقاعدة البيانات. اطلب من مسؤول النظام إعداد الاتصال ثم أعد تسجيل "
        "الدخول.",
        "No database connection is configured. Ask the system administrator to set up the "
        "database connection, then log in again."));
  SetSessionDialect(isAccess);
  // A failure to write the ini file is logged and does not change the result.
  try {
    WriteIni(kAppDBType, "DBType", static_cast<int>(DBType()));
    WriteIni(kAppDBType, "IsAccess", isAccess);
  } catch (const std::exception& e) {
    WriteLog(std::string("ReadAppDBType: ") + e.what());
  }
  return configured;
}

void LockForNextNumber(data::Connection& Db, const std::string& Table) {
  // Only PostgreSQL takes a lock; on any other engine the call does nothing.
  if (Db.engine() == data::Engine::Postgres)
    Db.execute("Lock Table " + Table + " In Share Row Exclusive Mode");
}

namespace {

// The shared steps of the dataset openers: reuse or make the dataset, bind it to the connection's
// driver with the SQL as plain text, open it; on failure the message and an empty variable.
template <class D>
D* OpenOn(Tx11AdoConnection& Conn, std::string_view Owner, std::unique_ptr<D>& DataSet,
          const std::string& SQL, bool ReadOnly) {
  // A closed connection returns nullptr and leaves the variable untouched.
  if (!Conn.Connected()) return nullptr;
  try {
    if (DataSet) {
      DataSet->close();
    } else if constexpr (std::is_same_v<D, Tx60ADODataSet>) {
      DataSet = std::make_unique<D>("", std::string(Owner));
    } else {
      DataSet = std::make_unique<D>();
    }
    // Types derived from Tx60ADODataSet bind to the wrapper connection; a plain data::Dataset
    // binds to its driver.
    if constexpr (std::is_base_of_v<Tx60ADODataSet, D>)
      DataSet->SetConnection(&Conn);  // the dataset hears of the connection's end
    else
      DataSet->setConnection(Conn.Driver());
    DataSet->setCommandText(SQL);
    DataSet->readOnly = ReadOnly;
    // Format settings are copied only when a core session exists.
    if (const auto* session = FindCoreSession()) DataSet->formatSettings = session->AppFormatSettings;
  } catch (const data::Error& e) {
    ShowMsg(nullptr, std::string("Error: ") + e.what());
    return nullptr;
  }
  try {
    DataSet->open();
    return DataSet.get();
  } catch (const data::Error& e) {
    // Example message: the driver's error text, CR LF, then the full SQL.
    ShowMsg(nullptr, std::string(e.what()) + "\r\n" + SQL);
    DataSet.reset();
    return nullptr;
  }
}

}  // namespace

// The Key argument is ignored, and so is OpenOn's result.
void OpenDataSet(std::string_view Owner, std::unique_ptr<Tx60ADODataSet>& DataSet,
                 const std::string&, const std::string& SQL, bool ReadOnly) {
  OpenOn(CoreSession().Conn, Owner, DataSet, SQL, ReadOnly);
}

void OpenDataSetOn(Tx11AdoConnection& Conn, std::string_view Owner,
                   std::unique_ptr<Tx60ADODataSet>& DataSet, const std::string&,
                   const std::string& SQL, bool ReadOnly) {
  OpenOn(Conn, Owner, DataSet, SQL, ReadOnly);
}

void OpenServerDataSet(std::string_view Owner, std::unique_ptr<data::Dataset>& DataSet,
                       const std::string&, const std::string& SQL, bool ReadOnly) {
  OpenOn(CoreSession().Conn, Owner, DataSet, SQL, ReadOnly);
}

Tx60ADODataSet* OpenListDataSet(std::string_view Owner, std::unique_ptr<Tx60ADODataSet>& DataSet,
                                const std::string& SQL, bool ReadOnly) {
  return OpenOn(CoreSession().Conn, Owner, DataSet, SQL, ReadOnly);
}

data::Dataset* OpenListAdoDataSet(std::string_view Owner, std::unique_ptr<data::Dataset>& DataSet,
                                  const std::string& SQL, bool ReadOnly) {
  return OpenOn(CoreSession().Conn, Owner, DataSet, SQL, ReadOnly);
}

std::unique_ptr<Tx60ADODataSet> OpenRecordset(Tx11AdoConnection& Conn, const std::string& SQL,
                                              bool ReadOnly) {
  // Always a fresh dataset owned by the caller; on failure it is destroyed when nullptr is
  // returned.
  auto dataset = std::make_unique<Tx60ADODataSet>();
  try {
    dataset->SetConnection(&Conn);
    dataset->setCommandText(SQL);
    dataset->readOnly = ReadOnly;
    dataset->open();
    return dataset;
  } catch (const data::Error& e) {
    ShowMsg(nullptr, std::string("OpenRecordset: ") + e.what() + "\r\n" + SQL);
    return nullptr;
  }
}

void SessionDLookup(const std::string& Table, const std::string& Field, const std::string& Criteria,
                    Variant& Value) {
  auto& conn = CoreSession().Conn;
  if (!conn.Connected()) return;  // the value stays as it was
  Value = conn.DLookup(Table, Field, Criteria);
}

void DLookupValue(const std::string& Table, const std::string& Field, const std::string& Criteria,
                  Variant& Value) {
  SessionDLookup(Table, Field, Criteria, Value);
}

void SessionGetNextID(const std::string& Table, const std::string& Field,
                      const std::string& Criteria, Variant& Value) {
  // Unlike SessionDLookup, this does not check that the connection is open first.
  Value = CoreSession().Conn.GetNextID(Table, Field, Criteria);
}

void NextID(const std::string& Table, const std::string& Field, const std::string& Criteria,
            Variant& Value) {
  SessionGetNextID(Table, Field, Criteria, Value);
}

int SessionDCount(const std::string& Table, const std::string& Criteria) {
  return CoreSession().Conn.DCount(Table, Criteria);
}

data::Currency SessionDSum(const std::string& Table, const std::string& Expression,
                           const std::string& Criteria) {
  // A conversion failure is reported and gives a default-constructed Currency instead of throwing.
  const auto sum = CoreSession().Conn.DSum(Table, Expression, Criteria);
  try {
    return sum.asCurrency();
  } catch (const data::Error& e) {
    data::reportSwallowedError("SessionDSum", e.what());
    return {};
  }
}

data::Currency DSumValue(const std::string& Table, const std::string& Expression,
                         const std::string& Criteria) {
  return SessionDSum(Table, Expression, Criteria);
}

// SessionExec, RunSQL and DoExecSQL all run the connection's Exec.
bool SessionExec(const std::string& SQL) { return CoreSession().Conn.Exec(SQL); }
bool RunSQL(const std::string& SQL) { return SessionExec(SQL); }
bool DoExecSQL(const std::string& SQL) { return SessionExec(SQL); }
// Goes through the session object's Exec, not the connection's.
bool ExecScript(const std::string& SQL) { return CoreSession().Exec(SQL); }

void SessionDMax(const std::string& Table, const std::string& Field, const std::string& Criteria,
                 Variant& Value) {
  // Example: Table "Items", Field "Qty", Criteria "Dept = 3" gives "Select Max (Qty) As
  // The_Max_Value From Items Where (Dept = 3)".
  SelectFirstValue(CoreSession().Conn, Table, "Max (" + Field + ") As The_Max_Value", Value,
                   Criteria);
}

void DMaxValue(const std::string& Table, const std::string& Field, const std::string& Criteria,
               Variant& Value) {
  SessionDMax(Table, Field, Criteria, Value);
}

void SelectFirstValue(Tx11AdoConnection& Conn, const std::string& Table,
                      const std::string& FieldExpr, Variant& Value, const std::string& Criteria) {
  if (!Conn.Connected()) return;
  // The reset to 0 comes after the connection test, so a closed connection leaves the caller's old
  // value.
  Value = Variant(0);
  std::string sql = "Select " + FieldExpr + " From " + Table;
  // The parentheses keep an Or inside Criteria grouped apart from the Where.
  if (!core_text::IsBlank(Criteria)) sql += " Where (" + Criteria + ")";
  try {
    const auto rows = Conn.Driver()->query(sql);
    // An empty result, a result with no columns, or a null first field leaves the 0.
    if (!rows.empty() && !rows.columns.empty() && !rows.rows[0][0].isNullOrEmpty())
      Value = rows.rows[0][0];
  } catch (const data::Error& e) {
    // The error is both logged and reported, then swallowed; Value stays 0.
    WriteLog(std::string("SelectFirstValue: ") + e.what());
    data::reportSwallowedError("SelectFirstValue", e.what());
  }
}

std::string FieldValueAsString(const data::Field& Field) {
  std::string text;
  Tx60AdoConnection::FieldValueAsString(Field, text);
  return text;
}

bool DValid(const std::string& Table, std::span<data::Field* const> Fields) {
  if (Fields.empty()) ShowMsgAbort("DValid error: no specified fields.");
  std::string criteria;
  for (const auto* field : Fields) {
    if (!criteria.empty()) criteria += " And ";
    // Example: fields Code = 'A1' and Qty = 5 give "(Code = 'A1') And (Qty = 5)".
    criteria += "(" + field->fieldName() + " = " + FieldValueAsString(*field) + ")";
  }
  return SessionDCount(Table, criteria) > 0;
}

// Every argument is ignored and the result is always true.
bool DataSetChanged(data::Dataset*, const std::string&, bool) { return true; }

bool CreateDataSetField(data::Dataset& DataSet, const std::string&, const std::string& FieldName,
                        const std::string& AccessClass, const std::string& SQLServerClass,
                        int Size) {
  using data::FieldType;
  // Upper-casing makes class names match in any letter case.
  auto cls = core_text::UpperAscii(IsAccessDB() ? AccessClass : SQLServerClass);
  // Example: AccessClass "TWideStringField" with an empty server class gives TSTRINGFIELD on the
  // server database.
  if (core_text::UpperAscii(AccessClass) == "TWIDESTRINGFIELD" && SQLServerClass.empty())
    cls = IsAccessDB() ? "TWIDESTRINGFIELD" : "TSTRINGFIELD";
  // The component names the desktop program gave these fields have no use here: fields are
  // found by their field name.
  if (cls == "TINTEGERFIELD") DataSet.addField(FieldName, FieldType::Integer);
  else if (cls == "TWIDESTRINGFIELD" || cls == "TSTRINGFIELD")
    DataSet.addField(FieldName, FieldType::String, Size);
  else if (cls == "TMEMOFIELD" || cls == "TWIDEMEMOFIELD") DataSet.addField(FieldName, FieldType::Memo);
  else if (cls == "TWORDFIELD") DataSet.addField(FieldName, FieldType::Integer);
  else if (cls == "TSMALLINTFIELD") DataSet.addField(FieldName, FieldType::SmallInt);
  else if (cls == "TBOOLEANFIELD") DataSet.addField(FieldName, FieldType::Boolean);
  else if (cls == "TBCDFIELD") DataSet.addField(FieldName, FieldType::Currency);
  // An unmatched class falls through every branch, and true is still returned.
  return true;
}
