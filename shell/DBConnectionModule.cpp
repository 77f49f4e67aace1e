/*
 * Implements TZEMAdoConnection's connect road and the creation and dropping of club databases.
 * DoConnectDB reads the data source from the ini file, loads ConnectionSettings and hands over to
 * OpenMainModuleSpecificConnection. That method builds the engine's connection string with
 * SpecificConnectionString, opens it through OpenWith and, on success, remembers the data source
 * with RememberDataSource. Creation and dropping reach the server through ServerConnectionParams,
 * which maps the settings' "SQL Server" engine onto PostgreSQL parameters, while file databases
 * are SQLite. Creation failures arrive as data::Error and are logged and shown, not rethrown; the
 * wizard sits in a static that SetNewConnectionWizard fills and OfferWizard calls.
 */
#include "shell/DBConnectionModule.h"

#include "core/CoreNotify.h"
#include "core/CoreSession.h"
#include "core/LangMessages.h"
#include "core/SessionData.h"
#include "library/MsgBoxes.h"
#include "library/T11.h"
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

// Folder of the current core session's database; when no session is found the folder is empty, and
// the callers below pass that empty folder on.
std::string SessionDatabasePath()
{
    const auto* session = FindCoreSession();
    return session ? session->DatabasePath : std::string();
}

constexpr const char* ConnectErrorA = "خطأ فى الإتصال بقاعدة البيانات.";
constexpr const char* ConnectErrorE = "Error in Datbase Connecttion.";
constexpr const char* NoWizardA = "معالج إنشاء قاعدة بيانات جديدة غير متوفر بعد.";
constexpr const char* NoWizardE = "The new-database wizard is not available yet.";

// A function-local static is built on first use, so installing the wizard works whatever order the
// units are initialised in; an empty function means no wizard is installed.
std::function<void()>& Wizard()
{
    static std::function<void()> wizard;
    return wizard;
}

// Shows the wizard, or says that there is none yet.
void OfferWizard()
{
    // The current LastLanguage value is written before the wizard runs, whether or not a wizard is
    // installed.
    WriteIni("Language", "LastLanguage", static_cast<int>(LastLanguage));
    if (Wizard())
        Wizard()();
    else
        MsgBoxes().Information("", LangText(NoWizardA, NoWizardE));
}

// Uses the data layer's quoting for a key=value connection string, so that a value cannot end its
// pair early.
std::string Quoted(const std::string& Value) { return data::quoteConnectionValue(Value); }

} // namespace

uint8_t LastLanguage = 0;

void SetNewConnectionWizard(std::function<void()> ShowWizard) { Wizard() = std::move(ShowWizard); }

TZEMAdoConnection::TZEMAdoConnection(Tx11AdoConnection* SessionConn) : FSessionConn(SessionConn) {}

TZEMAdoConnection::~TZEMAdoConnection() = default;

// Only bdLeftToRight picks English; any other BiDiMode value gives the Arabic text.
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
    // An empty name and both spellings "Master" and "master" become "postgres": DBName "master"
    // gives database "postgres", while DBName "Club" stays "Club".
    params.database = (DBName.empty() || DBName == "Master" || DBName == "master") ? "postgres" : DBName;
    params.host = ServerName;
    // The last ',' or ':' splits host from port: "srv:5433" gives host "srv" and port "5433", and
    // "srv,5433" gives the same. Without either character the port stays unset.
    const auto cut = ServerName.find_last_of(",:");
    if (cut != std::string::npos) {
        params.host = ServerName.substr(0, cut);
        params.port = ServerName.substr(cut + 1);
    }
    // With Persist_Security_Info, user and password stay empty so the server's own login applies,
    // and the given credentials are ignored.
    if (!Persist_Security_Info) {
        params.user = SQLUsr;
        params.password = SQlpasswrd;
    }
    return params;
}

std::string TZEMAdoConnection::ReadSQL(TMMDBEnginType DBEnginType, bool /*WithInitData*/)
{
    // etSQLServer maps to PostgreSQL and every other engine type to SQLite. RoutineStatements
    // gives nothing for SQLite, so its script holds the schema statements only.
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
    // Checked first, so an unopened connection fails with data::DbError before any row is
    // attempted.
    if (!Conn.Connected())
        throw data::DbError("The database connection is not open.");
    WriteClubInitialData(*Conn.Driver(), GroupName, AdminName, AdminPassword, SessionDatabasePath());
}

bool TZEMAdoConnection::CreateNewAccessDatabase(TMMConnectionSettings& vConnSet)
{
    try {
        // The first group and user are always passed here; the server creation instead leaves them
        // out when InitUSerData is off.
        const TClubInitialData init{vConnSet.AdminGroupName, vConnSet.AdminUserName, vConnSet.AdminUserPass,
                                    SessionDatabasePath()};
        const auto params
            = CreateClubDatabaseFile(ClubDatabaseFileName(vConnSet.DataPath, vConnSet.DatabaseName), &init);
        // Only a successful creation changes vConnSet.ConnectionString; on failure it keeps its
        // old value.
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
    // The maintenance database is reached first, so a server that cannot be reached is reported
    // before any creation starts.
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
        // A null init is passed when InitUSerData is off; vConnSet.ConnectionString is not changed
        // by this path.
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
        // Connects through the maintenance database, because PostgreSQL cannot drop the database a
        // session is connected to. Every data::Error gets the no-authority message, whatever its
        // reason.
        DropClubDatabaseOnServer(
            ServerConnectionParams(ServerName, SQLUsr, SQlpasswrd, "Master", Persist_Security_Info), DatabaseName);
        return true;
    } catch (const data::Error& e) {
        core_notify::Log(std::string(NoDropAuthorityE) + " " + e.what());
        core_notify::Error(Text(NoDropAuthorityA, NoDropAuthorityE));
        return false;
    }
}

bool TZEMAdoConnection::DoConnectDB()
{
    // LastLanguage is reset to 0 on each connect attempt, so a wizard offered from here writes 0
    // unless something sets it first.
    LastLanguage = 0;
    std::string name = ReadIni("Connection", "DataSource", "");
    ConnectionSettings = std::make_unique<TMMConnectionSettings>();
    ConnectionSettings->InitConn();
    if (name.empty()) {
        // A server named in the ini file's own section becomes the data source.
        ConnectionSettings->ReadDBSettings("");
        // Only a non-empty database name from that section is adopted; its settings are saved, and
        // it is named as the data source for the next start.
        if (!ConnectionSettings->DatabaseName.empty()) {
            name = ConnectionSettings->DatabaseName;
            ConnectionSettings->SaveDBSettings();
            WriteIni("Connection", "DataSource", name);
        }
    }
    // A blank name reads nothing, so DatabaseName stays as InitConn left it.
    if (!IsBlank(name))
        ConnectionSettings->ReadDBSettings(name);
    // No database name means nothing is configured. The log names the missing data source, and
    // CreateNewConn offers the wizard and returns null, which empties ConnectionSettings.
    if (IsBlank(ConnectionSettings->DatabaseName)) {
        WriteLog("DoConnectDB: no database connection is configured"
                         + (name.empty() ? std::string() : " (the data source \"" + name + "\" is not defined)"));
        ConnectionSettings.reset(CreateNewConn());
        return false;
    }
    if (OpenMainModuleSpecificConnection())
        return true;
    // The answer may come after this object is gone; the weak pointer to FAlive expires with it,
    // so ConnectionSettings is reset only while the object lives. A yes offers the wizard in
    // either case.
    std::weak_ptr<int> alive = FAlive;
    MsgBoxes().Question("", LangText("انشاء اتصال جديد", "Create new connection "), true,
                        [this, alive](bool yes) {
                            if (!yes)
                                return;
                            if (!alive.expired())
                                ConnectionSettings.reset();
                            OfferWizard();
                        });
    // False is returned at once; the user's answer is handled later, in the callback.
    return false;
}

TMMConnectionSettings* TZEMAdoConnection::CreateNewConn()
{
    OfferWizard();
    return nullptr;
}

std::string TZEMAdoConnection::DatabaseFileOf(const TMMConnectionSettings& Settings)
{
    // A blank DataPath falls back to the session's database folder; its delimiters are fixed
    // before the file name is formed.
    const std::string folder = IsBlank(Settings.DataPath) ? SessionDatabasePath() : Settings.DataPath;
    return ClubDatabaseFileName(FixPathDelimiters(folder), Settings.DatabaseName);
}

std::string TZEMAdoConnection::SpecificConnectionString(bool SetDialect)
{
    // Precondition: ConnectionSettings is set; both callers below check it before calling.
    const auto& set = *ConnectionSettings;
    std::string text;
    // etAccess gives a SQLite file string and etSQLServer the OLE DB text of GetSQLConnectionStr.
    // Any other type returns empty before the dialect is touched.
    if (set.EngineType == etAccess) {
        data::ConnectionParams file;
        file.engine = data::Engine::Sqlite;
        file.database = DatabaseFileOf(set);
        text = file.toString();
    } else if (set.EngineType == etSQLServer) {
        text = GetSQLConnectionStr(set.ServerName, set.SQLUsr, set.SQlpasswrd, set.DatabaseName,
                                   set.Persist_Security_Info);
    } else {
        return {};
    }
    // The dialect switches only after a string was built, with true for the file engine.
    if (SetDialect)
        SetSessionDialect(set.EngineType == etAccess);
    return text;
}

bool TZEMAdoConnection::OpenWith(Tx11AdoConnection& Conn)
{
    try {
        // Only std::exception is caught and reported; the result is then read from Connected(), so
        // a failed open returns false.
        Conn.Open();
    } catch (const std::exception& e) {
        const std::string source = ConnectionSettings ? ConnectionSettings->DatabaseName : std::string();
        WriteLog(std::string(ConnectErrorE) + " " + source + ": " + e.what());
        ShowMsg(nullptr, Text(ConnectErrorA, ConnectErrorE));
    }
    return Conn.Connected();
}

void TZEMAdoConnection::RememberDataSource()
{
    // The settings are saved before the ini key, so both name the same data source.
    ConnectionSettings->SaveDBSettings();
    WriteIni("Connection", "DataSource", ConnectionSettings->DatabaseName);
}

bool TZEMAdoConnection::OpenMainModuleSpecificConnection()
{
    if (!ConnectionSettings)
        return false;
    // FSessionConn takes precedence over the core session's Conn; the connection is closed before
    // its string is replaced.
    Tx11AdoConnection& conn = FSessionConn ? *FSessionConn : CoreSession().Conn;
    conn.Close();
    const std::string text = SpecificConnectionString(true);
    // An empty string keeps the connection's previous string, which is then opened again.
    if (!text.empty())
        conn.ConnectionString = text;
    if (!OpenWith(conn))
        return false;
    RememberDataSource();
    // The string actually used is copied back into the settings.
    ConnectionSettings->ConnectionString = conn.ConnectionString;
    return true;
}

std::string TZEMAdoConnection::GetSQLConnectionStr(const std::string& ServerName, const std::string& SQLUsr,
                                                   const std::string& SQlpasswrd, const std::string& DBName,
                                                   bool Persist_Security_Info)
{
    // Example, for values that need no quoting: server S, user u, password p, database Club,
    // without integrated security gives "Provider=SQLOLEDB.1;Data Source = S;Persist Security
    // Info=False;User ID = u;Password = p;Initial Catalog=Club;".
    std::string text = "Provider=SQLOLEDB.1;Data Source = " + Quoted(ServerName) + ";";
    if (Persist_Security_Info)
        text += "Integrated Security=SSPI;Persist Security Info=True;";
    else
        text += "Persist Security Info=False;User ID = " + Quoted(SQLUsr) + ";Password = " + Quoted(SQlpasswrd) + ";";
    return text + "Initial Catalog=" + Quoted(DBName) + ";";
}

namespace {

std::unique_ptr<Tx11AdoConnection> OpenedOrNothing(const std::string& ConnectionString)
{
    // The returned pointer owns the connection; when the open throws, the connection is destroyed
    // here and nullptr is returned.
    auto conn = std::make_unique<Tx11AdoConnection>();
    conn->ConnectionString = ConnectionString;
    try {
        conn->Open();
    } catch (const std::exception& e) {
        WriteLog(std::string("The database cannot be opened: ") + e.what());
        return nullptr;
    }
    return conn;
}

} // namespace

std::unique_ptr<Tx11AdoConnection> TZEMAdoConnection::GetSQLADOConnection(const std::string& ServerName,
                                                                           const std::string& SQLUsr,
                                                                           const std::string& SQlpasswrd,
                                                                           const std::string& DBName,
                                                                           bool Persist_Security_Info)
{
    data::ConnectionParams params
        = ServerConnectionParams(ServerName, SQLUsr, SQlpasswrd, DBName, Persist_Security_Info);
    // The connect_timeout option of 100 is added only to these server connections, not to the
    // creation or drop parameters.
    params.options.emplace_back("connect_timeout", "100");
    return OpenedOrNothing(params.toString());
}

std::unique_ptr<Tx11AdoConnection> TZEMAdoConnection::GetAccessADOConnection(const std::string& DBFile,
                                                                             const std::string& /*Password*/)
{
    // The Password argument is not used: the file is opened by its path alone.
    data::ConnectionParams params;
    params.engine = data::Engine::Sqlite;
    params.database = DBFile;
    return OpenedOrNothing(params.toString());
}

bool TZEMAdoConnection::ValidateApplicationDatabase(Tx11AdoConnection& /*Conn*/) { return true; }

void TZEMAdoConnection::FillTableList(std::vector<std::string>& TablesList, Tx11AdoConnection& DBConnection)
{
    // The list is cleared first, so a connection without a driver yields an empty list.
    TablesList.clear();
    if (auto* driver = DBConnection.Driver())
        TablesList = driver->tables();
}

std::string TZEMAdoConnection::GetTableFields(const std::string& TableName, Tx11AdoConnection& DBConnection)
{
    std::string fields;
    if (auto* driver = DBConnection.Driver()) {
        for (const auto& column : driver->columns(TableName)) {
            if (!fields.empty())
                fields += ",";
            // Each name is wrapped in double quotes with any inner quote doubled, so a"b becomes
            // "a""b". Names are joined by ',' with no spaces.
            fields += "\"" + ReplaceText(column.name, "\"", "\"\"") + "\"";
        }
    }
    return fields;
}

std::string TZEMAdoConnection::GetSpecificConnection()
{
    // Passes false, so reading the string never changes the session's dialect.
    return ConnectionSettings ? SpecificConnectionString(false) : std::string();
}

bool TZEMAdoConnection::OpenSpecificConnection()
{
    if (!ConnectionSettings)
        return false;
    // Unlike OpenMainModuleSpecificConnection, an empty string fails here instead of reopening an
    // old string.
    const std::string text = SpecificConnectionString(true);
    if (text.empty())
        return false;
    // A local connection leaves the session's own connection alone; it is closed before its string
    // is copied into the settings.
    Tx11AdoConnection conn;
    conn.ConnectionString = text;
    if (!OpenWith(conn))
        return false;
    RememberDataSource();
    conn.Close();
    ConnectionSettings->ConnectionString = conn.ConnectionString;
    return true;
}
