// The Settings table behind the settings record.
#include "core/AppSettings.h"

#include <memory>

#include "core/CoreSession.h"
#include "core/CoreText.h"
#include "core/LangMessages.h"
#include "core/SessionData.h"
#include "platform/data/Connection.h"
#include "platform/data/Error.h"
#include "platform/data/SwallowedErrors.h"

TDbSettingsStore::TDbSettingsStore(data::Connection& Db) : db_(Db) {
  const auto result = db_.query(
      "Select Setting_id, Setting_name, Setting_value, Dept_ID, User_ID From Settings "
      "Order By Setting_id");
  for (const auto& row : result.rows) {
    if (!row[3].isNullOrEmpty() && row[3].asInteger() != 0) continue;  // other departments
    const auto key = std::make_pair(static_cast<int>(row[4].asInteger()),
                                    core_text::UpperAscii(row[1].asString()));
    rows_.emplace(key, Row{row[0].asInteger(), row[2].isNullOrEmpty() ? "" : row[2].asString()});
  }
}

std::optional<std::string> TDbSettingsStore::Find(const std::string& Name, int UserID) {
  auto it = rows_.find({UserID, core_text::UpperAscii(Name)});
  if (it == rows_.end()) return std::nullopt;
  return it->second.Value;
}

void TDbSettingsStore::Put(const std::string& Name, const std::string& Value, int UserID) {
  const auto upper = core_text::UpperAscii(Name);
  const auto key = std::make_pair(UserID, upper);
  if (auto it = rows_.find(key); it != rows_.end()) {
    db_.execute("Update Settings Set Setting_value = ? Where Setting_id = ? And User_ID = ? And "
                "Dept_ID = 0",
                {data::Value(Value), data::Value(it->second.Setting_id), data::Value(UserID)});
    it->second.Value = Value;
    return;
  }
  // A row that is not in the store yet: another session may have made it since the store was
  // read, or make it now. Look again and take the number inside one transaction; retry when the
  // number was taken meanwhile.
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    try {
      data::Transaction tx(db_);
      LockForNextNumber(db_, "Settings");
      const auto found = db_.query(
          "Select Setting_id From Settings Where User_ID = ? And Dept_ID = 0 And "
          "upper(Setting_name) = ? Order By Setting_id",
          {data::Value(UserID), data::Value(upper)});
      int64_t id = 0;
      if (!found.empty()) {
        id = found.rows[0][0].asInteger();
        db_.execute("Update Settings Set Setting_value = ? Where Setting_id = ? And User_ID = ? "
                    "And Dept_ID = 0",
                    {data::Value(Value), data::Value(id), data::Value(UserID)});
      } else {
        const auto max = db_.query("Select Max(Setting_id) From Settings");
        id = max.empty() || max.rows[0][0].isNullOrEmpty() ? 1 : max.rows[0][0].asInteger() + 1;
        db_.execute("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, "
                    "User_ID) Values (?, ?, ?, 0, ?)",
                    {data::Value(id), data::Value(upper), data::Value(Value), data::Value(UserID)});
      }
      tx.commit();
      rows_[key] = Row{id, Value};
      return;
    } catch (const data::Error&) {
      if (attempt == kAttempts) throw;
    }
  }
}

namespace {

// The session's Settings table; nothing when the database is closed or the table cannot be read
// (then the log says why).
std::unique_ptr<TDbSettingsStore> SessionStore(const char* Operation) {
  auto* db = CoreSession().Conn.Driver();
  if (!db) {
    WriteLog(std::string(Operation) + ": the database is not connected");
    return nullptr;
  }
  try {
    return std::make_unique<TDbSettingsStore>(*db);
  } catch (const data::Error& e) {
    WriteLog(std::string(Operation) + ": " + e.what());
    data::reportSwallowedError(Operation, e.what());
    return nullptr;
  }
}

// A store with no rows that keeps nothing: the load gives every default.
class TDefaultsOnly : public TSettingsStore {
public:
  std::optional<std::string> Find(const std::string&, int) override { return std::string(); }
  void Put(const std::string&, const std::string&, int) override {}
};

}  // namespace

void LoadSettings(int UserID, int) {
  auto& setup = CoreSession().AppSetup;
  if (auto store = SessionStore("LoadSettings")) {
    LoadSettings(*store, setup, UserID);
  } else {
    TDefaultsOnly defaults;
    LoadSettings(defaults, setup, UserID);
  }
}

void SaveSettings(int UserID, int) {
  if (auto store = SessionStore("SaveSettings")) SaveSettings(*store, CoreSession().AppSetup, UserID);
}
