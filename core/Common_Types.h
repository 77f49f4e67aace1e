#pragma once
// Shared types of the core services: the procedure and screen registries, the records that the
// subsystems exchange (the logged-in account and its rights, device transactions, clock settings,
// shift times, the settings record, the agreement log record, the MySQL punch source) and the
// database connection definition.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/Currency.h"
#include "platform/data/DateTime.h"

// ---------------------------------------------------------------------------------------------
// Procedure and screen registries
// ---------------------------------------------------------------------------------------------

// One registered procedure: a command name and the parameterless procedure it runs.
struct ProcListItemRec {
  std::string Proc_Name;
  std::function<void()> Proc_Ptr;  // empty until the screen's unit attaches its opener
};

// One securable screen: its key (the screen's unit name) and its two titles.
struct TScreen_List {
  std::string Key;
  std::string ScreenNameE;
  std::string ScreenNameA;
};

// The two registries. The program fills one instance (the process-wide one behind the free
// functions below) while it starts, then freezes it; afterwards every session reads it without
// locks. Neither list rejects duplicates: lookups take the first match.
class TCommonRegistry {
public:
  // Appends a procedure. When the name is already in the list without a procedure (a name of the
  // start-up table whose screen had not attached its opener yet), the procedure fills that entry
  // instead, so the order of the table is kept.
  void RegisterProc(const std::string& Name, std::function<void()> Proc);
  void RegisterScreen(const std::string& Key, const std::string& EnglishName,
                      const std::string& ArabicName);
  // After Freeze() every registration throws std::logic_error.
  void Freeze() { frozen_ = true; }
  bool Frozen() const { return frozen_; }

  // The first entry whose name equals Name when ASCII letters A-Z are compared without regard
  // to case; nullptr when none matches or the matching entry has no procedure attached.
  const ProcListItemRec* FindProc(const std::string& Name) const;
  // The first screen whose key equals Key exactly; nullptr when none.
  const TScreen_List* FindScreen(const std::string& Key) const;

  const std::vector<ProcListItemRec>& ProcList() const { return procs_; }
  const std::vector<TScreen_List>& ScreenList() const { return screens_; }

private:
  void CheckOpen() const;
  std::vector<ProcListItemRec> procs_;
  std::vector<TScreen_List> screens_;
  bool frozen_ = false;
};

// The process-wide registries.
TCommonRegistry& CommonRegistry();

// Fills the process-wide registries with every procedure name and screen of the club system, in
// the order the rights grid shows them. Runs once; later calls do nothing. Screen units then
// attach their openers with RegisterProc before the program calls FreezeRegistries().
void InitCommonRegistries();
void FreezeRegistries();

// The procedure names and screens of the start-up tables (for tests and the rights grid).
struct TProcTableRow {
  const char* Name;
  const char* ScreenKey;  // the screen the procedure opens ("" for the expiry report)
};
const std::vector<TProcTableRow>& RegisteredProcTable();
const std::vector<TScreen_List>& RegisteredScreenTable();

void RegisterProc(const std::string& Name, std::function<void()> Proc);
// Runs the first procedure registered under Name (ASCII case ignored). An unknown name, or one
// whose screen is not built yet, shows "The specified procedure [Name] not registered." and
// returns normally. What the procedure throws (the silent abort included) reaches the caller.
void CallProc(const std::string& Name);
void RegisterScreen(const std::string& Key, const std::string& EnglishName,
                    const std::string& ArabicName);
// The first registered screen's title in the session's language; "" for an unknown key.
std::string GetScreenName(const std::string& Key);
// Notification that an open form was brought to the front; it has no effect.
void FormReactivated(const std::string& FormName);

// Text equality ignoring the case of the ASCII letters A-Z only.
bool SameTextAscii(const std::string& A, const std::string& B);

// ---------------------------------------------------------------------------------------------
// Accounts and rights
// ---------------------------------------------------------------------------------------------

struct TzSecUsersPreviliges {
  bool CanAddGroup = false;
  bool CanDelGroup = false;
  bool CanAddUser = false;
  bool CanDelUser = false;
  bool CanEditPerm = false;
  bool CanViewUserLog = false;
};

// The logged-in account; User_id 0 means nobody is logged in.
struct TzSecUserInfo {
  bool ISCustomer = false;
  int32_t User_id = 0;
  std::string User_name;
  int32_t Parent_ID = 0;  // the account's group (groups have 0)
  TzSecUsersPreviliges secUser;
};

// One screen's rights.
struct TzSecUsersFormPreviliges {
  std::string ScreenKey;
  std::string ScreenNameA;
  std::string ScreenNameE;
  bool CanOperate = false;  // may open the screen
  bool CanAdd = false;
  bool CanEdit = false;
  bool CanDel = false;
};

using TzSecUsersFormPreviligesArray = std::vector<TzSecUsersFormPreviliges>;

// ---------------------------------------------------------------------------------------------
// Attendance devices
// ---------------------------------------------------------------------------------------------

enum class TTrans_Type : uint8_t { CheckIn, CheckOut, UnknownType };

// One attendance punch, or one terminal user, as the device workers carry it.
struct TCust_Trans_Rec {
  static constexpr std::size_t BadgeMaxLength = 20;

  data::Currency Cust_ID;
  data::Currency Agr_id;
  std::string Badge;  // at most BadgeMaxLength characters; see SetBadge
  data::Currency SerialAmano_id;
  std::string Emp_name;
  int32_t Trans_Date = 0;         // YYYYMMDD
  data::DateTime pDatetime = 0;
  int32_t Trans_Time = 0;         // minutes since midnight
  TTrans_Type Trans_type = TTrans_Type::CheckIn;
  std::string EmpPhoto;
  int16_t Clock_id = 0;
  int16_t Firm_Id = 0;
  bool OverLap = false;
  bool Permission = false;
  bool Edited = false;
  int32_t Device_Id = 0;
  int32_t Dur_ID = 0;
  int32_t User_ID = 0;
  std::string Rem;
  std::string ClockName;
  std::string Password;
  int32_t idwFaceIndex = 0;
  int32_t idwFingerIndex = 0;
  int32_t iFlag = 0;
  int32_t iTmpLength = 0;
  bool Enabled = false;
  std::string Privilege;
  std::string sTmpData;
  std::string sFacetmpData;

  // Stores a badge number cut to its 20 characters, as the record's short text holds it.
  void SetBadge(const std::string& Text);
};

enum class TMachineType : uint8_t {
  Acroprint, HandPunsh, IGuard, IDTI, VP_II_S, CZKem, BioStar, AMano, DuoPassM, IGuard_, UnKnown
};

// One attendance device's settings.
struct TClock_Setting {
  int32_t LinkType = 0;
  int32_t CommPort = 0;
  int32_t BaudRate = 0;
  std::string Terminal;
  std::string Clock_Name;
  int32_t DialMode = 0;
  std::string Phone;
  std::string ModemInitStr;
  int32_t TimeOut = 0;
  std::string TcpAddress;
  int32_t TcpPort = 0;
  std::string UserName;
  std::string Password;
  int16_t Clock_id = 0;
  TMachineType CType = TMachineType::Acroprint;
  int32_t Type_Id = 0;
  std::string Setting;
  bool IsBlackAndwhite = false;
  bool IsTFT = false;
  bool Isface = false;
};

// The times of one shift day: four periods of eight fields, then the day's totals.
struct TTimes_B {
  int16_t Dur_ID = 0;
  int16_t Day_id = 0;
  bool Is_Vac = false;
  int16_t BeginIn_1 = 0, nStart_1 = 0, EndIn_1 = 0, BeginOut_1 = 0, nEnd_1 = 0, EndOut_1 = 0,
          Late_1 = 0, Early_1 = 0;
  int16_t BeginIn_2 = 0, nStart_2 = 0, EndIn_2 = 0, BeginOut_2 = 0, nEnd_2 = 0, EndOut_2 = 0,
          Late_2 = 0, Early_2 = 0;
  int16_t BeginIn_3 = 0, nStart_3 = 0, EndIn_3 = 0, BeginOut_3 = 0, nEnd_3 = 0, EndOut_3 = 0,
          Late_3 = 0, Early_3 = 0;
  int16_t BeginIn_4 = 0, nStart_4 = 0, EndIn_4 = 0, BeginOut_4 = 0, nEnd_4 = 0, EndOut_4 = 0,
          Late_4 = 0, Early_4 = 0;
  int16_t Total_duty = 0;
  bool OpenShift = false;
  bool IS_OverLap = false;
  int16_t Next_Day_nEnd = 0;
};

// The data of a node of the users-and-groups tree; the tree control of the forms layer carries
// one per node.
struct TUserTreeNode {
  data::Currency mUser_ID;
  data::Currency mParent_ID;
  std::string ArabicName;
  std::string EnglishName;
};

// The MySQL (or MariaDB) attendance database that punches are read from.
struct tMySQLConnectionConfig {
  int32_t Port = 0;
  std::string Host;
  std::string UserName;
  std::string Password;
  std::string DataBaseName;
  std::string TableName;
  std::string DatetimeField;
  std::string DeviceIDField;
  std::string BadgeIDField;
  std::string INOutField;
  std::string EventField;
};

// ---------------------------------------------------------------------------------------------
// Settings record
// ---------------------------------------------------------------------------------------------

struct TMail {
  std::string SenderAdress;
  std::string SenderPassword;
  std::string Host;
  int32_t Port = 0;
  std::string BCC;
  int32_t ExpireDay = 0;  // days before expiry for the expiry mails
  std::string CC;
  bool Automatic = false;
  std::string sendTime;   // "hh:mm"
  bool IsSentEmail = false;
  int32_t LastSendDate = 0;  // not stored
};

struct TClock1 {
  int32_t LinkType = 0;
  int32_t CommPort = 0;
  int32_t BaudRate = 0;
  std::string Terminal;
  int32_t DialMode = 0;
  std::string Phone;
  std::string ModemInitStr;
  int32_t TimeOut = 0;
  std::string TcpAddress;
  int32_t TcpPort = 0;
};

struct TClock2 {
  std::string Code_in;
  std::string Code_out;
};

struct TClock3 {
  std::string UserName;
  std::string Password;
};

struct TClock4 : TClock1 {
  std::string UserName;
  std::string Password;
};

struct TClock5 {
  std::string Code_in;
  std::string Code_out;
};

// The program's settings; one per session, copied by value into the device workers' parameters.
// Fields marked "not stored" keep what the session's record holds.
struct TAppSetupDataRec {
  bool LinkToPayroll = false;  // not stored
  std::string PhotosPath;      // not stored
  bool DoBackup = false;
  int32_t BackupCount = 0;
  std::string BackupPath;
  std::string FirmName;
  std::string FirmInfo_Address;
  std::string FirmInfo_Phone;
  std::string FirmInfo_Fax;
  std::string FooterText;
  bool LinkToTessaroven = false;
  int32_t Svc_id = 0;
  std::string Audit_1[5];  // elements 1..5 of the original are [0..4] here
  std::string Audit_2[5];
  bool UseHijri = false;
  bool TimeAM_PM = false;
  bool UseHijriDate = false;  // not stored
  int32_t BackupLastDate = 0;
  std::string Version;
  std::string DateFormat;
  std::string DateSeparator;
  std::string LogoPath;
  bool IsSQLServere = false;
  std::string ServerName;
  bool IsWinAuth = false;
  bool ShowHijriInReport = false;  // not stored
  std::string UserName;
  std::string Password;
  std::string DataBaseName;
  std::string ConnStr;
  int32_t BadgeDigits = 0;
  int32_t MaxBadgeDigits = 0;
  int32_t BadgeOffset = 0;
  int16_t BadgeSeq = 0;
  std::string BadgeSeqStart;
  bool AlphaNumericBabge = false;
  bool IgnoreTransbef = false;
  std::string IgnoreTransbefTime;
  bool LeaveEarly = false;
  bool KeepTransFile = false;
  int32_t OverTimeUnit = 0;
  double OverTimeScale = 0;
  double HOverTimeScale = 0;
  int32_t HDiscINAM = 0;
  int32_t HDiscOUTAM = 0;
  int32_t HDiscINPM = 0;
  int32_t HDiscOUTPM = 0;
  bool AutoPoll = false;
  std::string AutPDays;
  std::string AutoPExecT;
  int16_t AutoPExecM = 0;
  double AutoPollLastDate = 0;
  bool IgnoreEarlyTime = false;
  bool ClockReset = false;
  bool UseSerialAmano = false;
  bool UseBeginEndShifts = false;
  int32_t TimeGap = 0;
  bool SecondTransCheckOut = false;
  TClock1 Clock1;  // not stored
  bool automaicDisableExpiredMember = false;
  int32_t ExpireAlarmDays = 0;
  TClock2 Clock2;  // not stored
  TClock3 Clock3;  // not stored
  TClock4 Clock4;  // not stored
  TClock5 Clock5;  // not stored
  bool CalcAfterPermitionTime = false;
  bool AllowMailSender = false;
  double AutoMailSendLastDate = 0;
  TMail Mail;
  bool SMSAllow = false;
  bool SMSSendHeader = false;
  bool SMSSendFooter = false;
  std::string SMSHeaderStr;
  std::string SMSfooterStr;
  std::string SMSDomainName;
  std::string SMSUserName;
  std::string SMSPassword;
  std::string SMSSenderName;
  int32_t SMSLang = 0;  // 1 English, 2 Arabic
  int32_t hotel_Id = 0;
  bool smsUniFormat = false;
  int32_t DisAbleGroupNo = 0;
  int32_t EnableGroupNo = 0;
  data::Currency TaxPercent;
  bool UseTaxPercent = false;
  bool ShowallTableField = false;      // not stored
  bool ShowAllCardDesignData = false;  // not stored
  bool AllowSharePoint = false;
  std::string SP_MainSiteUrl;
  std::string SP_USERNAME;
  std::string SP_PASSWORD;
  std::string SpUser_DOMAIN;
  std::string Upload_File_FolderName;
  bool ISOverShar2010 = false;  // not stored
  bool PreviewReceipt = false;  // not stored
};

// ---------------------------------------------------------------------------------------------
// Agreement history
// ---------------------------------------------------------------------------------------------

// One row of Agr_Log: a snapshot of an agreement (or of one of its extensions, extra costs or
// services) when it changed. The five ISMod... flags only choose the kind of change.
struct TAgrLog {
  int32_t Agr_id = 0;
  int32_t Trans_id = 0;
  int32_t MoDDate = 0;
  int32_t MoDTime = 0;
  int32_t MoType_ID = 0;
  std::string ModType;
  bool Is_MemeberChange = false;
  bool Is_Extend = false;
  bool Is_Sevice = false;
  bool Is_OtherCost = false;
  std::string Badge;
  int32_t Agr_date = 0;
  int32_t Cust_id = 0;
  int32_t Date_end = 0;
  int32_t Date_start = 0;
  bool Is_active = false;
  int32_t Join_id = 0;
  data::Currency Disc_a;
  data::Currency Disc_b;
  data::Currency Credit_limit;
  data::Currency Credits;
  data::Currency ExtraCost;
  data::Currency Join_Cost;
  data::Currency Net_cost;
  data::Currency Total_cost;
  bool IsFreeze = false;
  int32_t Freeze_StartDate = 0;
  int32_t Freeze_EndDate = 0;
  bool Deleted = false;
  int32_t Rate_type = 0;
  int32_t Freq = 0;
  data::Currency TaxAmount;
  data::Currency TaxPercent;
  int32_t time_id = 0;
  int32_t Time_start = 0;
  int32_t Time_end = 0;
  bool IsAutoUnFreeze = false;
  int32_t ExtendTrans_id = 0;
  int32_t OtherCostTrans_id = 0;
  std::string OtherCostDescription;
  int32_t Svc_id = 0;
  int32_t Svc_count = 0;
  data::Currency Svc_Cost;
  int32_t Used_count = 0;
  bool Is_timed = false;
  bool Per_visit = false;
  bool Is_Extra = false;
  int32_t Status_ID = 0;
  int32_t User_ID = 0;
  bool ISModActive = false;
  bool ISModDisActive = false;
  bool ISModFreeze = false;
  bool ISModunfreeze = false;
  bool ISModupgrade = false;
  bool Is_Add = false;
  bool Is_Edit = false;
  bool Is_Delete = false;
};

// ---------------------------------------------------------------------------------------------
// Database connection definitions
// ---------------------------------------------------------------------------------------------

enum TMMDBEnginType : uint8_t { etNone, etAccess, etSQLServer };
enum TMMDBConnectionType : uint8_t { dbctNone, dbctClient, dbctServer };

// One database connection definition, read from the program's ini file or from Database.ini in
// the database folder. etAccess is the file database (SQLite here), etSQLServer the server
// database (PostgreSQL here).
class TMMConnectionSettings {
public:
  std::string DatabaseName;
  std::string Description;
  TMMDBEnginType EngineType = etNone;
  std::string DataPath;
  TMMDBConnectionType ConnectionType = dbctNone;
  bool Persist_Security_Info = false;
  std::string ServerName;
  std::string SQLLogPath;
  std::string SQLDataPath;
  std::string SQLUsr;
  std::string SQlpasswrd;
  std::string ConnectionString;
  std::string AdminGroupName;
  std::string AdminUserName;
  std::string AdminUserPass;
  bool UseSQLAnotherDBPath = false;
  bool InitUSerData = false;

  // Clears the definition's identity, engine and login; the other fields stay.
  void InitConn();
  // Fills the definition from the program's ini file (section "Connection" naming a server) or
  // from the section DbName of DatabasePath + "Database.ini". Callers judge the outcome by
  // DatabaseName, not by the result, which is False in the Database.ini branch.
  bool ReadDBSettings(const std::string& DbName);
  // Writes the definition to DatabasePath + "Database.ini"; False on any error.
  bool SaveDBSettings() const;
  // The same with the database folder given (the session's DatabasePath above).
  bool ReadDBSettings(const std::string& DbName, const std::string& DatabasePath);
  bool SaveDBSettings(const std::string& DatabasePath) const;
};
