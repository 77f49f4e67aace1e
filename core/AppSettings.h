#pragma once
// The settings record and its persistence: the table Settings holds one row per setting, for the
// whole installation (User_ID 0) or per user, keyed by the upper-cased setting name. LoadSettings
// fills the session's record, creating every missing row with its default; SaveSettings writes the
// record back. Also the session's date format settings and the calendar switch of UseHijri.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Common_Types.h"

namespace data {
class Connection;
}

// The schema version every save stamps into the "Version" row.
inline constexpr const char* kSettingsVersion = "2.0.48";
// Defaults of the mail host and the SMS gateway domain: a public mail server and the first SMS
// gateway's host.
inline constexpr const char* kDefaultMailHost = "smtp.gmail.com";
inline constexpr const char* kDefaultSMSDomainName = "sms.gateway.example";

// Where the rows live. Rows are found by (UserID, Dept_ID 0, name ignoring letter case). Errors
// are thrown as exceptions; the settings routines log them and go on.
class TSettingsStore {
public:
  virtual ~TSettingsStore() = default;
  // The stored value, nothing when there is no row (an SQL NULL reads as the empty text).
  virtual std::optional<std::string> Find(const std::string& Name, int UserID) = 0;
  // Updates the row, or inserts it with the name upper-cased and a new Setting_id.
  virtual void Put(const std::string& Name, const std::string& Value, int UserID) = 0;
};

// The Settings table of a database. Its rows are read once when the store is made; each Put writes
// one row at once. A new row takes the table's highest Setting_id plus one inside the insert's
// transaction; an insert that meets a row another session wrote meanwhile is retried.
class TDbSettingsStore : public TSettingsStore {
public:
  explicit TDbSettingsStore(data::Connection& Db);
  std::optional<std::string> Find(const std::string& Name, int UserID) override;
  void Put(const std::string& Name, const std::string& Value, int UserID) override;

private:
  struct Row {
    int64_t Setting_id;
    std::string Value;
  };
  data::Connection& db_;
  std::map<std::pair<int, std::string>, Row> rows_;  // (User_ID, upper-cased name)
};

// How a key is read and written: for the installation (user 0), for the user, or both (a read
// of both takes the user's row).
enum class TSettingScope { Global, User, GlobalThenUser, GlobalAndUser, None };

enum class TSettingKind {
  Text,
  Bool,         // True exactly for "TRUE" (trimmed, any case)
  VariantBool,  // "True"/"False" in any case, or a number: 0 is False, any other True
  Integer,
  SmallInt,
  Double,       // written with '.', read with '.' or ','
  Money,        // decimal text
};

struct TSettingKeyInfo {
  std::string Name;
  TSettingKind Kind;
  std::string Default;  // the text stored when the row is missing
  TSettingScope Read;
  TSettingScope Write;
};

// Every key in the order of the load, then the six document-library keys (written, not read).
std::vector<TSettingKeyInfo> SettingKeys();

// The text of a key's field in the record, as it is stored.
std::string SettingFieldText(const TAppSetupDataRec& Setup, const std::string& Name);

// One read with default: a missing row is created with the default; an empty value reads as the
// default. Errors are logged; the result is then the default.
std::string ReadNamedSetting(TSettingsStore& Store, const std::string& Name,
                             const std::string& Default, int UserID);
// One insert-or-update; an error is logged as "CopyStreamToFile1:" + its text.
void WriteNamedSetting(TSettingsStore& Store, const std::string& Name, const std::string& Value,
                       int UserID);

// Fills Setup from the store. A stored value its field cannot take is logged and the key keeps its
// default, while the remaining keys load.
void LoadSettings(TSettingsStore& Store, TAppSetupDataRec& Setup, int UserID);
// Writes every key of Setup; "Version" is always stamped kSettingsVersion.
void SaveSettings(TSettingsStore& Store, const TAppSetupDataRec& Setup, int UserID);

// The session's record from its database: LoadSettings fills AppSetup (user rows of UserID, the
// other keys from user 0), SaveSettings writes it. DeptID is always 0. They never raise: with the
// database closed or the table unreadable the load gives the defaults and says so in the log.
void LoadSettings(int UserID, int DeptID);
void SaveSettings(int UserID, int DeptID);

// The session's date format settings from its DateSeparator and DateFormat, with "HH:mm" times.
void InitFormatSettings();
// The date in the calendar the session's UseHijri asks for (Hijri <-> Gregorian when it is set).
int ToAppCalendarYMD(int YMD);
// The Gregorian integer date of a date-time, whatever UseHijri says.
int DateToAppYMD(data::DateTime Date);
