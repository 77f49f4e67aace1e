#pragma once
// TZEMAdoConnection: finds and opens the session's club database, and creates new ones.
//
// The connect road (DoConnectDB): the data source named in the program's ini file (section
// "Connection", key "DataSource"; or a server named in that section) is looked up in Database.ini
// of the database folder and opened on the session's connection; the session's SQL dialect values
// follow its engine, and the data source is remembered for the next session. When nothing is
// configured the new-database wizard is offered; when the open fails the user is told, and asked
// whether to create a new connection. Nothing waits for the user: the question's answer is handled
// in its callback, after DoConnectDB has returned False.
//
// This unit also holds the creation operations the new-database wizard calls: a new file database
// (SQLite, the "Access" engine of the settings) and a new server database (PostgreSQL, the "SQL
// Server" engine), each with the schema, the database functions and the first rows, and the
// first group, user and settings (WriteInitialData). A creation is all or nothing: when it fails
// it says so and leaves no file or database behind.
//
// Messages go to the session's main form, in Arabic when BiDiMode is right to left, else in
// English; the reasons of failures also go to the program log.
//
// Not here: the attachment of database files (PostgreSQL cannot attach loose data files) and the
// explicit data file placement (UseSQLAnotherDBPath; the server places its files itself).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Common_Types.h"
#include "library/Tx11AdoConnection.h"
#include "platform/data/Connection.h"

class TZEMAdoConnection {
public:
    // DoConnectDB opens SessionConn, or when it is not given the current session's Conn; the
    // object does not own it.
    explicit TZEMAdoConnection(Tx11AdoConnection* SessionConn = nullptr);
    ~TZEMAdoConnection();
    TZEMAdoConnection(const TZEMAdoConnection&) = delete;
    TZEMAdoConnection& operator=(const TZEMAdoConnection&) = delete;

    TBiDiMode BiDiMode = bdLeftToRight;
    std::unique_ptr<TMMConnectionSettings> ConnectionSettings;
    Tx11AdoConnection* MyConn = nullptr; // no operation sets or reads it

    // Opens the session's connection on the configured data source (see the top of this file).
    // True when it is open.
    bool DoConnectDB();
    // Offers the new-database wizard (the session shows it modally; nothing waits for it) and
    // returns nothing: the session that offered it stays unconnected.
    TMMConnectionSettings* CreateNewConn();
    // Opens the session's connection on ConnectionSettings; on success remembers the data source
    // in Database.ini and the ini file. A failure is shown ("Error in Datbase Connecttion.") and
    // logged with its reason.
    bool OpenMainModuleSpecificConnection();

    // The connection string of a server database ("Data Source", the login or the server's own
    // login of the program's system user, "Initial Catalog"); values that would cut the string are
    // quoted.
    std::string GetSQLConnectionStr(const std::string& ServerName, const std::string& SQLUsr,
                                    const std::string& SQlpasswrd, const std::string& DBName,
                                    bool Persist_Security_Info);
    // A new open connection to a server database, or to a database file; nothing when it cannot be
    // opened (the reason is logged).
    std::unique_ptr<Tx11AdoConnection> GetSQLADOConnection(const std::string& ServerName, const std::string& SQLUsr,
                                                           const std::string& SQlpasswrd, const std::string& DBName,
                                                           bool Persist_Security_Info);
    std::unique_ptr<Tx11AdoConnection> GetAccessADOConnection(const std::string& DBFile, const std::string& Password);
    // Every database is accepted.
    bool ValidateApplicationDatabase(Tx11AdoConnection& Conn);
    // The connection's user tables and views.
    void FillTableList(std::vector<std::string>& TablesList, Tx11AdoConnection& DBConnection);
    // The table's field names, each as a quoted name, joined by ",".
    std::string GetTableFields(const std::string& TableName, Tx11AdoConnection& DBConnection);
    // The connection string OpenMainModuleSpecificConnection would use; "" for an unknown engine.
    std::string GetSpecificConnection();
    // As OpenMainModuleSpecificConnection on a connection of its own, closed again afterwards.
    bool OpenSpecificConnection();

    // The file of a file database's definition: DataPath (the database folder when empty) and the
    // name with the file database's extension.
    static std::string DatabaseFileOf(const TMMConnectionSettings& Settings);

    // The schema script of the engine as one text, statements separated by ";" and a line break:
    // the tables, indexes and first rows, and for the server database its functions. The script
    // is made without comments, so nothing is stripped from it (stripping "//" would cut the
    // web address among the first rows).
    std::string ReadSQL(TMMDBEnginType DBEnginType, bool WithInitData);

    // Creates vConnSet.DataPath + vConnSet.DatabaseName + ".db" with the first group and user of
    // vConnSet; on success vConnSet.ConnectionString names it. An existing file is never replaced.
    bool CreateNewAccessDatabase(TMMConnectionSettings& vConnSet);

    // Creates the database DatabaseName on the server, with the first group and user of vConnSet
    // when its InitUSerData is set. SQLDataPath, SQLLogPath and WithInitData are not used.
    bool CreateNewSQLServerDatabase(const std::string& DatabaseName, const std::string& SQLDataPath,
                                    const std::string& SQLLogPath, bool Persist_Security_Info,
                                    const std::string& ServerName, const std::string& SQLUsr,
                                    const std::string& SQlpasswrd, TMMConnectionSettings& vConnSet,
                                    bool WithInitData);

    // Drops the database DatabaseName on the server.
    bool DropSQLDB(const std::string& DatabaseName, bool Persist_Security_Info, const std::string& ServerName,
                   const std::string& SQLUsr, const std::string& SQlpasswrd);

    // The first group (id 1) and user (id 2) of a new database and its first five settings.
    // Throws data::Error when a row cannot be written; the creation that called it then fails.
    void WriteInitialData(Tx11AdoConnection& Conn, const std::string& GroupName, const std::string& AdminName,
                          const std::string& AdminPassword);

    // How a server is reached: ServerName is "host", "host:port" or "host,port"; with
    // Persist_Security_Info (the server's own login of the program's system user) no user name
    // or password is sent. The database "Master" is the server's maintenance database "postgres".
    static data::ConnectionParams ServerConnectionParams(const std::string& ServerName, const std::string& SQLUsr,
                                                         const std::string& SQlpasswrd, const std::string& DBName,
                                                         bool Persist_Security_Info);

private:
    std::string Text(const char* Arabic, const char* English) const;
    // The connection string of ConnectionSettings; sets the session's dialect values for its
    // engine. Empty for an unknown engine.
    std::string SpecificConnectionString(bool SetDialect);
    // Opens Conn (errors shown and logged); True when it is open.
    bool OpenWith(Tx11AdoConnection& Conn);
    // Remembers ConnectionSettings as the data source of the next sessions.
    void RememberDataSource();

    Tx11AdoConnection* FSessionConn = nullptr;
    // Lets a question's callback know whether this object still exists.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// The number written to the ini key "Language"/"LastLanguage" when the wizard is offered.
extern uint8_t LastLanguage;

// The new-database wizard the connection set-up offers: its unit installs it at start-up. Until
// then, offering it says that it is not available yet.
void SetNewConnectionWizard(std::function<void()> ShowWizard);
