/*
 * Maps every field of TAppSetupDataRec to a named row of the settings store through one static
 * table. Each entry gives the key's name, conversion kind, default text, read and write scopes,
 * and a locator that returns a typed pointer to the field. LoadSettings walks the table in order
 * and reads the global row, the user's row or both. It creates missing rows with their default and
 * converts the text through SetField. SaveSettings walks the table again, turns each field into
 * text with FieldText and writes it to the rows its Write scope names. Store errors are logged,
 * reported and swallowed, so neither routine stops part way on a failing row.
 */
#include "core/AppSettings.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/LangMessages.h"
#include "core/CoreSession.h"
#include "core/CoreText.h"
#include "library/T11.h"
#include "platform/data/SwallowedErrors.h"

namespace {

using TFieldPtr = std::variant<std::string*, bool*, int32_t*, int16_t*, double*, data::Currency*>;
using TLocate = TFieldPtr (*)(TAppSetupDataRec&);

// Locate turns a record into a typed pointer to its field. That pointer's type, not Info.Kind,
// chooses the conversion in FieldText and SetField; Info.Kind matters only when a bool field
// checks for VariantBool.
struct TKeyDef {
  TSettingKeyInfo Info;
  TLocate Locate;
};

using Kind = TSettingKind;
using Scope = TSettingScope;

// A captureless lambda, so it converts to the plain function pointer TLocate. The member may be
// nested or indexed: key Audit_1[1] maps to field Audit_1[0], so key indices are one higher than
// the array indices.
#define FIELD(member) [](TAppSetupDataRec& s) -> TFieldPtr { return &s.member; }

// The keys in the order of the load.
const std::vector<TKeyDef>& KeyDefs() {
  // The table is built once, on the first call, and a function-local static is initialised
  // thread-safely. Its order is both the load order and the order SettingKeys reports.
  static const std::vector<TKeyDef> defs = [] {
    std::vector<TKeyDef> d = {
        {{"Version", Kind::Text, kSettingsVersion, Scope::Global, Scope::Global}, FIELD(Version)},
        {{"DoBackup", Kind::Bool, "False", Scope::Global, Scope::Global}, FIELD(DoBackup)},
        {{"BackupPath", Kind::Text, "", Scope::Global, Scope::Global},
         FIELD(BackupPath)},
        {{"BackupLastDate", Kind::Integer, "0", Scope::Global, Scope::Global},
         FIELD(BackupLastDate)},
        {{"BackupCount", Kind::Integer, "10", Scope::Global, Scope::Global}, FIELD(BackupCount)},
        {{"FirmName", Kind::Text, "إسم المنشأة", Scope::Global, Scope::Global}, FIELD(FirmName)},
        {{"FirmInfo_Address", Kind::Text, "العنوان", Scope::Global, Scope::Global},
         FIELD(FirmInfo_Address)},
        {{"FirmInfo_Phone", Kind::Text, "الهاتف", Scope::Global, Scope::Global},
         FIELD(FirmInfo_Phone)},
        {{"FirmInfo_Fax", Kind::Text, "الفاكس", Scope::Global, Scope::Global},
         FIELD(FirmInfo_Fax)},
        {{"LogoPath", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(LogoPath)},
        {{"Audit_1[1]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_1[0])},
        {{"Audit_2[1]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_2[0])},
        {{"Audit_1[2]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_1[1])},
        {{"Audit_2[2]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_2[1])},
        {{"Audit_1[3]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_1[2])},
        {{"Audit_2[3]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_2[2])},
        {{"Audit_1[4]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_1[3])},
        {{"Audit_2[4]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_2[3])},
        {{"Audit_1[5]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_1[4])},
        {{"Audit_2[5]", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Audit_2[4])},
        {{"TimeAM_PM", Kind::Bool, "False", Scope::GlobalThenUser, Scope::User}, FIELD(TimeAM_PM)},
        {{"UseHijri", Kind::Bool, "False", Scope::GlobalThenUser, Scope::GlobalAndUser},
         FIELD(UseHijri)},
        {{"automaicDisableExpiredMember", Kind::Bool, "False", Scope::Global, Scope::Global},
         FIELD(automaicDisableExpiredMember)},
        {{"ExpireAlarmDays", Kind::Integer, "0", Scope::Global, Scope::Global},
         FIELD(ExpireAlarmDays)},
        {{"DateFormat", Kind::Text, "dd/mm/yyyy", Scope::User, Scope::User}, FIELD(DateFormat)},
        {{"DateSeparator", Kind::Text, "-", Scope::User, Scope::User}, FIELD(DateSeparator)},
        {{"IsSQLServere", Kind::Bool, "False", Scope::Global, Scope::Global}, FIELD(IsSQLServere)},
        {{"ServerName", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(ServerName)},
        {{"IsWinAuth", Kind::Bool, "False", Scope::Global, Scope::Global}, FIELD(IsWinAuth)},
        {{"userName", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(UserName)},
        {{"Password", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Password)},
        {{"DataBaseName", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(DataBaseName)},
        {{"ConnStr", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(ConnStr)},
        {{"LinkToTessaroven", Kind::Bool, "False", Scope::Global, Scope::Global},
         FIELD(LinkToTessaroven)},
        {{"Svc_id", Kind::Integer, "0", Scope::Global, Scope::Global}, FIELD(Svc_id)},
        {{"hotel_Id", Kind::Integer, "0", Scope::Global, Scope::Global}, FIELD(hotel_Id)},
        {{"FooterText", Kind::Text, "تذييل الصفحة", Scope::Global, Scope::GlobalAndUser},
         FIELD(FooterText)},
        {{"BadgeDigits", Kind::Integer, "5", Scope::Global, Scope::User}, FIELD(BadgeDigits)},
        {{"LeaveEarly", Kind::VariantBool, "False", Scope::Global, Scope::User}, FIELD(LeaveEarly)},
        {{"IgnoreTransbef", Kind::Bool, "False", Scope::Global, Scope::User},
         FIELD(IgnoreTransbef)},
        {{"IgnoreTransbefTime", Kind::Text, "", Scope::Global, Scope::User},
         FIELD(IgnoreTransbefTime)},
        {{"BadgeOffset", Kind::Integer, "0", Scope::User, Scope::User}, FIELD(BadgeOffset)},
        {{"MaxBadgeDigits", Kind::Integer, "5", Scope::User, Scope::User}, FIELD(MaxBadgeDigits)},
        {{"AlphaNumericBabge", Kind::Bool, "False", Scope::User, Scope::User},
         FIELD(AlphaNumericBabge)},
        {{"BadgeSeq", Kind::SmallInt, "0", Scope::User, Scope::User}, FIELD(BadgeSeq)},
        {{"BadgeSeqStart", Kind::Text, "1", Scope::User, Scope::User}, FIELD(BadgeSeqStart)},
        {{"AutoPoll", Kind::Bool, "False", Scope::User, Scope::User}, FIELD(AutoPoll)},
        {{"AutPDays", Kind::Text, "0000000", Scope::User, Scope::User}, FIELD(AutPDays)},
        {{"AutoPExecT", Kind::Text, "00:00", Scope::User, Scope::User}, FIELD(AutoPExecT)},
        {{"AutoPExecM", Kind::SmallInt, "15", Scope::User, Scope::User}, FIELD(AutoPExecM)},
        {{"AutoPollLastDate", Kind::Double, "0", Scope::User, Scope::User},
         FIELD(AutoPollLastDate)},
        {{"SecondTransCheckOut", Kind::VariantBool, "0", Scope::Global, Scope::Global},
         FIELD(SecondTransCheckOut)},
        {{"KeepTransFile", Kind::Bool, "True", Scope::User, Scope::User}, FIELD(KeepTransFile)},
        {{"OverTimeUnit", Kind::Integer, "30", Scope::User, Scope::User}, FIELD(OverTimeUnit)},
        {{"OverTimeScale", Kind::Double, "1", Scope::User, Scope::User}, FIELD(OverTimeScale)},
        {{"HOverTimeScale", Kind::Double, "1", Scope::User, Scope::User}, FIELD(HOverTimeScale)},
        {{"IgnoreEarlyTime", Kind::Bool, "False", Scope::User, Scope::User},
         FIELD(IgnoreEarlyTime)},
        {{"ClockReset", Kind::Bool, "False", Scope::User, Scope::User}, FIELD(ClockReset)},
        {{"UseSerialAmano", Kind::Bool, "False", Scope::User, Scope::User},
         FIELD(UseSerialAmano)},
        {{"UseBeginEndShifts", Kind::Bool, "True", Scope::User, Scope::User},
         FIELD(UseBeginEndShifts)},
        {{"TimeGap", Kind::Integer, "5", Scope::User, Scope::User}, FIELD(TimeGap)},
        {{"CalcAfterPermitionTime", Kind::Bool, "False", Scope::User, Scope::User},
         FIELD(CalcAfterPermitionTime)},
        {{"HDiscINAM", Kind::Integer, "60", Scope::User, Scope::User}, FIELD(HDiscINAM)},
        {{"HDiscINPM", Kind::Integer, "60", Scope::User, Scope::User}, FIELD(HDiscINPM)},
        {{"HDiscOUTAM", Kind::Integer, "60", Scope::User, Scope::User}, FIELD(HDiscOUTAM)},
        {{"HDiscOUTPM", Kind::Integer, "60", Scope::User, Scope::User}, FIELD(HDiscOUTPM)},
        {{"AutoMailSendLastDate", Kind::Double, "0", Scope::Global, Scope::Global},
         FIELD(AutoMailSendLastDate)},
        {{"AllowMailSender", Kind::VariantBool, "0", Scope::Global, Scope::Global},
         FIELD(AllowMailSender)},
        {{"Mail.SenderAdress", Kind::Text, "", Scope::Global, Scope::Global},
         FIELD(Mail.SenderAdress)},
        {{"Mail.SenderPassword", Kind::Text, "", Scope::Global, Scope::Global},
         FIELD(Mail.SenderPassword)},
        {{"Mail.Host", Kind::Text, kDefaultMailHost, Scope::Global, Scope::Global},
         FIELD(Mail.Host)},
        {{"Mail.Port", Kind::Integer, "587", Scope::Global, Scope::Global}, FIELD(Mail.Port)},
        {{"Mail.ExpireDay", Kind::Integer, "3", Scope::Global, Scope::Global},
         FIELD(Mail.ExpireDay)},
        {{"Mail.BCC", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Mail.BCC)},
        {{"Mail.CC", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(Mail.CC)},
        {{"Mail.Automatic", Kind::Bool, "False", Scope::Global, Scope::Global},
         FIELD(Mail.Automatic)},
        {{"Mail.sendTime", Kind::Text, "00:00", Scope::Global, Scope::Global},
         FIELD(Mail.sendTime)},
        {{"Mail.IsSentEmail", Kind::Bool, "False", Scope::Global, Scope::Global},
         FIELD(Mail.IsSentEmail)},
        {{"SMSSendHeader", Kind::Bool, "False", Scope::Global, Scope::Global},
         FIELD(SMSSendHeader)},
        {{"SMSSendFooter", Kind::Bool, "False", Scope::Global, Scope::Global},
         FIELD(SMSSendFooter)},
        {{"SMSHeaderStr", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(SMSHeaderStr)},
        {{"SMSfooterStr", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(SMSfooterStr)},
        {{"SMSDomainName", Kind::Text, kDefaultSMSDomainName, Scope::Global, Scope::Global},
         FIELD(SMSDomainName)},
        {{"SMSUserName", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(SMSUserName)},
        {{"SMSPassword", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(SMSPassword)},
        {{"SMSAllow", Kind::Bool, "False", Scope::Global, Scope::Global}, FIELD(SMSAllow)},
        {{"SMSLang", Kind::Integer, "1", Scope::Global, Scope::Global}, FIELD(SMSLang)},
        {{"smsUniFormat", Kind::Bool, "False", Scope::Global, Scope::Global},
         FIELD(smsUniFormat)},
        {{"SMSSenderName", Kind::Text, "", Scope::Global, Scope::Global}, FIELD(SMSSenderName)},
        {{"DisAbleGroupNo", Kind::Integer, "48", Scope::Global, Scope::Global},
         FIELD(DisAbleGroupNo)},
        {{"EnableGroupNo", Kind::Integer, "49", Scope::Global, Scope::Global},
         FIELD(EnableGroupNo)},
        {{"UseTaxPercent", Kind::Bool, "False", Scope::Global, Scope::Global},
         FIELD(UseTaxPercent)},
        {{"TaxPercent", Kind::Money, "0", Scope::Global, Scope::Global}, FIELD(TaxPercent)},
        // The document library's settings: written by the load and the save, never read.
        {{"AllowSharePoint", Kind::Bool, "False", Scope::None, Scope::Global},
         FIELD(AllowSharePoint)},
        {{"SP_MainSiteUrl", Kind::Text, "", Scope::None, Scope::Global}, FIELD(SP_MainSiteUrl)},
        {{"SP_USERNAME", Kind::Text, "", Scope::None, Scope::Global}, FIELD(SP_USERNAME)},
        {{"SP_PASSWORD", Kind::Text, "", Scope::None, Scope::Global}, FIELD(SP_PASSWORD)},
        {{"SpUser_DOMAIN", Kind::Text, "", Scope::None, Scope::Global}, FIELD(SpUser_DOMAIN)},
        {{"Upload_File_FolderName", Kind::Text, "", Scope::None, Scope::Global},
         FIELD(Upload_File_FolderName)},
    };
    return d;
  }();
  return defs;
}

#undef FIELD

// The default of a key: the table's, except the backup folder, which lies in the program folder.
std::string DefaultOf(const TSettingKeyInfo& Info) {
  return Info.Name == "BackupPath" ? AppPath + "BackUp/" : Info.Default;
}

const TKeyDef* FindKey(const std::string& Name) {
  // Exact, case-sensitive match on the table spelling, for example "userName" and not "UserName".
  // The result is nullptr when no key matches.
  for (const auto& def : KeyDefs())
    if (def.Info.Name == Name) return &def;
  return nullptr;
}

std::string DoubleText(double Value) {
  char buf[64];
  // %.15g keeps up to fifteen significant digits. Under the default C locale it uses '.', so 0.1
  // gives "0.1" and 2.5e20 gives "2.5e+20", and SetField's strtod reads both back.
  std::snprintf(buf, sizeof buf, "%.15g", Value);
  return buf;
}

// The stored text of a field.
std::string FieldText(TFieldPtr Field) {
  // Text fields come back exactly as stored and bools as "True" or "False". The int32_t and
  // int16_t fields go through std::to_string, so 587 gives "587".
  return std::visit(
      [](auto* p) -> std::string {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>) return *p;
        else if constexpr (std::is_same_v<T, bool>) return *p ? "True" : "False";
        else if constexpr (std::is_same_v<T, double>) return DoubleText(*p);
        else if constexpr (std::is_same_v<T, data::Currency>) return p->toString();
        else return std::to_string(*p);
      },
      Field);
}

// Stores Text in the field by the key's conversion; false when the text cannot be taken.
bool SetField(TFieldPtr Field, TSettingKind Kind, const std::string& Text) {
  // Only the non-text branches use the trimmed form. Text fields keep the value exactly as given,
  // surrounding blanks included.
  const auto trimmed = core_text::Trim(Text);
  const auto upper = core_text::UpperAscii(trimmed);
  return std::visit(
      [&](auto* p) -> bool {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>) {
          *p = Text;
          return true;
        } else if constexpr (std::is_same_v<T, bool>) {
          // A plain Bool never fails: " yes " or "1" store false, and only "TRUE" in any letter
          // case stores true.
          if (Kind != TSettingKind::VariantBool) {
            *p = upper == "TRUE";
            return true;
          }
          if (upper == "TRUE" || upper == "FALSE") {
            *p = upper == "TRUE";
            return true;
          }
          // VariantBool also takes numbers. "1,0" becomes "1.0" and stores true, and "0" stores
          // false. Empty text or "1x", where strtod stops before the end, return false.
          double number = 0;
          std::string normal = trimmed;
          for (auto& c : normal)
            if (c == ',') c = '.';
          char* end = nullptr;
          number = std::strtod(normal.c_str(), &end);
          if (normal.empty() || *end) return false;
          *p = number != 0;
          return true;
        } else if constexpr (std::is_same_v<T, double>) {
          std::string normal = trimmed;
          for (auto& c : normal)
            if (c == ',') c = '.';
          char* end = nullptr;
          const double value = std::strtod(normal.c_str(), &end);
          // Empty text, trailing characters, infinities and NaN are refused. So "1,5" stores 1.5,
          // but "1.5h" or "inf" make the load fall back to the default.
          if (normal.empty() || *end || !std::isfinite(value)) return false;
          *p = value;
          return true;
        } else if constexpr (std::is_same_v<T, data::Currency>) {
          std::string normal = trimmed;
          for (auto& c : normal)
            if (c == ',') c = '.';
          const auto value = data::Currency::parse(normal);
          // A failed parse leaves the field unchanged and reports false.
          if (!value) return false;
          *p = *value;
          return true;
        } else {
          // This branch covers int32_t and int16_t. The parsed value is checked against the field
          // type's range, so "40000" fails for an int16_t field such as BadgeSeq.
          const auto value = core_text::ToInt(trimmed);
          if (!value || *value < std::numeric_limits<T>::min() ||
              *value > std::numeric_limits<T>::max())
            return false;
          *p = static_cast<T>(*value);
          return true;
        }
      },
      Field);
}

// The first pair decides which rows LoadSettings reads and the second which rows SaveSettings
// writes. GlobalThenUser reads both rows, and GlobalAndUser writes both rows.
bool ReadsGlobal(Scope s) { return s == Scope::Global || s == Scope::GlobalThenUser; }
bool ReadsUser(Scope s) { return s == Scope::User || s == Scope::GlobalThenUser; }
bool WritesGlobal(Scope s) { return s == Scope::Global || s == Scope::GlobalAndUser; }
bool WritesUser(Scope s) { return s == Scope::User || s == Scope::GlobalAndUser; }

}  // namespace

// Each entry is a copy with its default resolved through DefaultOf, so BackupPath reports the
// program-folder path rather than the table's empty text.
std::vector<TSettingKeyInfo> SettingKeys() {
  std::vector<TSettingKeyInfo> keys;
  for (const auto& def : KeyDefs()) {
    keys.push_back(def.Info);
    keys.back().Default = DefaultOf(def.Info);
  }
  return keys;
}

std::string SettingFieldText(const TAppSetupDataRec& Setup, const std::string& Name) {
  const auto* def = FindKey(Name);
  if (!def) throw std::invalid_argument("Unknown setting " + Name);
  // The const_cast only lets the locator form a pointer; FieldText reads through it and never
  // writes.
  return FieldText(def->Locate(const_cast<TAppSetupDataRec&>(Setup)));
}

std::string ReadNamedSetting(TSettingsStore& Store, const std::string& Name,
                             const std::string& Default, int UserID) {
  try {
    auto value = Store.Find(Name, UserID);
    // A missing row is created with Default before Default is returned. An existing but empty row
    // also yields Default, but it stays empty in the store.
    if (!value) {
      WriteNamedSetting(Store, Name, Default, UserID);
      return Default;
    }
    return value->empty() ? Default : *value;
  } catch (const std::exception& e) {
    WriteLog("ReadNamedSetting: " + Name + ": " + e.what());
    data::reportSwallowedError("ReadNamedSetting", e.what());
    return Default;
  }
}

void WriteNamedSetting(TSettingsStore& Store, const std::string& Name, const std::string& Value,
                       int UserID) {
  try {
    Store.Put(Name, Value, UserID);
  } catch (const std::exception& e) {
    WriteLog(std::string("CopyStreamToFile1:") + e.what());
    data::reportSwallowedError("WriteNamedSetting", e.what());
  }
}

void LoadSettings(TSettingsStore& Store, TAppSetupDataRec& Setup, int UserID) {
  for (const auto& def : KeyDefs()) {
    const auto& info = def.Info;
    const auto field = def.Locate(Setup);
    // Keys with Read None are never looked up. Each load writes the record's current value for
    // them to the global row.
    if (info.Read == Scope::None) {
      WriteNamedSetting(Store, info.Name, FieldText(field), 0);
      continue;
    }
    std::vector<int> users;
    // GlobalThenUser reads user 0 first and then UserID, and each successful read overwrites the
    // field, so a user row wins. With UserID 0 the same global row is read twice.
    if (ReadsGlobal(info.Read)) users.push_back(0);
    if (ReadsUser(info.Read)) users.push_back(UserID);
    for (int user : users) {
      const auto fallback = DefaultOf(info);
      const auto text = ReadNamedSetting(Store, info.Name, fallback, user);
      // A stored text the field cannot take, such as "abc" for BackupCount, is logged, and the
      // key's default is converted into the field instead.
      if (!SetField(field, info.Kind, text)) {
        WriteLog("LoadSettings: the value \"" + text + "\" of " + info.Name +
                         " cannot be read; the default \"" + fallback + "\" is used");
        SetField(field, info.Kind, fallback);
      }
    }
  }
}

void SaveSettings(TSettingsStore& Store, const TAppSetupDataRec& Setup, int UserID) {
  auto& setup = const_cast<TAppSetupDataRec&>(Setup);  // read only: the locators give pointers
  for (const auto& def : KeyDefs()) {
    const auto& info = def.Info;
    // The record's own Version field is never written, so whatever LoadSettings read into it does
    // not reach the store.
    const auto text = info.Name == "Version" ? std::string(kSettingsVersion)
                                              : FieldText(def.Locate(setup));
    if (WritesGlobal(info.Write)) WriteNamedSetting(Store, info.Name, text, 0);
    // With UserID 0 the user write would hit the same row as the global one, so it is skipped. For
    // example, FooterText is written once with UserID 0 and twice with UserID 7.
    if (WritesUser(info.Write) && !(UserID == 0 && WritesGlobal(info.Write)))
      WriteNamedSetting(Store, info.Name, text, UserID);
  }
}

void InitFormatSettings() {
  auto& session = CoreSession();
  auto fs = data::FormatSettings::defaults();
  // Only the first character of DateSeparator is used, so "-" gives '-' and any longer text is
  // cut. An empty setting keeps the library default.
  if (!session.AppSetup.DateSeparator.empty()) fs.dateSeparator = session.AppSetup.DateSeparator[0];
  if (!session.AppSetup.DateFormat.empty()) fs.shortDateFormat = session.AppSetup.DateFormat;
  fs.shortTimeFormat = "HH:mm";
  // AppSetup is read at the moment of the call, so the result reflects the stored settings only
  // when this runs after they are loaded.
  session.AppFormatSettings = fs;
}

int ToAppCalendarYMD(int YMD) {
  return CoreSession().AppSetup.UseHijri ? ToggleCalendarYMD(YMD) : YMD;
}

int DateToAppYMD(data::DateTime Date) { return DateToYMD(Date); }
