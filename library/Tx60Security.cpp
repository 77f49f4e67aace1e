/*
 * Implements the rights check and the connection that backs it: Tx60AdoSecurity components
 * register themselves in a Tx60AdoConnection's FSecurityList, and each side clears its link to the
 * other when destroyed. The connection opens an SQLite database on first need; opening it, or
 * attaching a ready connection, adds to the functions table every listed component it lacks and
 * grants it to all users, so components should be registered before that. ReadPermissions then
 * copies one user's stored rights into the listed components. Most other methods build SQL text
 * for lookups, counts, options and statements, show a database failure through ShowFailure and
 * return 0, false, null or the given default.
 */
#include "library/Tx60Security.h"

#include <cstdio>
#include <algorithm>
#include <filesystem>

#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "library/MsgBoxes.h"
#include "library/T11.h"
#include "library/T11Text.h"
#include "platform/data/SqlText.h"
#include "platform/data/SwallowedErrors.h"

namespace {

const std::string CRLF = "\r\n";

// Builds e.g. Select Count (Id) As The_Total_Count From Items Where (Qty>0); and a blank criterion
// leaves out the Where clause; all parts are pasted in as text, so callers must pass valid SQL.
std::string SelectText(const std::string& Field, const std::string& Table, const std::string& Criteria)
{
    std::string sql = "Select " + Field + " From " + Table;
    if (!IsBlank(Criteria)) sql += " Where (" + Criteria + ")";
    return sql + ";";
}

// Shows a failure of the options database and keeps it from vanishing (log; strict mode).
void ShowFailure(const std::string& Source, const std::string& Text)
{
    ShowErrorBox(Text);
    data::reportSwallowedError(Source, Text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tx60Security

bool Tx60Security::Check(bool Right, const char* Arabic, const char* English) const
{
    // Returns Right unchanged; the message, in the side matching the library's direction, appears
    // only on refusal and only while ShowError is set.
    if (!Right && ShowError) ShowErrorBox(LibRightToLeft() ? Arabic : English);
    return Right;
}

Tx60AdoSecurity::~Tx60AdoSecurity()
{
    // Unregisters so the connection never walks a pointer to a destroyed component.
    if (FConnection) std::erase(FConnection->FSecurityList, this);
}

void Tx60AdoSecurity::SetConnection(Tx60AdoConnection* C)
{
    FConnection = C;
    // A component is added at most once to a connection's list.
    if (C && std::find(C->FSecurityList.begin(), C->FSecurityList.end(), this) == C->FSecurityList.end())
        C->FSecurityList.push_back(this);
}

// ---------------------------------------------------------------------------------------------
// Counting for the link check and the connection

int Tx60DCount(data::Connection& Conn, const std::string& TableName, const std::string& FieldName,
               const std::string& Criteria)
{
    // Count (field) counts rows where the field is not null and Count (*) counts all rows; no row
    // or a null or empty first cell gives 0, and a failed query is shown with its SQL and also
    // gives 0.
    std::string sql = SelectText("Count (" + FieldName + ") As The_Total_Count", TableName, Criteria);
    try {
        auto r = Conn.query(sql);
        if (r.rows.empty() || r.rows[0].empty() || r.rows[0][0].isNullOrEmpty()) return 0;
        return static_cast<int>(r.rows[0][0].asInteger());
    } catch (const data::Error& e) {
        ShowFailure("DCount", e.what() + CRLF + sql);
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Tx60AdoConnection

Tx60AdoConnection::Tx60AdoConnection() = default;

Tx60AdoConnection::~Tx60AdoConnection()
{
    // Detaches every registered component so that its destructor does not touch this connection's
    // list.
    for (auto* s : FSecurityList) s->FConnection = nullptr;
}

// The password is held Base64-encoded and decoded on each read.
std::string Tx60AdoConnection::DataPassword() const { return Base64Decode(FPasswordBase64); }

void Tx60AdoConnection::SetDataPassword(const std::string& Password) { FPasswordBase64 = Base64Encode(Password); }

void Tx60AdoConnection::Failed(const std::string& Text) { ShowFailure("Tx60AdoConnection", Text); }

bool Tx60AdoConnection::OpenDatabase()
{
    // An existing connection is reused, so the folder lookup and SyncFunctions run only on the
    // first successful open.
    if (FConn) return true;
    try {
        TIniFile ini(IniFile);
        // The data folder comes from the App section of the ini file under this connection's
        // identifier, defaulting to Data/ under the application path.
        FDataPath = IncludeTrailingPathDelimiter(ini.ReadString("App", FIdentifier, AppPath + "Data/"));
        // A missing database file returns false without any message, and the ini entry is written
        // back only once the file is found.
        if (!std::filesystem::exists(FDataPath + _DatabaseFile)) return false;
        ini.WriteString("App", FIdentifier, FDataPath);
        data::ConnectionParams params;
        params.engine = data::Engine::Sqlite;
        params.database = FDataPath + _DatabaseFile;
        FConn = data::connect(params);
        SyncFunctions();
    } catch (const std::exception& e) {
        // Any std::exception while connecting or syncing drops the connection, so the next call
        // tries the whole open again.
        FConn.reset();
        Failed(e.what());
    }
    return FConn != nullptr;
}

// Takes a connection opened elsewhere; a null one detaches, and a real one is synced with the
// registered components as OpenDatabase does.
void Tx60AdoConnection::Attach(std::unique_ptr<data::Connection> Conn)
{
    FConn = std::move(Conn);
    if (FConn) SyncFunctions();
}

bool Tx60AdoConnection::RelocateData()
{
    // Relocating needs the desktop program's file-open dialog; a server has no such dialog.
    return false;
}

std::vector<data::Row> Tx60AdoConnection::Rows(const std::string& SQL, std::span<const data::Value> Params)
{
    // Needs FConn set, so callers open the database first; errors propagate as data::Error for the
    // caller to handle.
    return FConn->query(SQL, Params).rows;
}

void Tx60AdoConnection::SyncFunctions()
{
    if (FSecurityList.empty()) return;
    // Function ids are compared with the first column of each functions row, and each user's first
    // column is taken as the User_id.
    auto functions = Rows("Select * From " + _TableFunctions);
    auto users = Rows("Select * From " + _TableUsers + " Where User_id>0");
    for (auto* s : FSecurityList) {
        bool known = std::any_of(functions.begin(), functions.end(),
                                 [&](const data::Row& r) { return !r.empty() && r[0].asInteger() == s->Func_id; });
        if (known) continue;
        // One transaction per new function: e.g. a new Func_id 120 with three users inserts one
        // function row and three permission rows with all four rights set, committed together; an
        // exception before commit leaves them uncommitted.
        data::Transaction t(*FConn);
        const data::Value fn[] = {s->Func_id, static_cast<int>(s->Func_type), s->Desc_a, s->Desc_e, s->OwnerName()};
        FConn->execute("Insert Into " + _TableFunctions + " Values (?, ?, ?, ?, ?)", fn);
        for (const auto& u : users) {
            const data::Value perm[] = {u[0], s->Func_id};
            FConn->execute("Insert Into " + _TablePerm +
                               " (User_id, Func_id, Can_open, Can_add, Can_edit, Can_del) Values (?, ?, 1, 1, 1, 1)",
                           perm);
        }
        t.commit();
    }
}

void Tx60AdoConnection::DLookup(const std::string& TableName, const std::string& FieldName, data::Value& Value,
                                const std::string& Criteria)
{
    // When the database cannot be opened, Value keeps what the caller put in; otherwise it becomes
    // 0 and is replaced only by a non-null first cell.
    if (!OpenDatabase()) return;
    Value = data::Value(0);
    std::string sql = SelectText(FieldName, TableName, Criteria);
    try {
        auto rows = Rows(sql);
        if (!rows.empty() && !rows[0].empty() && !rows[0][0].isNullOrEmpty()) Value = rows[0][0];
    } catch (const data::Error& e) {
        Failed(e.what() + CRLF + sql);
    }
}

int Tx60AdoConnection::DCount(const std::string& TableName, const std::string& FieldName, const std::string& Criteria)
{
    if (!OpenDatabase()) return 0;
    return Tx60DCount(*FConn, TableName, FieldName, Criteria);
}

int Tx60AdoConnection::DCount(const std::string& TableName, const data::Field& AField)
{
    std::string literal;
    FieldValueAsString(AField, literal);
    // Counts rows whose field equals this record's value, e.g. an integer Code of 15 gives the
    // criterion Code=15.
    return DCount(TableName, AField.fieldName(), AField.fieldName() + "=" + literal);
}

// The first or the last value of the rows as the engine returns them (what Access's First and
// Last aggregates gave).
data::Value Tx60AdoConnection::EndValue(const std::string& TableName, const std::string& FieldName,
                                        const std::string& Criteria, bool Last)
{
    data::Value v(0);
    if (!OpenDatabase()) return v;
    // All matching rows are fetched just to keep one end; no rows or a null end cell leave the
    // result at 0.
    std::string sql = SelectText(FieldName + (Last ? " As The_Last_Rec" : " As The_First_Rec"), TableName, Criteria);
    try {
        auto rows = Rows(sql);
        if (!rows.empty()) {
            const auto& row = Last ? rows.back() : rows.front();
            if (!row[0].isNullOrEmpty()) v = row[0];
        }
    } catch (const data::Error& e) {
        Failed(e.what() + CRLF + sql);
    }
    return v;
}

data::Value Tx60AdoConnection::DFirst(const std::string& TableName, const std::string& FieldName, const std::string& Criteria)
{
    return EndValue(TableName, FieldName, Criteria, false);
}

data::Value Tx60AdoConnection::DLast(const std::string& TableName, const std::string& FieldName, const std::string& Criteria)
{
    return EndValue(TableName, FieldName, Criteria, true);
}

data::Value Tx60AdoConnection::DMax(const std::string& TableName, const std::string& FieldName, const std::string& Criteria)
{
    data::Value v;
    // Max over no rows yields a single null cell, which DLookup leaves as 0.
    DLookup(TableName, "Max (" + FieldName + ") As The_Max_Value", v, Criteria);
    return v;
}

data::Value Tx60AdoConnection::DMin(const std::string& TableName, const std::string& FieldName, const std::string& Criteria)
{
    data::Value v;
    DLookup(TableName, "Min (" + FieldName + ") As The_Min_Value", v, Criteria);
    return v;
}

data::Value Tx60AdoConnection::DSum(const std::string& TableName, const std::string& FieldName, const std::string& Criteria)
{
    data::Value v;
    DLookup(TableName, "Sum (" + FieldName + ") As The_Sum_Amount", v, Criteria);
    // A null or blank sum, as Sum gives over no rows, comes back as the text 0 rather than as a
    // number.
    if (v.isNullOrEmpty() || IsBlank(v.asString())) return data::Value("0");
    return v;
}

bool Tx60AdoConnection::DExist(const std::string& TableName, const data::Field& F, const std::string& Criteria)
{
    // An unchanged field returns false at once, so a record keeping its own value is not found as
    // a duplicate of itself; e.g. editing Code from 5 to 7 asks whether 7 exists.
    if (F.oldValue() == F.value()) return false;
    if (!OpenDatabase()) return false;
    std::string literal;
    FieldValueAsString(F, literal);
    std::string sql = "Select " + F.fieldName() + " From " + TableName + " Where (" + F.fieldName() + " = " + literal + ")";
    if (!Criteria.empty()) sql += " And (" + Criteria + ")";
    try {
        return !Rows(sql).empty();
    } catch (const data::Error& e) {
        Failed(e.what() + CRLF + sql);
        return false;
    }
}

bool Tx60AdoConnection::DValid(const std::string& TableName, const std::vector<const data::Field*>& Fields)
{
    if (Fields.empty()) ShowErrorBoxAbort("DValid error: no specified fields.");
    // Every field is joined with And, e.g. Branch 2 and Code 7 give (Branch = 2) And (Code = 7);
    // the result is true when at least one row matches.
    std::string criteria;
    for (const auto* f : Fields) {
        std::string literal;
        FieldValueAsString(*f, literal);
        criteria += (criteria.empty() ? "" : " And ") + ("(" + f->fieldName() + " = " + literal + ")");
    }
    return DCount(TableName, "*", criteria) > 0;
}

void Tx60AdoConnection::FieldValueAsString(const data::Field& Field, std::string& Text)
{
    using data::FieldType;
    const auto value = Field.value();
    const bool null = value.isNullOrEmpty();
    // Gives the value as an SQL literal for pasting into criteria; a null value of any listed type
    // becomes NULL, and any other field type ends in an error box.
    switch (Field.dataType()) {
    case FieldType::String:
    case FieldType::Memo: Text = null ? "NULL" : data::sql::quoteText(value.asString()); return;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: Text = null ? "NULL" : std::to_string(value.asInteger()); return;
    case FieldType::Float: {
        if (null) {
            Text = "NULL";
            return;
        }
        // Every digit, and always a '.' whatever the format settings say.
        char buf[64];
        // %.17g keeps enough digits to read back the same double, e.g. 0.1 becomes
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", value.asFloat());
        Text = buf;
        return;
    }
    case FieldType::Currency: Text = null ? "NULL" : value.asCurrency().toString(); return;
    // Booleans are written as 1 and 0.
    case FieldType::Boolean: Text = null ? "NULL" : value.asBoolean() ? "1" : "0"; return;
    default: ShowErrorBoxAbort("FieldValueAsString: Unsupported field data type for (" + Field.fieldName() + ").");
    }
}

bool Tx60AdoConnection::Exec(const std::string& SQL, bool RollBack)
{
    if (!OpenDatabase()) return false;
    std::unique_ptr<data::Transaction> t;
    // With RollBack every statement runs in one transaction and the first failure undoes them all;
    // without it, statements before the failing one stay applied.
    if (RollBack) t = std::make_unique<data::Transaction>(*FConn);
    // Cut at each ';' outside quotes and comments, so a ';' inside a text does not cut a statement.
    for (auto piece : data::sql::splitStatements(SQL)) {
        std::string statement(piece);
        // Blank pieces, such as the one after a trailing ;, are skipped.
        if (IsBlank(statement)) continue;
        try {
            FConn->execute(statement);
        } catch (const data::Error& e) {
            t.reset();  // rolls back
            Failed(e.what() + CRLF + statement);
            return false;
        }
    }
    if (t) t->commit();
    return true;
}

bool Tx60AdoConnection::ExecSql(const std::string& SQL)
{
    if (!OpenDatabase()) return false;
    try {
        // Runs the whole text as one statement, without splitting it at ;.
        FConn->execute(SQL);
        return true;
    } catch (const data::Error& e) {
        Failed(e.what() + CRLF + SQL);
        return false;
    }
}

std::unique_ptr<data::Dataset> Tx60AdoConnection::OpenRecordSet(const std::string& SQL, bool ReadOnly)
{
    if (!OpenDatabase()) return nullptr;
    // The caller owns the returned dataset; it runs on this connection's FConn, so it must not be
    // used once the connection is gone.
    auto ds = std::make_unique<data::Dataset>();
    ds->setConnection(FConn.get());
    ds->setCommandText(SQL);
    ds->readOnly = ReadOnly;
    try {
        ds->open();
        return ds;
    } catch (const data::Error& e) {
        std::string text = "OpenRecordset: " + std::string(e.what()) + CRLF + SQL;
        // A failure is shown, also written with AppendLogLine, and nullptr is returned.
        Failed(text);
        AppendLogLine(text);
        return nullptr;
    }
}

bool Tx60AdoConnection::FieldExists(const std::string& TableName, const std::string& FieldName)
{
    if (!OpenDatabase()) return false;
    try {
        // Names are matched without regard to case; a failed listing is shown and counts as
        // absent.
        for (const auto& c : FConn->columns(TableName))
            if (t11text::SameTextNoCase(c.name, FieldName)) return true;
    } catch (const data::Error& e) {
        Failed(e.what());
    }
    return false;
}

bool Tx60AdoConnection::TableExists(const std::string& TableName)
{
    if (!OpenDatabase()) return false;
    try {
        for (const auto& t : FConn->tables())
            if (t11text::SameTextNoCase(t, TableName)) return true;
    } catch (const data::Error& e) {
        Failed(e.what());
    }
    return false;
}

data::Value Tx60AdoConnection::ReadOption(const std::string& OptionName, const data::Value& Default, int User_id)
{
    if (!OpenDatabase()) return Default;
    // The option name is matched without regard to case and values are kept per user; only the
    // first matching row is used.
    std::string sql = "Select Option_data From " + _TableOptions + " Where lower(Option_name) = lower(?) And User_id = ?";
    try {
        const data::Value params[] = {OptionName, User_id};
        auto rows = Rows(sql, params);
        return rows.empty() ? Default : rows[0][0];
    } catch (const data::Error& e) {
        Failed("OpenOptionsTable: " + std::string(e.what()));
        return Default;
    }
}

void Tx60AdoConnection::SaveOption(const std::string& OptionName, const data::Value& OptionData, int User_id)
{
    if (!OpenDatabase()) return;
    try {
        const data::Value params[] = {OptionData.asString(), OptionName, User_id};
        // Updates first and inserts only when no row was changed, so a first save creates the row
        // and later saves overwrite it; the value is always stored as text.
        if (FConn->execute("Update " + _TableOptions +
                               " Set Option_data = ? Where lower(Option_name) = lower(?) And User_id = ?",
                           params) == 0) {
            const data::Value insert[] = {User_id, OptionName, OptionData.asString()};
            FConn->execute("Insert Into " + _TableOptions + " (User_id, Option_name, Option_data) Values (?, ?, ?)", insert);
        }
    } catch (const data::Error& e) {
        Failed("OpenOptionsTable: " + std::string(e.what()));
    }
}

void Tx60AdoConnection::CopyUserOptions(int SourceUserID, int DestUserID)
{
    // Adds copies of the source user's options alongside any options the destination already has.
    ExecSql("Insert Into " + _TableOptions + " (User_id, Option_name, Option_data) Select " + std::to_string(DestUserID) +
            ", Option_name, Option_data From " + _TableOptions + " Where User_id=" + std::to_string(SourceUserID));
}

void Tx60AdoConnection::CopyUserPerm(int SourceUserID, int DestUserID)
{
    // Replaces the destination's rights: its rows are deleted, then the source's are copied, as
    // two separate statements.
    ExecSql("Delete From " + _TablePerm + " Where User_id=" + std::to_string(DestUserID));
    ExecSql("Insert Into " + _TablePerm + " (User_id, Func_id, Can_open, Can_add, Can_edit, Can_del) Select " +
            std::to_string(DestUserID) + ", Func_id, Can_open, Can_add, Can_edit, Can_del From " + _TablePerm +
            " Where User_id=" + std::to_string(SourceUserID));
}

void Tx60AdoConnection::ReadPermissions(int User_id)
{
    // Does nothing when no component is registered; components with no row for this user keep the
    // rights they already had.
    if (FSecurityList.empty() || !OpenDatabase()) return;
    std::vector<data::Row> rows;
    try {
        rows = Rows("Select * From " + _TablePerm + " Where User_id=" + std::to_string(User_id));
    } catch (const data::Error& e) {
        Failed(e.what());
        return;
    }
    for (const auto& row : rows) {
        // Columns are read by position, taking the table's order as User_id, Func_id, Can_open,
        // Can_add, Can_edit, Can_del; shorter rows are skipped.
        if (row.size() < 6) continue;
        int64_t func = row[1].asInteger();
        auto it = std::find_if(FSecurityList.begin(), FSecurityList.end(), [&](auto* s) { return s->Func_id == func; });
        if (it == FSecurityList.end()) {
            // A function this program no longer has is dropped for everybody.
            ExecSql("Delete From " + _TableFunctions + " Where Func_id=" + std::to_string(func));
            ExecSql("Delete From " + _TablePerm + " Where Func_id=" + std::to_string(func));
            continue;
        }
        (*it)->SetCanOpen(row[2].asBoolean());
        (*it)->SetCanAdd(row[3].asBoolean());
        (*it)->SetCanEdit(row[4].asBoolean());
        (*it)->SetCanDel(row[5].asBoolean());
    }
}
