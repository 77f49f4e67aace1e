#include "shell/FirstRun.h"

#include <filesystem>

#include "core/Common_Types.h"
#include "library/T11.h"
#include "shell/ClubDatabase.h"
#include "shell/DBConnectionModule.h"

namespace {

constexpr const char* kDefaultDataSource = "MorvanellWeb";

// The server that the ini file's section "Connection" names gets its club database when it has
// none of that name yet.
void PrepareServerDatabase(TFirstRun& Result, const std::string& DatabasePath)
{
    TMMConnectionSettings server;
    server.InitConn();
    server.ReadDBSettings("", DatabasePath);
    Result.DataSource = server.DatabaseName;
    if (IsBlank(server.DatabaseName))
        return;
    const auto params = TZEMAdoConnection::ServerConnectionParams(server.ServerName, server.SQLUsr, server.SQlpasswrd,
                                                                  "Master", server.Persist_Security_Info);
    const bool exists = !data::connect(params)
                             ->query("SELECT 1 FROM pg_database WHERE datname = ?", {server.DatabaseName})
                             .empty();
    if (exists)
        return;
    const auto init = DefaultClubInitialData(DatabasePath);
    CreateClubDatabaseOnServer(params, server.DatabaseName, &init);
    Result.Created = true;
    Result.DatabaseFile = server.DatabaseName + " on " + server.ServerName;
}

}  // namespace

std::string DatabaseFolderOf(const std::string& StartPath)
{
    const std::string start = IncludeTrailingPathDelimiter(StartPath);
    const TIniFile ini(start + "files/DatabasePath.ini");
    std::string value = FixPathDelimiters(ini.ReadString("path", "current", "files"));
    if (value.size() >= 2 && value[1] == ':' && std::isalpha(static_cast<unsigned char>(value[0])))
        value = value.substr(2);
    if (value.empty())
        return start;
    if (value.front() == '/')
        return IncludeTrailingPathDelimiter(value);
    std::filesystem::path base(start);
    base = base.parent_path();  // the start folder without its trailing '/'
    while (true) {
        if (value.rfind("./", 0) == 0) {
            value.erase(0, 2);
        } else if (value.rfind("../", 0) == 0) {
            value.erase(0, 3);
            base = base.parent_path();
        } else {
            break;
        }
    }
    return IncludeTrailingPathDelimiter((base / value).string());
}

TFirstRun PrepareFirstRun(const std::string& DatabasePath)
{
    TFirstRun result;
    result.DataSource = ReadIni("Connection", "DataSource", "");
    if (!IsBlank(result.DataSource))
        return result;
    if (ReadIni("Connection", "Host", "***") != "***") {
        PrepareServerDatabase(result, DatabasePath);
        return result;
    }
    bool created = false;
    result.DatabaseFile = EnsureDefaultClubDatabase(DatabasePath, &created);
    result.Created = created;
    TMMConnectionSettings definition;
    definition.InitConn();
    definition.DatabaseName = kDefaultDataSource;
    definition.Description = "Club database";
    definition.EngineType = etAccess;
    definition.DataPath = "";  // the database folder, wherever the installation is moved
    if (!definition.SaveDBSettings(DatabasePath))
        throw std::runtime_error("Database.ini in " + DatabasePath + " cannot be written.");
    WriteIni("Connection", "DataSource", kDefaultDataSource);
    result.DataSource = kDefaultDataSource;
    return result;
}
