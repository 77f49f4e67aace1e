// TMMConnectionSettings: one database connection definition, from the program's ini file or from
// Database.ini in the database folder.
#include "core/Common_Types.h"
#include "core/CoreSession.h"
#include "library/T11.h"

namespace {

// The program ini section whose Host key turns the definition into a server one.
constexpr const char* kConnection = "Connection";
// Used as the default when reading Host, so seeing it back means no host is set; a Host stored
// literally as this value counts as none too.
constexpr const char* kNoHost = "***";
// The login a server definition in the ini file falls back to: the database server's system
// administrator, with the password the program has always assumed.
constexpr const char* kDefaultServerUser = "postgres";
constexpr const char* kDefaultServerPassword = "jq";

std::string DefinitionsFile(const std::string& DatabasePath) {
  return IncludeTrailingPathDelimiter(DatabasePath) + "Database.ini";
}

// With no session the folder is empty, and the definitions file name is built from an empty path.
std::string SessionDatabasePath() {
  const auto* session = FindCoreSession();
  return session ? session->DatabasePath : std::string();
}

// An encoded ini value decoded; a missing key gives the default as it stands.
std::string ReadEncoded(const std::string& Section, const std::string& Key,
                        const std::string& Default) {
  const TIniFile ini(IniFile);
  // Only stored values are decoded. A missing key returns Default undecoded, so the fallback login
  // constants are used exactly as written.
  if (!ini.ValueExists(Section, Key)) return Default;
  return DecodeLetterHex(ini.ReadString(Section, Key, ""));
}

template <class E>
E EnumOf(int Value, E Max) {
  // Out-of-range integers fall back to the zero enumerator. For example, Engine=7 with Max
  // etSQLServer gives etNone, while Engine=1 gives etAccess.
  return Value >= 0 && Value <= static_cast<int>(Max) ? static_cast<E>(Value) : E{};
}

}  // namespace

void TMMConnectionSettings::InitConn() {
  DatabaseName.clear();
  Description.clear();
  DataPath.clear();
  ServerName.clear();
  SQLUsr.clear();
  SQlpasswrd.clear();
  EngineType = etNone;
  ConnectionType = dbctNone;
  Persist_Security_Info = false;
}

bool TMMConnectionSettings::ReadDBSettings(const std::string& DbName) {
  return ReadDBSettings(DbName, SessionDatabasePath());
}

bool TMMConnectionSettings::ReadDBSettings(const std::string& DbName,
                                           const std::string& DatabasePath) {
  try {
    const auto host = ReadIni(kConnection, "Host", kNoHost);
    // The server branch wins: when the program ini names a host, DbName and Database.ini are not
    // consulted at all.
    if (host != kNoHost) {
      EngineType = etSQLServer;
      ConnectionType = dbctServer;
      Persist_Security_Info = false;
      ServerName = host;
      // The database name is stored in plain text, unlike the user name and password beside it.
      DatabaseName = ReadIni(kConnection, "Data source", "");
      SQLUsr = ReadEncoded(kConnection, "User name", kDefaultServerUser);
      SQlpasswrd = ReadEncoded(kConnection, "Password", kDefaultServerPassword);
      return true;
    }
    const TIniFile ini(DefinitionsFile(DatabasePath));
    // A missing section changes no field, so DatabaseName keeps whatever it held before the call.
    if (ini.SectionExists(DbName)) {
      DatabaseName = DbName;
      Description = ini.ReadString(DbName, "Description", "");
      // An absent Engine key reads as etAccess, the file database.
      EngineType = EnumOf(ini.ReadInteger(DbName, "Engine", etAccess), etSQLServer);
      if (EngineType == etSQLServer) {
        // An absent ConnectionType reads as dbctClient.
        ConnectionType = EnumOf(ini.ReadInteger(DbName, "ConnectionType", dbctClient), dbctServer);
        Persist_Security_Info = ini.ReadBool(DbName, "Persist_Security_Info", false);
        ServerName = DecodeLetterHex(ini.ReadString(DbName, "ServerName", ""));
        SQLUsr = DecodeLetterHex(ini.ReadString(DbName, "SQLUsr", ""));
        SQlpasswrd = DecodeLetterHex(ini.ReadString(DbName, "password", ""));
      } else {
        DataPath = ini.ReadString(DbName, "DataPath", "");
      }
    }
    return false;
  } catch (...) {
    return false;
  }
}

bool TMMConnectionSettings::SaveDBSettings() const { return SaveDBSettings(SessionDatabasePath()); }

bool TMMConnectionSettings::SaveDBSettings(const std::string& DatabasePath) const {
  try {
    // An unnamed definition has no section to write to, so nothing is saved.
    if (DatabaseName.empty()) return false;
    TIniFile ini(DefinitionsFile(DatabasePath));
    // Lists the name under "Data Sources" as well as writing its own section.
    ini.WriteInteger("Data Sources", DatabaseName, 0);
    ini.WriteString(DatabaseName, "Description", Description);
    // The enum goes out as its integer, which EnumOf range-checks when ReadDBSettings loads it
    // back.
    ini.WriteInteger(DatabaseName, "Engine", EngineType);
    if (EngineType == etSQLServer) {
      ini.WriteInteger(DatabaseName, "ConnectionType", ConnectionType);
      ini.WriteBool(DatabaseName, "Persist_Security_Info", Persist_Security_Info);
      // Encoded with EncodeLetterHex, the counterpart of the DecodeLetterHex that ReadDBSettings
      // applies to these keys.
      ini.WriteString(DatabaseName, "ServerName", EncodeLetterHex(ServerName));
      ini.WriteString(DatabaseName, "SQLUsr", EncodeLetterHex(SQLUsr));
      ini.WriteString(DatabaseName, "password", EncodeLetterHex(SQlpasswrd));
    } else {
      ini.WriteString(DatabaseName, "DataPath", DataPath);
    }
    return true;
  } catch (...) {
    return false;
  }
}
