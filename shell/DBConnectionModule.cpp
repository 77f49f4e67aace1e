#include "shell/DBConnectionModule.h"

#include "core/CoreNotify.h"
#include "core/CoreSession.h"
#include "platform/data/Error.h"
#include "shell/ClubDatabase.h"
#include "shell/ClubSchema.h"
#include "shell/DBRoutines.h"

namespace {

constexpr const char* CreateErrorA = "خطأ عند إنشاء قاعدة البيانات.";
constexpr const char* CreateErrorE = "Error While Creating Database.";
constexpr const char* NoDropAuthorityA = "لا توجد صلاحية لحذف قاعدة بيانات الإس كيو إل.برجاء إخبار مدير النظام لحذفها.";
constexpr const char* NoDropAuthorityE =
    "No Authority to Delete the MS SQL Server Database,Please tell Administrator to delete it Manualy.";

std::string SessionDatabasePath()
{
    const auto* session = FindCoreSession();
    return session ? session->DatabasePath : std::string();
}

} // namespace

std::string TZEMAdoConnection::Text(const char* Arabic, const char* English) const
{
    return BiDiMode == bdLeftToRight ? English : Arabic;
}

data::ConnectionParams TZEMAdoConnection::ServerConnectionParams(const std::string& ServerName,
                                                                 const std::string& SQLUsr,
                                                                 const std::string& SQlpasswrd,
                                                                 const std::string& DBName,
                                                                 bool Persist_Security_Info)
{
    data::ConnectionParams params;
    params.engine = data::Engine::Postgres;
    params.database = (DBName.empty() || DBName == "Master" || DBName == "master") ? "postgres" : DBName;
    params.host = ServerName;
    const auto cut = ServerName.find_last_of(",:");
    if (cut != std::string::npos) {
        params.host = ServerName.substr(0, cut);
        params.port = ServerName.substr(cut + 1);
    }
    if (!Persist_Security_Info) {
        params.user = SQLUsr;
        params.password = SQlpasswrd;
    }
    return params;
}

std::string TZEMAdoConnection::ReadSQL(TMMDBEnginType DBEnginType, bool /*WithInitData*/)
{
    const auto engine = DBEnginType == etSQLServer ? data::Engine::Postgres : data::Engine::Sqlite;
    std::string script;
    for (const auto& sql : ClubSchema::SchemaStatements(engine))
        script += sql + ";\r\n";
    for (const auto& sql : DBRoutines::RoutineStatements(engine))
        script += sql + ";\r\n";
    return script;
}

void TZEMAdoConnection::WriteInitialData(Tx11AdoConnection& Conn, const std::string& GroupName,
                                         const std::string& AdminName, const std::string& AdminPassword)
{
    if (!Conn.Connected())
        throw data::DbError("The database connection is not open.");
    WriteClubInitialData(*Conn.Driver(), GroupName, AdminName, AdminPassword, SessionDatabasePath());
}

bool TZEMAdoConnection::CreateNewAccessDatabase(TMMConnectionSettings& vConnSet)
{
    try {
        const TClubInitialData init{vConnSet.AdminGroupName, vConnSet.AdminUserName, vConnSet.AdminUserPass,
                                    SessionDatabasePath()};
        const auto params
            = CreateClubDatabaseFile(ClubDatabaseFileName(vConnSet.DataPath, vConnSet.DatabaseName), &init);
        vConnSet.ConnectionString = params.toString();
        return true;
    } catch (const data::Error& e) {
        core_notify::Log(std::string(CreateErrorE) + " " + e.what());
        core_notify::Error(Text(CreateErrorA, CreateErrorE));
        return false;
    }
}

bool TZEMAdoConnection::CreateNewSQLServerDatabase(const std::string& DatabaseName, const std::string& /*SQLDataPath*/,
                                                   const std::string& /*SQLLogPath*/, bool Persist_Security_Info,
                                                   const std::string& ServerName, const std::string& SQLUsr,
                                                   const std::string& SQlpasswrd, TMMConnectionSettings& vConnSet,
                                                   bool /*WithInitData*/)
{
    const auto server = ServerConnectionParams(ServerName, SQLUsr, SQlpasswrd, "Master", Persist_Security_Info);
    try {
        data::connect(server);
    } catch (const data::Error& e) {
        core_notify::Log(std::string(CreateErrorE) + " " + e.what());
        core_notify::Error(Text(CreateErrorA, CreateErrorE));
        return false;
    }
    try {
        const TClubInitialData init{vConnSet.AdminGroupName, vConnSet.AdminUserName, vConnSet.AdminUserPass,
                                    SessionDatabasePath()};
        CreateClubDatabaseOnServer(server, DatabaseName, vConnSet.InitUSerData ? &init : nullptr);
        return true;
    } catch (const data::Error& e) {
        core_notify::Log(std::string(e.what()) + CreateErrorE);
        core_notify::Error(e.what() + Text(CreateErrorA, CreateErrorE));
        return false;
    }
}

bool TZEMAdoConnection::DropSQLDB(const std::string& DatabaseName, bool Persist_Security_Info,
                                  const std::string& ServerName, const std::string& SQLUsr,
                                  const std::string& SQlpasswrd)
{
    try {
        DropClubDatabaseOnServer(
            ServerConnectionParams(ServerName, SQLUsr, SQlpasswrd, "Master", Persist_Security_Info), DatabaseName);
        return true;
    } catch (const data::Error& e) {
        core_notify::Log(std::string(NoDropAuthorityE) + " " + e.what());
        core_notify::Error(Text(NoDropAuthorityA, NoDropAuthorityE));
        return false;
    }
}
