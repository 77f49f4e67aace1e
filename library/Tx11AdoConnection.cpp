/*
 * Wraps one platform database connection with counted opening, domain functions, a script runner
 * and a Settings store. Every call that must not raise goes through Swallow, which calls Guarded:
 * Guarded nests a begin and commit when a transaction is already open and rolls back only the
 * level it began, while Swallow turns a data::Error into ErrorMessage and a log line. DCount,
 * DSum, DMax and DMin each build one Select column and pass it to DLookup, and GetNextID and
 * NameLookup build on those. Attached datasets are held as raw pointers, told of the connection's
 * end in the destructor and re-queried by Refresh.
 */
#include "library/Tx11AdoConnection.h"

#include "library/Tx60ADODataSet.h"

#include <algorithm>
#include <system_error>

#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "library/T11.h"
#include "platform/data/Error.h"
#include "platform/data/SqlText.h"
#include "platform/data/SwallowedErrors.h"

namespace {

bool SameName(std::string_view A, std::string_view B)
{
    // Compares byte by byte through std::tolower, so names that differ only in ASCII letter case
    // match; names of unequal length never do.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) ==
                      std::tolower(static_cast<unsigned char>(Y));
           });
}

// The text without the characters up to the blank at both ends (blanks, line ends, tabs).
std::string_view TrimText(std::string_view S)
{
    while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
    return S;
}

// The next text key after S: the last character steps like a counter digit ("A7" gives "A8",
// "9" gives "10", "A9" gives "A10", "19" gives "110"); a last character that is no digit gets a
// "1" after it ("K" gives "K1").
std::string NextTextKey(std::string S)
{
    // S must not be empty; GetNextID ensures this by turning an empty maximum into "0", which
    // steps to "1".
    char& Last = S.back();
    if (Last < '0' || Last > '9')
        S += '1';
    else if (Last == '9') {
        Last = '1';
        S += '0';
    } else
        ++Last;
    return S;
}

void WriteLibraryLog(const std::string& Line)
{
    // With no library log file set, nothing is written.
    if (LogFile.empty()) return;
    try {
        AppendLogLine(Line);
    } catch (const std::system_error&) {
        // A log that cannot be written must not turn a kept error into a failure.
    }
}

}  // namespace

Tx11AdoConnection::~Tx11AdoConnection()
{
    // A copy is iterated, so a dataset that detaches itself from ConnectionDestroyed does not
    // change the vector under the loop; Close runs afterwards, so the datasets are told before the
    // connection goes.
    for (IDataSetLink* D : std::vector<IDataSetLink*>(FDataSets)) D->ConnectionDestroyed();
    Close();
}

void Tx11AdoConnection::DoConnect()
{
    data::ConnectionParams Params = data::ConnectionParams::parse(ConnectionString);
    // An empty user or password given to Open leaves the connection string's own.
    if (FUserID && !FUserID->empty()) Params.user = *FUserID;
    if (FPassword && !FPassword->empty()) Params.password = *FPassword;
    FConn = data::connect(Params);
    // The first user is counted here; Open counts any further users without reconnecting.
    ++FTotalUsers;
}

void Tx11AdoConnection::DoDisconnect()
{
    FConn.reset();
    if (FTotalUsers > 0) --FTotalUsers;
}

void Tx11AdoConnection::Open()
{
    if (Connected())
        ++FTotalUsers;
    else
        DoConnect();
}

void Tx11AdoConnection::Open(const std::string& UserID, const std::string& Password)
{
    // The arguments reach DoConnect through these pointers; they are reset on every way out, a
    // throw included, so no pointer to the arguments outlives the call.
    FUserID = &UserID;
    FPassword = &Password;
    try {
        Open();
    } catch (...) {
        FUserID = FPassword = nullptr;
        throw;
    }
    FUserID = FPassword = nullptr;
}

void Tx11AdoConnection::Close()
{
    if (Connected()) DoDisconnect();
}

void Tx11AdoConnection::SetConnected(bool Value)
{
    if (Value)
        Open();
    else
        Close();
}

template <class F>
void Tx11AdoConnection::Guarded(F&& Work)
{
    // FConn must be set: every caller checks Connected first.
    data::Connection& C = *FConn;
    if (!C.inTransaction()) {
        Work(C);
        return;
    }
    // The depth taken before begin shows whether begin added a level: rollback runs only then, so
    // a failing begin does not undo the caller's own transaction.
    const int Depth = C.transactionDepth();
    try {
        C.begin();
        Work(C);
        C.commit();
    } catch (const data::Error&) {
        if (C.transactionDepth() > Depth) {
            try {
                // A failing rollback is ignored so that the first error, not the rollback's, is
                // rethrown.
                C.rollback();
            } catch (const data::Error&) {
            }
        }
        throw;
    }
}

void Tx11AdoConnection::LogSwallowed(const char* Source, const std::string& Message)
{
    // An unnamed component is logged under the class name, as in "Tx11AdoConnection.Exec".
    const std::string Where = (Name.empty() ? std::string("Tx11AdoConnection") : Name) + "." + Source;
    WriteLibraryLog("ERROR: " + Where + ": " + Message);
    data::reportSwallowedError(Where, Message);
}

template <class F>
bool Tx11AdoConnection::Swallow(const char* Source, F&& Work, const std::string& Suffix)
{
    try {
        Guarded(std::forward<F>(Work));
        return true;
    } catch (const data::Error& E) {
        // Only data::Error is caught; any other exception passes through without setting
        // ErrorMessage or writing a log line.
        ErrorMessage = E.what() + Suffix;
    }
    LogSwallowed(Source, ErrorMessage);
    return false;
}

Variant Tx11AdoConnection::DLookup(const std::string& TableName, const std::string& FieldName,
                                   const std::string& Criteria)
{
    if (!Connected()) return {};
    // Starts as the integer 0, so no row, no column, a NULL value or a swallowed failure all give
    // 0.
    Variant Result(0);
    std::string SQL = "Select " + FieldName + " From " + TableName;
    if (!IsBlank(Criteria)) SQL += " Where (" + Criteria + ")";
    Swallow("DLookup", [&](data::Connection& C) {
        data::ResultSet Rows = C.query(SQL);
        if (!Rows.empty() && !Rows.columns.empty() && !Rows.rows[0][0].isNull())
            Result = std::move(Rows.rows[0][0]);
    });
    return Result;
}

bool Tx11AdoConnection::DLookup(const std::string& SQL, std::span<Variant> Values)
{
    std::fill(Values.begin(), Values.end(), Variant());
    // A failing query leaves Rows null and ErrorMessage set, and Values stays cleared.
    std::unique_ptr<TRecordSet> Rows = OpenRecordSet(SQL, true);
    if (!Rows || Rows->isEmpty()) return false;
    // A column-count mismatch shows an error box instead of copying part of the row.
    if (static_cast<size_t>(Rows->fieldCount()) != Values.size()) {
        ShowError("DLookup: number of fields not the same as output array.");
        return false;
    }
    for (size_t i = 0; i < Values.size(); ++i) Values[i] = Rows->field(static_cast<int>(i)).asVariant();
    return true;
}

int Tx11AdoConnection::DCount(const std::string& TableName, const std::string& Criteria)
{
    // The alias names the count column; asInteger turns the 0 of a failed lookup into a count of
    // 0.
    return static_cast<int>(DLookup(TableName, "Count (*) As The_Total_Count", Criteria).asInteger());
}

Variant Tx11AdoConnection::DSum(const std::string& TableName, const std::string& FieldName,
                                const std::string& Criteria)
{
    Variant Result = DLookup(TableName, "Sum (" + FieldName + ") As The_Sum_Amount", Criteria);
    // The result is blank when not connected, since DLookup then returns an empty value.
    if (IsBlank(Result.asString())) Result = Variant("0");
    return Result;
}

Variant Tx11AdoConnection::DMax(const std::string& TableName, const std::string& FieldName,
                                const std::string& Criteria)
{
    return DLookup(TableName, "Max (" + FieldName + ") As The_Max_Value", Criteria);
}

Variant Tx11AdoConnection::DMin(const std::string& TableName, const std::string& FieldName,
                                const std::string& Criteria)
{
    return DLookup(TableName, "Min (" + FieldName + ") As The_Min_Value", Criteria);
}

Variant Tx11AdoConnection::GetNextID(const std::string& TableName, const std::string& FieldName,
                                     const std::string& Criteria)
{
    if (!Connected()) return {};
    // The field's type, from the table's columns.
    std::vector<data::ColumnInfo> Columns = FConn->columns(TableName);
    // A table for which no columns are reported counts as missing.
    if (Columns.empty()) throw data::DbError("Table '" + TableName + "' not found.");
    auto Field = std::find_if(Columns.begin(), Columns.end(),
                              [&](const data::ColumnInfo& C) { return SameName(C.name, FieldName); });
    if (Field == Columns.end()) throw data::DbError("Field '" + FieldName + "' not found.");

    // An empty maximum becomes "0"; a text maximum "A9" gives "A10", a number maximum "41" gives
    // 42.0.
    std::string S = DMax(TableName, FieldName, Criteria).asString();
    if (S.empty()) S.push_back('0');
    switch (Field->category) {
    case data::TypeCategory::Text:
        return Variant(NextTextKey(S));
    case data::TypeCategory::Number:
        return Variant(Variant(S).asFloat() + 1.0);
    case data::TypeCategory::Other:
        break;
    }
    // Reached only for TypeCategory::Other: an error box and an empty value, with no throw.
    ShowError("GetNextID error: Unsupported field data type.");
    return {};
}

std::string Tx11AdoConnection::NameLookup(const std::string& TableName, const std::string& Criteria,
                                          TBiDiMode BiDiMode, const std::string& ArabicField,
                                          const std::string& EnglishField)
{
    const std::string& Field = BiDiMode == bdRightToLeft ? ArabicField : EnglishField;
    if (!FieldExists(TableName, Field))
        ShowErrorAbort(BiDiText("ربما أحد أو كلا الحقلين [Name_a] و [Name_e] غير موجود.",
                                "Either [Name_a] or [Name_e] field doesn't exist."));
    std::string Result = DLookup(TableName, Field, Criteria).asString();
    // "0" is DLookup's result for no row or NULL and maps to ""; a stored name that is exactly "0"
    // also gives "".
    return Result == "0" ? std::string() : Result;
}

bool Tx11AdoConnection::Exec(const std::string& Script)
{
    if (!Connected()) return false;
    for (std::string_view Piece : data::sql::splitStatements(Script)) {
        // Blank pieces, such as the one after a trailing ';', are skipped and run nothing.
        std::string_view Statement = TrimText(Piece);
        if (Statement.empty()) continue;
        // Each statement gets its own Swallow, so inside a transaction each runs under a savepoint
        // of its own.
        if (!Swallow("Exec", [&](data::Connection& C) { C.execute(Statement); })) return false;
    }
    return true;
}

std::unique_ptr<TRecordSet> Tx11AdoConnection::OpenRecordSet(const std::string& SQL, bool Readonly)
{
    if (!Connected()) return nullptr;
    auto Rows = std::make_unique<TRecordSet>();
    Rows->SetConnection(this);
    Rows->setCommandText(SQL);
    Rows->readOnly = Readonly;
    // The lambda ignores its connection argument: the dataset opens through the connection given
    // by SetConnection, while Guarded still supplies the savepoint; ErrorMessage gets a line break
    // and the SQL appended.
    if (!Swallow("OpenRecordSet", [&](data::Connection&) { Rows->open(); }, "\r\n" + SQL)) return nullptr;
    return Rows;
}

bool Tx11AdoConnection::FieldExists(const std::string& TableName, const std::string& FieldName)
{
    if (!Connected()) return false;
    for (const data::ColumnInfo& C : FConn->columns(TableName))
        if (SameName(C.name, FieldName)) return true;
    return false;
}

bool Tx11AdoConnection::TableExists(const std::string& TableName)
{
    if (!Connected()) return false;
    for (const std::string& T : FConn->tables())
        if (SameName(T, TableName)) return true;
    return false;
}

void Tx11AdoConnection::OpenSettingsTable()
{
    try {
        if (!Connected()) throw data::DbError("The connection is not open.");
        // A query that can return no rows serves only to prove the table is readable.
        Guarded([](data::Connection& C) { C.query("Select * From Settings Where 1 = 0"); });
    } catch (const data::Error& E) {
        WriteLibraryLog("ERROR: " + Name + ".OpenSettingsTable" + "\r\n" + E.what());
        data::reportSwallowedError(Name + ".OpenSettingsTable", E.what());
    }
}

data::ResultSet Tx11AdoConnection::LocateSetting(int Setting_id)
{
    if (!Connected()) throw data::DbError("The Settings table cannot be read: the connection is not open.");
    data::ResultSet Rows = FConn->query("Select * From Settings Where Setting_id = ?", {Setting_id});
    // Several rows share an id when settings are kept per user: the global one (user 0 of
    // department 0) comes first, as the table's key orders them.
    const int Dept = Rows.indexOf("Dept_ID"), User = Rows.indexOf("User_ID");
    auto Order = [&](const data::Row& R) {
        // A missing Dept_ID or User_ID column counts as 0 for every row.
        return std::pair(Dept < 0 ? 0 : R[Dept].asInteger(), User < 0 ? 0 : R[User].asInteger());
    };
    // With rows (Dept 1, User 5) and (0, 0) the pair comparison keeps (0, 0); at most one row is
    // ever returned.
    if (Rows.rows.size() > 1) {
        auto First = std::min_element(Rows.rows.begin(), Rows.rows.end(),
                                      [&](const data::Row& A, const data::Row& B) { return Order(A) < Order(B); });
        data::Row Keep = std::move(*First);
        Rows.rows.clear();
        Rows.rows.push_back(std::move(Keep));
    }
    return Rows;
}

Variant Tx11AdoConnection::ReadSetting(int Setting_id, const Variant& Default)
{
    Variant Result = Default;
    if (Connected()) {
        // OpenSettingsTable only logs an unreadable table; LocateSetting's errors are not
        // swallowed here.
        OpenSettingsTable();
        data::ResultSet Row = LocateSetting(Setting_id);
        if (!Row.empty())
            Result = Row.value(0, "Setting_value");
        else
            SaveSetting(Setting_id, "", Default);
    }
    // An empty text counts like NULL: both give the default.
    if (Result.isNullOrEmpty() || (Result.type() == data::ValueType::Text && Result.text().empty()))
        Result = Default;
    return Result;
}

void Tx11AdoConnection::SaveSetting(int Setting_id, const std::string& SettingName, const Variant& Value)
{
    OpenSettingsTable();
    if (!Connected()) throw data::DbError("The Settings table cannot be written: the connection is not open.");
    // The value as it stands, in UTF-8: nothing is lost to a code page.
    const Variant Text = Value.isNullOrEmpty() ? Variant::null() : Variant(Value.asString());
    data::Connection& C = *FConn;
    // The lookup and the insert or update run in one transaction, committed only after the write
    // succeeds.
    data::Transaction Tx(C);
    data::ResultSet Row = LocateSetting(Setting_id);
    if (Row.empty()) {
        C.execute("Insert Into Settings (Setting_id, Setting_name, Setting_value) Values (?, ?, ?)",
                  {Setting_id, SettingName, Text});
    } else {
        std::string SQL = "Update Settings Set Setting_value = ?";
        std::vector<Variant> Params{Text};
        // A stored name is never overwritten; only an empty one takes the given name.
        if (Row.value(0, "Setting_name").asString().empty() && !SettingName.empty()) {
            SQL += ", Setting_name = ?";
            Params.emplace_back(SettingName);
        }
        // The row is found again by the table's key (Setting_id alone when it has none).
        std::vector<std::string> Key = C.primaryKey("Settings");
        // Without a primary key, Setting_id alone picks the row; with per-user rows the full key
        // picks the row LocateSetting kept.
        if (Key.empty()) Key = {"Setting_id"};
        for (size_t I = 0; I < Key.size(); ++I) {
            SQL += (I == 0 ? " Where " : " And ") + Key[I] + " = ?";
            Params.push_back(Row.value(0, Key[I]));
        }
        C.execute(SQL, Params);
    }
    Tx.commit();
}

void Tx11AdoConnection::Refresh()
{
    // A copy is iterated, so a dataset that attaches or detaches during Requery does not disturb
    // the loop.
    const std::vector<IDataSetLink*> DataSets = FDataSets;
    for (IDataSetLink* D : DataSets) {
        if (!D->IsBrowsing()) continue;
        try {
            D->Requery();
        } catch (const data::Error& E) {
            LogSwallowed("Refresh", E.what());
        }
    }
}

void Tx11AdoConnection::AttachDataSet(IDataSetLink* DataSet)
{
    // A dataset that is already attached is not added twice.
    if (std::find(FDataSets.begin(), FDataSets.end(), DataSet) == FDataSets.end())
        FDataSets.push_back(DataSet);
}

void Tx11AdoConnection::DetachDataSet(IDataSetLink* DataSet)
{
    // Removes every occurrence; a dataset that is not attached leaves the list unchanged.
    std::erase(FDataSets, DataSet);
}
