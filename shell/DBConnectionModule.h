#pragma once
// TZEMAdoConnection: finds and opens the session's club database, and creates new ones.
//
// This unit holds the creation operations the new-database wizard calls: a new file database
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

#include <memory>
#include <string>

#include "core/Common_Types.h"
#include "library/Tx11AdoConnection.h"
#include "platform/data/Connection.h"

class TZEMAdoConnection {
public:
    TBiDiMode BiDiMode = bdLeftToRight;
    std::unique_ptr<TMMConnectionSettings> ConnectionSettings;
    Tx11AdoConnection* MyConn = nullptr; // no operation sets or reads it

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
};
