/*
 * Decides which club database the program uses on its first run and records that choice in the ini
 * file. PrepareFirstRun reads the ini's "Connection" section and takes one of three paths. A
 * DataSource that is already set ends the work. A Host key sends it to PrepareServerDatabase,
 * which looks the name up on the server and creates the database there with default data when it
 * is missing. Otherwise it makes sure the default local database exists, writes its definition to
 * Database.ini and names it as the data source.
 */
#include "shell/FirstRun.h"

#include "core/Common_Types.h"
#include "library/T11.h"
#include "shell/ClubDatabase.h"
#include "shell/DBConnectionModule.h"
#include "shell/MainModule.h"

namespace {

// Used both as the definition's DatabaseName and as the ini's DataSource, so Database.ini and the
// ini name the same entry.
constexpr const char* kDefaultDataSource = "MorvanellWeb";

// The server that the ini file's section "Connection" names gets its club database when it has
// none of that name yet.
void PrepareServerDatabase(TFirstRun& Result, const std::string& DatabasePath)
{
    TMMConnectionSettings server;
    server.InitConn();
    server.ReadDBSettings("", DatabasePath);
    // DataSource is set even when nothing gets created; a blank name returns with Created false
    // and DataSource empty.
    Result.DataSource = server.DatabaseName;
    if (IsBlank(server.DatabaseName))
        return;
    // Connects to "Master" rather than to the club database, because the club database may not
    // exist yet.
    const auto params = TZEMAdoConnection::ServerConnectionParams(server.ServerName, server.SQLUsr, server.SQlpasswrd,
                                                                  "Master", server.Persist_Security_Info);
    // An empty result from pg_database means no database of that name exists on the server.
    const bool exists = !data::connect(params)
                             ->query("SELECT 1 FROM pg_database WHERE datname = ?", {server.DatabaseName})
                             .empty();
    if (exists)
        return;
    const auto init = DefaultClubInitialData(DatabasePath);
    CreateClubDatabaseOnServer(params, server.DatabaseName, &init);
    Result.Created = true;
    // For example, database "Club" on server "srv1" reads "Club on srv1".
    Result.DatabaseFile = server.DatabaseName + " on " + server.ServerName;
}

}  // namespace

std::string DatabaseFolderOf(const std::string& StartPath)
{
    const std::string start = IncludeTrailingPathDelimiter(StartPath);
    const TIniFile ini(ResolvePathCase(start + "files/DatabasePath.ini"));
    // The key defaults to "files" when DatabasePath.ini lacks it; the folder is resolved against
    // the start path, which has gained a trailing delimiter.
    return TUniMainModule::ResolveDatabasePath(start, ini.ReadString("path", "current", "files"));
}

TFirstRun PrepareFirstRun(const std::string& DatabasePath)
{
    TFirstRun result;
    result.DataSource = ReadIni("Connection", "DataSource", "");
    if (!IsBlank(result.DataSource))
        return result;
    // "***" is only a sentinel default, so a Host key that is present selects the server path,
    // even with an empty value.
    if (ReadIni("Connection", "Host", "***") != "***") {
        PrepareServerDatabase(result, DatabasePath);
        return result;
    }
    bool created = false;
    // Sets created only when the file is made now; an existing file keeps Created false.
    result.DatabaseFile = EnsureDefaultClubDatabase(DatabasePath, &created);
    result.Created = created;
    TMMConnectionSettings definition;
    definition.InitConn();
    definition.DatabaseName = kDefaultDataSource;
    definition.Description = "Club database";
    definition.EngineType = etAccess;
    definition.DataPath = "";  // the database folder, wherever the installation is moved
    // Database.ini is written before the ini names the data source, so a throw here leaves
    // DataSource blank and the next run repeats these steps.
    if (!definition.SaveDBSettings(DatabasePath))
        throw std::runtime_error("Database.ini in " + DatabasePath + " cannot be written.");
    WriteIni("Connection", "DataSource", kDefaultDataSource);
    result.DataSource = kDefaultDataSource;
    return result;
}
