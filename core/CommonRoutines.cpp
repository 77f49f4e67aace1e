/*
 * Shared helpers for forms: the MySQL attendance source's ini settings and punch query, a
 * terminal's date-time text, date and weekday texts, report-SQL flag substitution, record counts
 * through the session's lookups, component and edit helpers, SQL IN lists and document file names.
 * Helpers that only read the session use FindCoreSession, where a missing session means
 * left-to-right and no AM/PM; OpenHotelDataSet calls CoreSession, which expects one. Text results
 * go into reference parameters, which are overwritten rather than appended to.
 */
#include "core/CommonRoutines.h"

#include <filesystem>

#include "core/LangMessages.h"
#include "core/CoreSession.h"
#include "core/CoreText.h"
#include "core/SQLBuilders.h"
#include "core/SessionData.h"
#include "library/T11.h"
#include "platform/data/SqlText.h"
#include "platform/web/Control.h"
#include "platform/web/Controls.h"

using core_text::Tokens;

namespace {

// The one ini section that LoadMySQLSettings and SaveMySQLSettings share.
constexpr const char* kSQLSetting = "SQLSetting";

bool SessionRightToLeft() {
  const auto* session = FindCoreSession();
  // Without a session the text counts as left-to-right.
  return session && session->RTL;
}

// Year, month and day as one integer; 0 when it leaves the integer range.
int CombineYMD(long long Year, long long Month, long long Day) {
  // Computed in long long so that large parts cannot overflow before the range test: year 300000,
  // month 1, day 1 gives 3000000101, above INT32_MAX, so 0.
  const long long ymd = Year * 10000 + Month * 100 + Day;
  return ymd >= INT32_MIN && ymd <= INT32_MAX ? static_cast<int>(ymd) : 0;
}

}  // namespace

void LoadMySQLSettings(tMySQLConnectionConfig& Config) {
  // The port text is trimmed and parsed; a non-number or a value outside 1..65535, such as "0",
  // falls back to 3306.
  const auto port = core_text::ToInt(core_text::Trim(ReadIni(kSQLSetting, "ImageWidth", 3306)));
  Config.Port = port && *port > 0 && *port <= 65535 ? static_cast<int32_t>(*port) : 3306;
  Config.Host = ReadIni(kSQLSetting, "Host", "127.0.0.1");
  Config.UserName = ReadIni(kSQLSetting, "UserName", "root");
  Config.Password = ReadIni(kSQLSetting, "Password", "");
  Config.DataBaseName = ReadIni(kSQLSetting, "DataBaseName", "");
  Config.TableName = ReadIni(kSQLSetting, "TableName", "");
  Config.DatetimeField = ReadIni(kSQLSetting, "DatetimeField", "SRVDT");
  Config.DeviceIDField = ReadIni(kSQLSetting, "DeviceIDField", "DEVUID");
  Config.BadgeIDField = ReadIni(kSQLSetting, "BadgeIDField", "USRID");
  Config.INOutField = ReadIni(kSQLSetting, "INOutField", "TNAKEY");
  Config.EventField = ReadIni(kSQLSetting, "EventField", "EVT");
}

void SaveMySQLSettings(const tMySQLConnectionConfig& Config) {
  WriteIni(kSQLSetting, "ImageWidth", Config.Port);
  WriteIni(kSQLSetting, "Host", Config.Host);
  WriteIni(kSQLSetting, "UserName", Config.UserName);
  WriteIni(kSQLSetting, "Password", Config.Password);
  WriteIni(kSQLSetting, "DataBaseName", Config.DataBaseName);
  WriteIni(kSQLSetting, "TableName", Config.TableName);
}

// The names come from the ini as they stand: each is back-quoted (a back-quote in it doubled)
// so that it is read as one name and never as SQL.
static std::string MySQLName(const std::string& Name) {
  // A name a`b becomes `a``b`, which MySQL reads as the single name a`b.
  std::string quoted = "`";
  for (char c : Name) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + "`";
}

void BuildMySQLSelect(const tMySQLConnectionConfig& Config, std::string& SQL) {
  // The fixed aliases let readers of the result use the standard column names whatever columns are
  // configured.
  SQL = " Select  " + MySQLName(Config.DatetimeField) + " as SRVDT,  " +
        MySQLName(Config.DeviceIDField) + " as  DEVUID, " + MySQLName(Config.BadgeIDField) +
        " as  USRID," + MySQLName(Config.INOutField) + " as TNAKEY ," +
        MySQLName(Config.EventField) + " as  EVT" + " From " + MySQLName(Config.TableName);
}

void ParseDeviceDateTime(const std::string& Text, int& Minutes, int& YMD) {
  std::string text = Text;
  // Blanks become "_" so that both separators split the same way.
  for (auto& c : text)
    if (c == ' ') c = '_';
  const auto beforeComma = Tokens(text, ",");
  const auto d = core_text::Trim(beforeComma.empty() ? "" : beforeComma[0]);
  std::vector<std::string> parts;
  for (const auto& part : Tokens(d, "_"))
    if (!core_text::Trim(part).empty()) parts.push_back(core_text::Trim(part));
  auto partAt = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };

  const auto date = Tokens(partAt(0), "-");
  auto dateAt = [&](std::size_t i) { return i < date.size() ? date[i] : std::string(); };
  std::string year, day;
  (dateAt(0).size() > 2 ? year : day) = dateAt(0);
  (dateAt(2).size() > 2 ? year : day) = dateAt(2);
  YMD = CombineYMD(StrToIntZ(year), StrToIntZ(dateAt(1)), StrToIntZ(day));

  const auto time = Tokens(partAt(1), ":");
  int hour = time.size() > 0 ? StrToIntZ(core_text::Trim(time[0])) : 0;
  const int minute = time.size() > 1 ? StrToIntZ(core_text::Trim(time[1])) : 0;
  const auto marker = core_text::UpperAscii(partAt(2));
  if (marker == "PM" || marker == "م") {
    // "02:30 PM" gives hour 14 and 870 minutes, while "12:15 PM" stays at 735; below, "12:15 AM"
    // gives 15.
    if (hour >= 1 && hour <= 11) hour += 12;
  } else if (marker == "AM" || marker == "ص") {
    if (hour == 12) hour = 0;
  }
  Minutes = hour * 60 + minute;
}

int CalendarDayOfWeek(data::DateTime Date) {
  // The integer form of any decodable date: a value made from a Hijri date lies before 1900 and
  // is negative, which DateToYMD would not read.
  int y = 0, m = 0, d = 0;
  // IsHijriYMD decides from this integer form, which is why DateToYMD is not used.
  const int ymd = data::decodeDate(Date, y, m, d) ? EncodeYMD(y, m, d) : 0;
  // The Hijri date is turned into its Gregorian integer and back into a DateTime, so the weekday
  // comes from the Gregorian day.
  if (IsHijriYMD(ymd)) return data::dayOfWeek(YMDToDate(ToggleCalendarYMD(ymd)));
  return data::dayOfWeek(Date);
}

void SplitYMD(int YMD, int& Year, int& Month, int& Day) { DecodeYMD(YMD, Year, Month, Day); }

void LongDateText(int YMD, bool WithWeekday, std::string& Text) {
  Text = YMDToLongText(YMD);
  // When the text has no blank, find gives npos and the whole text is erased.
  if (!WithWeekday) Text.erase(0, Text.find(' '));  // the day name goes, its blank stays
}

void DateIntToDisplayStr(int YMD, std::string& Text) {
  Text = DateIntToStrBiDi(YMD, SessionRightToLeft());
}

void ApplyReportSQLFlags(const std::string& SQL, std::string& Result) {
  const auto* session = FindCoreSession();
  const char* amPm = session && session->AppSetup.TimeAM_PM ? "1" : "0";
  const char* rtl = SessionRightToLeft() ? "1" : "0";
  // The substitutions run in a fixed order: "@8" first, then "@9", then "@0".
  Result = core_text::ReplaceAllNoCase(SQL, "@8", amPm);
  Result = core_text::ReplaceAllNoCase(Result, "@9", rtl);
  Result = core_text::ReplaceAllNoCase(Result, "@0", rtl);
}

int CountRecords(const std::string& Table, const std::string& Criteria) {
  return SessionDCount(Table, Criteria);
}

int CountByField(const std::string& Table, const data::Field& Field) {
  // The criterion compares the column named like the field with the field's value as
  // FieldValueAsString renders it.
  return SessionDCount(Table, Field.fieldName() + "=" + FieldValueAsString(Field));
}

bool ExistsByField(const std::string& Table, const data::Field& Field) {
  return CountRecords(Table, Field.fieldName() + "=" + FieldValueAsString(Field)) > 0;
}

bool ExistsByFieldAnd(const std::string& Table, const data::Field& Field,
                      const std::string& Condition) {
  return CountRecords(Table, "(" + Field.fieldName() + "=" + FieldValueAsString(Field) +
                                 ")and (" + Condition + ")") > 0;
}

void OpenHotelDataSet(std::string_view Owner, std::unique_ptr<Tx60ADODataSet>& DataSet,
                      const std::string& Key, const std::string& SQL, bool ReadOnly) {
  auto& session = CoreSession();
  // The hotel connection is set up before the dataset is opened on it.
  session.ConnectHotelDB();
  OpenDataSetOn(session.Tessaroven, Owner, DataSet, Key, SQL, ReadOnly);
}

web::Component* FindComponentByName(const web::Component& Form, const std::string& Name) {
  // Only the components Form owns directly are searched, and the first match is returned.
  for (auto* component : Form.components())
    if (component->name() == Name) return component;
  return nullptr;
}

void AppendEditText(const std::string& Text, web::Edit& Edit) {
  if (core_text::IsBlank(Text)) return;
  Edit.setText(Edit.text().empty() ? Text : Edit.text() + "," + Text);
}

void FieldAsRawStr(const data::Field* Field, std::string& Text) {
  Text.clear();
  if (!Field) return;
  try {
    // A null field leaves the text empty, and any exception from asString is swallowed the same
    // way.
    if (!Field->isNull()) Text = Field->asString();
  } catch (...) {
    Text.clear();
  }
}

void NewGUIDHex(std::string& Text) { Text = NewGuidHexDigits(); }

void ListToSQLInQuoted(const std::string& List, const std::string& Field, std::string& Result) {
  std::string items;
  for (const auto& item : Tokens(List, ",")) {
    // "a,,b" gives Field in ('a','b' ).
    if (item.empty()) continue;
    if (!items.empty()) items += ",";
    items += data::sql::quoteText(item);
  }
  Result = items.empty() ? "" : Field + " in (" + items + " )";
}

void TextBeforeChars(const std::string& Text, const std::string& Chars, std::string& Result) {
  std::string ascii;
  // Bytes of 128 and above are left out, so only single-byte characters act as separators.
  for (char c : Chars)
    if (static_cast<unsigned char>(c) < 128) ascii += c;
  const auto tokens = Tokens(Text, ascii);
  Result = tokens.empty() ? "" : tokens[0];
}

void FieldComponentName(const std::string& Name, std::string& Result) {
  Result = "____" + Name;
  for (auto& c : Result)
    if (c == ' ' || c == '|' || c == '.') c = '_';
}

void DebugTrace(const std::string&) {}

void MakeDocFileName(const std::string& Prefix, const std::string& Name, const std::string& Suffix,
                     const std::string& Folder, const std::string& Ext, bool AddDateTime,
                     bool UseGUID, std::string& FullName) {
  std::string name;
  if (UseGUID) {
    name = NewGuidHexDigits();
  } else {
    const auto fixed = FixPathDelimiters(Name);
    // Only the text after the last "/" is kept, once FixPathDelimiters has set the path
    // separators.
    name = fixed.substr(fixed.find_last_of('/') == std::string::npos ? 0
                                                                      : fixed.find_last_of('/') + 1);
    // "." and ".." would name a folder rather than a file, so they leave the name empty.
    if (name == "." || name == "..") name.clear();
  }
  const auto folder = FixPathDelimiters(Folder);
  try {
    // create_directory makes only the last level, and an existing folder is no error; a failure is
    // logged and the name is still built.
    std::filesystem::create_directory(AppPath + folder);
  } catch (const std::exception& e) {
    WriteLog("MakeDocFileName: " + std::string(e.what()));
  }
  if (!core_text::IsBlank(Prefix)) name = Prefix + "_" + name;
  if (!core_text::IsBlank(Suffix)) name += "_" + Suffix;
  if (AddDateTime) {
    const auto now = data::now();
    // At 14:05:09 the time part is 140509.
    name += "_" + std::to_string(DateToYMD(now)) + "_" + std::to_string(TimeToInt(now));
  }
  FullName = AppPath + folder + "/" + name + "." + Ext;
}

TFileUploadTexts FileUploadTexts() {
    // The values follow the struct's member order, so the first "Upload" is the Title and the
    // seventh is the UploadButton.
    return {LangText("تحميل", "Upload"),
          LangText("اختيار", "Browse"),
          LangText("الغاء", "Cancel"),
          LangText("من فضلك اختر الملف", "Please Select a File"),
          LangText("من فضلك الانتظار", "Please Wait"),
          LangText("جارى الاجراء", "Processing..."),
          LangText("تحميل", "Upload"),
          LangText("خطأ فى التحميل", "Upload Error"),
          LangText("جارى التحميل", "Uploading...")};
}
