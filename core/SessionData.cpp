#include "core/SessionData.h"

#include "core/Common_Types.h"
#include "core/CoreNotify.h"
#include "core/CoreSession.h"
#include "core/CoreText.h"
#include "library/T11.h"
#include "platform/data/Connection.h"

namespace {

constexpr const char* kAppDBType = "AppDBType";

// The ini file's Boolean: "True"/"False" in any case, or a number (non-zero is True).
bool IniBool(const std::string& Text, bool Default) {
  const auto upper = core_text::UpperAscii(core_text::Trim(Text));
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  const auto number = core_text::ToInt(core_text::Trim(Text));
  return number ? *number != 0 : Default;
}

// The engine of the connection definition the ini file names; False when none is configured.
bool ReadConnectionKind(bool& IsAccess) {
  const auto source = ReadIni("Connection", "DataSource", "");
  if (core_text::IsBlank(source)) return false;
  TMMConnectionSettings conn;
  conn.InitConn();
  conn.ReadDBSettings(source);
  if (core_text::IsBlank(conn.DatabaseName)) return false;
  if (conn.EngineType == etAccess) IsAccess = true;
  if (conn.EngineType == etSQLServer) IsAccess = false;
  return true;
}

}  // namespace

uint8_t DBType() { return CoreSession().Dialect.DBType; }
bool IsAccessDB() { return CoreSession().Dialect.IsAccessDB; }
int32_t SQLTrue() { return CoreSession().Dialect.SQLTrue; }
int32_t SQLFalse() { return CoreSession().Dialect.SQLFalse; }

void SetSessionDialect(bool IsAccess) {
  auto& dialect = CoreSession().Dialect;
  dialect.IsAccessDB = IsAccess;
  dialect.DBType = IsAccess ? 1 : 2;
  dialect.SQLTrue = 1;
  dialect.SQLFalse = 0;
}

bool ReadAppDBType() {
  bool isAccess = IniBool(ReadIni(kAppDBType, "IsAccess", false), false);
  const bool configured = ReadConnectionKind(isAccess);
  if (!configured)
    core_notify::Error(core_notify::Lang(
        "لم يتم إعداد الاتصال بقاعدة البيانات. اطلب من مسؤول النظام إعداد الاتصال ثم أعد تسجيل "
        "الدخول.",
        "No database connection is configured. Ask the system administrator to set up the "
        "database connection, then log in again."));
  SetSessionDialect(isAccess);
  try {
    WriteIni(kAppDBType, "DBType", static_cast<int>(DBType()));
    WriteIni(kAppDBType, "IsAccess", isAccess);
  } catch (const std::exception& e) {
    core_notify::Log(std::string("ReadAppDBType: ") + e.what());
  }
  return configured;
}

void LockForNextNumber(data::Connection& Db, const std::string& Table) {
  if (Db.engine() == data::Engine::Postgres)
    Db.execute("Lock Table " + Table + " In Share Row Exclusive Mode");
}
