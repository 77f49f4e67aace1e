#pragma once
// Tx11AdoConnection: the system's database connection, with domain functions in the style of a
// desktop database (look up one value, count, sum, maximum, minimum, next free number), a script
// runner, a record-set factory, the key/value Settings table and a count of its users.
//
// The domain functions never raise a database error: they keep its text in ErrorMessage, write it
// to the library log and return a neutral result (0, "0", False, nothing). Under strict mode
// (MORVANELL_STRICT=1, as the tests run) such a swallowed error also throws
// data::StrictModeError, so that a statement that fails on one engine cannot pass as a zero.
// When a transaction is open on the connection, each swallowing call runs under a savepoint of
// its own, so that its failure leaves the transaction usable on both engines.
//
// Threads: an instance belongs to one session and is used by one thread at a time; it takes no
// lock. A worker thread opens a connection of its own.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/data/Connection.h"
#include "platform/data/Value.h"

using Variant = data::Value;

// Text direction of a control or a form.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// The dataset OpenRecordSet hands over (library/Tx60ADODataSet.h): all rows of the query in
// memory, editable unless read-only, bound to the connection.
class Tx60ADODataSet;
using TRecordSet = Tx60ADODataSet;

class Tx11AdoConnection {
public:
    // A dataset that stays attached to the connection while it is open; Refresh re-queries those
    // that are browsing.
    class IDataSetLink {
    public:
        virtual ~IDataSetLink() = default;
        virtual bool IsBrowsing() const = 0;
        virtual void Requery() = 0;
        // The connection is going away: the dataset must not use it any more.
        virtual void ConnectionDestroyed() {}
    };

    Tx11AdoConnection() = default;
    explicit Tx11AdoConnection(std::string Name) : Name(std::move(Name)) {}
    virtual ~Tx11AdoConnection();
    Tx11AdoConnection(const Tx11AdoConnection&) = delete;
    Tx11AdoConnection& operator=(const Tx11AdoConnection&) = delete;

    // The component's name (it names the connection in log lines).
    std::string Name;
    // What Open connects to: see data::ConnectionParams::parse for its keys.
    std::string ConnectionString;
    // The text of the last failure met by DLookup, Exec or OpenRecordSet; a later success does not
    // clear it.
    std::string ErrorMessage;

    // Opening counts one further user when the connection is already open, then connects when it
    // is not. A connection that cannot be made throws data::DbError.
    void Open();
    // As Open, with the user and password in place of those of the connection string.
    void Open(const std::string& UserID, const std::string& Password);
    void Close();
    bool Connected() const { return FConn != nullptr; }
    void SetConnected(bool Value);
    int TotalUsers() const { return FTotalUsers; }

    // The open connection's engine and driver; nullptr when not connected.
    data::Connection* Driver() const { return FConn.get(); }

    // First column of the first row of "Select FieldName From TableName [Where (Criteria)]": the
    // integer 0 when there is no row or the value is NULL or the select fails; empty when not
    // connected.
    Variant DLookup(const std::string& TableName, const std::string& FieldName,
                    const std::string& Criteria);
    // The first row of the SQL copied into Values (all cleared first); False when there is no row,
    // the select fails, or the number of columns differs from the length of Values (then also
    // an error box).
    bool DLookup(const std::string& SQL, std::span<Variant> Values);
    int DCount(const std::string& TableName, const std::string& Criteria);
    // The sum; the text "0" when the result is blank (not connected).
    Variant DSum(const std::string& TableName, const std::string& FieldName,
                 const std::string& Criteria);
    Variant DMax(const std::string& TableName, const std::string& FieldName,
                 const std::string& Criteria);
    Variant DMin(const std::string& TableName, const std::string& FieldName,
                 const std::string& Criteria);
    // The next free value of a key field: the maximum plus one as a float for number columns,
    // the maximum's text stepped on its last character for text columns ("A9" gives "A10").
    // Other types show an error box and give an empty result. A missing table or field throws
    // data::DbError.
    Variant GetNextID(const std::string& TableName, const std::string& FieldName,
                      const std::string& Criteria);
    // The Arabic or the English name by the direction, "" when no row matches; a missing field
    // shows an error box and ends the current action silently.
    std::string NameLookup(const std::string& TableName, const std::string& Criteria,
                           TBiDiMode BiDiMode, const std::string& ArabicField,
                           const std::string& EnglishField);

    // Runs the script's statements in turn, cut at each ';' that stands outside quotes and
    // comments. False at the first failing statement (those before it stay done); True when all
    // ran or the script is blank; False when not connected.
    bool Exec(const std::string& Script);
    // A new dataset on the connection, opened on the SQL (read-only or editable); nothing when not
    // connected or the query fails (ErrorMessage then holds the error, a line break and the SQL).
    // The caller owns it.
    std::unique_ptr<TRecordSet> OpenRecordSet(const std::string& SQL, bool Readonly);

    // Names compared without regard to letter case; user tables and views only. False when not
    // connected.
    bool FieldExists(const std::string& TableName, const std::string& FieldName);
    bool TableExists(const std::string& TableName);

    // Checks that the Settings table can be read; a failure is written to the library log as
    // "ERROR: <Name>.OpenSettingsTable", a line break and the message, and goes no further.
    void OpenSettingsTable();
    // The Setting_value of the Settings row of the id (the global row first); a missing row is
    // inserted with an empty name and the default. NULL or empty gives the default. Not connected:
    // the default.
    Variant ReadSetting(int Setting_id, const Variant& Default);
    // Writes the row of the id (inserted when missing); its name is set when empty. The value is
    // kept as UTF-8 text, unchanged. Throws data::DbError when not connected or the write fails.
    void SaveSetting(int Setting_id, const std::string& SettingName, const Variant& Value);

    // Re-queries every attached dataset that is browsing; an error of one is logged and the rest
    // go on.
    void Refresh();
    void AttachDataSet(IDataSetLink* DataSet);
    void DetachDataSet(IDataSetLink* DataSet);

protected:
    // Connects and counts the user; disconnects and counts one user less (never below 0).
    virtual void DoConnect();
    virtual void DoDisconnect();

private:
    // Runs Work; a database error becomes ErrorMessage (with Suffix), is logged as swallowed by
    // Source and gives false. Inside a transaction the work runs under a savepoint.
    template <class F>
    bool Swallow(const char* Source, F&& Work, const std::string& Suffix = {});
    // Runs Work, under a savepoint when a transaction is open; errors pass on.
    template <class F>
    void Guarded(F&& Work);
    void LogSwallowed(const char* Source, const std::string& Message);
    // The Settings row of the id with its key values; empty when there is none.
    data::ResultSet LocateSetting(int Setting_id);

    std::unique_ptr<data::Connection> FConn;
    // The user and password of Open(UserID, Password) while it connects.
    const std::string* FUserID = nullptr;
    const std::string* FPassword = nullptr;
    int FTotalUsers = 0;
    std::vector<IDataSetLink*> FDataSets;
};
