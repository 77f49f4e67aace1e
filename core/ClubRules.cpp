/*
 * Turns balances into Creditor/Debitor texts, reads customer and agreement figures through the
 * session's lookups, checks a member's attendance times against his other rows of the same day,
 * and builds and stores the agreement history log. SetAgrLogKind picks the change kind from the
 * record's flags. FillAgrLog calls it first, then copies the dataset's columns for each flagged
 * kind and hands the record to WriteAgrLog when asked. WriteAgrLog numbers every row inside its
 * own transaction and repeats the whole attempt after a database error. The time checks run
 * parameterised counts through CountTrans on the session's driver.
 */
#include "core/ClubRules.h"

#include <optional>
#include <vector>

#include "core/LangMessages.h"
#include "core/CoreSession.h"
#include "core/CoreText.h"
#include "core/FieldReaders.h"
#include "core/ReportTexts.h"
#include "core/SQLBuilders.h"
#include "core/SessionData.h"
#include "library/T11.h"
#include "platform/data/Connection.h"
#include "platform/data/Error.h"
#include "platform/data/SwallowedErrors.h"


namespace {

// Indexed by MoType_ID, so the row order must match the numbers 0..8 that SetAgrLogKind assigns;
// moving a row changes the texts and report name of that kind.
const TAgrLogKind kKinds[] = {
    {" تغيير الى متاح", "Change Active", "Active"},
    {"تغيير الى غير متاح", "Change DeActive", "Not Active"},
    {"تمديد", "Extend", "Extended"},
    {"عضوية", "Membership", "Memeber Change"},
    {"تغيير الى مجمد", "Change Freeze", "Freeze"},
    {"تغيير الى غير مجمد", "Change unfreeze", "Unfreeze"},
    {"خدمة", "Service", "Service"},
    {"تكلفة اضافية", "Extra Cost", "OtherCost"},
    {"ترقية", "Upgrade", "Upgrade"},
};

}  // namespace

std::string BalanceText(data::Currency Amount) {
  // A negative amount prints its absolute value, so -150.5 gives "150.5 Creditor"; an amount of
  // exactly 0 passes both tests and gives the empty text.
  if (Amount < data::Currency()) return (-Amount).toString() + " " + LangText("دائن", "Creditor");
  if (Amount > data::Currency()) return Amount.toString() + " " + LangText("مدين", "Debitor");
  return {};
}

const TAgrLogKind& AgrLogKind(int MoType_ID) {
  static const TAgrLogKind none{"", "", ""};
  // Any ID outside 0..8, a negative one included, gets the shared empty entry instead of reading
  // past the table.
  return MoType_ID >= 0 && MoType_ID <= 8 ? kKinds[MoType_ID] : none;
}

void ClearAgrLog(TAgrLog& Log) { Log = TAgrLog{}; }

void SetAgrLogKind(TAgrLog& Log) {
  // The first set flag in this fixed order wins. With Is_MemeberChange and ISModupgrade both set,
  // kind 3 is skipped and, unless a freeze, unfreeze, service or other-cost flag is also set, the
  // record ends as kind 8.
  if (Log.ISModActive) Log.MoType_ID = 0;
  else if (Log.ISModDisActive) Log.MoType_ID = 1;
  else if (Log.Is_Extend) Log.MoType_ID = 2;
  else if (Log.Is_MemeberChange && !Log.ISModupgrade) Log.MoType_ID = 3;
  else if (Log.ISModFreeze) Log.MoType_ID = 4;
  else if (Log.ISModunfreeze) Log.MoType_ID = 5;
  else if (Log.Is_Sevice) Log.MoType_ID = 6;
  else if (Log.Is_OtherCost) Log.MoType_ID = 7;
  else if (Log.ISModupgrade) Log.MoType_ID = 8;

  const auto& kind = AgrLogKind(Log.MoType_ID);
  Log.ModType = LangText(kind.ModTypeA, kind.ModTypeE);
  // Add beats Edit and Edit beats Delete when several are set; an Edit of kind 2 reads "Edit
  // Extend" in English.
  if (Log.Is_Add) Log.ModType = LangText("اضافة", "Add") + " " + Log.ModType;
  else if (Log.Is_Edit) Log.ModType = LangText("تعديل", "Edit") + " " + Log.ModType;
  else if (Log.Is_Delete) Log.ModType = LangText("حذف", "Delete") + " " + Log.ModType;
  // Status_ID always copies MoType_ID, also when no flag was set and the old kind stayed.
  Log.Status_ID = Log.MoType_ID;
}

// ---------------------------------------------------------------------------------------------
// Rules on the session's database

namespace {

std::string Num(int64_t Value) { return std::to_string(Value); }

// A count of Cust_Trans rows of one member and day (other than the row edited) meeting Cond.
int64_t CountTrans(data::Connection& Db, data::Currency CustId, int TransId, int TransDate,
                   const std::string& Cond, std::vector<data::Value> CondParams) {
  // Every value goes in as a ? parameter, and params must follow the placeholders' order:
  // customer, date, the optional edited row, then Cond's own values.
  std::string sql = "Select Count(*) From Cust_Trans Where (Cust_Id = ?) And (Trans_date = ?)";
  std::vector<data::Value> params = {data::Value(CustId), data::Value(TransDate)};
  // TransId 0 marks a new row, so no row is excluded from the count.
  if (TransId != 0) {
    sql += " And (Trans_id <> ?)";
    params.emplace_back(TransId);
  }
  sql += " And (" + Cond + ")";
  params.insert(params.end(), CondParams.begin(), CondParams.end());
  // Count(*) yields exactly one row, so rows[0][0] exists whenever the query succeeds.
  return Db.query(sql, params).rows[0][0].asInteger();
}

}  // namespace

data::Currency CustBalance(int16_t Year, int16_t Month, data::Currency CustId) {
  // True when exactly one of the two is 0, for example a year given with month 0.
  if ((Year == 0) != (Month == 0)) {
    ShowMsg(nullptr, "[CustBalance]\r\n" +
                       LangText("يجب إهمال إدخال رقم العام والشهر أو إدخالهما معاً.",
                            "You can ignore both year and month or specify both of them."));
    return {};
  }
  Variant value;
  // Both lookups give debits less credits: the month's closing figures from the ledger, or the
  // customer's running totals.
  if (Year != 0)
    SessionDLookup("Cust_ledger", "End_debits - End_credits",
                   "(Cust_id=" + CustId.toString() + ") And (Year_id=" + Num(Year) +
                       ") And (Month_id=" + Num(Month) + ")",
                   value);
  else
    SessionDLookup("Cust", "Debits - Credits", "(Cust_id=" + CustId.toString() + ")", value);
  return VarAsCurr(value);
}

std::string CustBalanceText(int16_t Year, int16_t Month, data::Currency CustId) {
  return BalanceText(CustBalance(Year, Month, CustId));
}

std::string AgrBalanceText(data::Currency AgrId) {
  // Agreement 0 gives the empty text without any lookup.
  if (AgrId == data::Currency()) return {};
  Variant value;
  SessionDLookup("Agr", "Total_cost+TaxAmount - Disc_a - Credits",
                 "(Agr_id=" + AgrId.toString() + ")", value);
  return BalanceText(VarAsCurr(value));
}

bool CustExists(std::string& CustIdText) {
  if (CustIdText.empty()) return false;
  // The text is trimmed before parsing, so surrounding blanks are accepted; the count uses the
  // parsed number, not the raw text.
  const auto id = core_text::ToInt(core_text::Trim(CustIdText));
  if (id && SessionDCount("Cust", "Cust_ID=" + Num(*id)) > 0) return true;
  CustIdText.clear();
  return false;
}

int AgrIdAtDate(int CustId, int YMD) {
  Variant value;
  // Dates are compared as YYYYMMDD integers, whose numeric order is the date order, so both ends
  // of the agreement count.
  DLookupValue("Agr", "Min(Agr_id)",
               "(Cust_id=" + Num(CustId) + ") And (Date_start<=" + Num(YMD) +
                   ") And (Date_end>=" + Num(YMD) + ")",
               value);
  return VarAsInt(value);
}

void RefreshAgrCredits(int AgrId) { CoreSession().UpdateAgrCredits(AgrId); }

void UpdateAgrCreditsOfField(const data::Field* Field) { RefreshAgrCredits(FieldAsInt(Field)); }

bool ValidateCustTransTimes(const TCustTransTimes& Trans, bool ShowErrors) {
  const auto& [CustId, TransId, TransDate, TimeIn, TimeOut] = Trans;
  auto* db = CoreSession().Conn.Driver();
  // Without a driver the check refuses silently, even with ShowErrors.
  if (!db) return false;
  const auto d = DateIntToStr(TransDate);
  // 1. An overlap with a closed transaction, ends included.
  const auto overlaps = CountTrans(
      *db, CustId, TransId, TransDate,
      "(Time_in > 0) And (Time_out > 0) And ((Time_in <= ? And ? <= Time_out) Or "
      "(Time_in <= ? And ? <= Time_out) Or (? <= Time_in And Time_out <= ?))",
      {TimeIn, TimeIn, TimeOut, TimeOut, TimeIn, TimeOut});
  if (overlaps > 0) {
    if (!ShowErrors) return false;
    // The clash message shows the times in the setup's AM/PM or 24-hour form.
    const bool amPm = CoreSession().AppSetup.TimeAM_PM;
    const auto i = MinutesToTimeStr(TimeIn, amPm), o = MinutesToTimeStr(TimeOut, amPm);
    ShowMsgAbort(LangText("التاريخ او الوقت يتعارض مع حركات الموظف(" + d +
                                     " )(وقت الدخول:" + i + " وقت الخروج:" + o + ")",
                                 "Date or time confilict with employee transactions(" + d +
                                     " )(Timein:" + i + " TimeOut:" + o + ")"));
  }
  // 2. and 3. A time in or a time out that another transaction already has.
  const struct {
    int time;
    const char* arabic;
    const char* english;
  } repeats[] = {{TimeIn, "وقت الدخول مكرر", "Time in repeted "},
                 {TimeOut, "وقت الخروج مكرر", "Time out repeted "}};
  // The same condition runs once for the time in and once for the time out; any row of the day
  // whose in or out equals that time counts, open rows included.
  for (const auto& r : repeats) {
    if (CountTrans(*db, CustId, TransId, TransDate, "(Time_in = ?) Or (Time_out = ?)",
                   {r.time, r.time}) == 0)
      continue;
    // Without ShowErrors the first hit returns False at once; later checks do not run.
    if (!ShowErrors) return false;
    ShowMsgAbort(LangText(r.arabic, r.english) + "(" + d + " )");
  }
  return true;
}

bool ValidateCustTransTimes(const std::string& CustId, int TransId, const std::string& TransDate,
                            const std::string& TimeIn, const std::string& TimeOut,
                            bool ShowErrors) {
  // The customer number is read as a currency value; the date and both times must be whole
  // numbers.
  const auto cust = data::Currency::parse(core_text::Trim(CustId));
  std::optional<long long> numbers[3];
  const std::string* texts[3] = {&TransDate, &TimeIn, &TimeOut};
  for (int n = 0; n < 3; ++n) numbers[n] = core_text::ToInt(core_text::Trim(*texts[n]));
  for (int n = 0; n < 3; ++n) {
    // The bounds keep the later cast to int from wrapping; a text such as "3000000000" is above
    // INT32_MAX and counts as bad.
    const bool bad = !numbers[n] || *numbers[n] < INT32_MIN || *numbers[n] > INT32_MAX;
    if (!bad && cust) continue;
    if (!ShowErrors) return false;
    // While the customer text fails to parse, every round is refused and the message names that
    // text rather than the date or time.
    const auto& text = !cust ? CustId : *texts[n];
    ShowMsgAbort(LangText("\"" + text + "\" ليس رقماً صحيحاً", "\"" + text +
                                                                           "\" is not a valid number"));
  }
  return ValidateCustTransTimes({*cust, TransId, static_cast<int>(*numbers[0]),
                                 static_cast<int>(*numbers[1]), static_cast<int>(*numbers[2])},
                                ShowErrors);
}

bool FillAgrLog(const data::Dataset& DataSet, TAgrLog& Log, bool Write) {
  auto f = [&](const char* Name) { return DataSet.findField(Name); };
  Log.Agr_id = FieldAsInt(f("Agr_id"));
  // The log row's own number is left 0 here; WriteAgrLog sets it when the row is written.
  Log.Trans_id = 0;
  const auto now = data::now();
  Log.MoDDate = DateToYMD(now);
  Log.MoDTime = TimeToHHMM(now);
  // The kind depends only on the flags the caller set, so it can be chosen before any column is
  // read.
  SetAgrLogKind(Log);

  // Several flags may be set together; a later section then overwrites the fields it shares with
  // an earlier one, so with Is_Extend and Is_OtherCost, ExtraCost ends up taken from "cost".
  if (Log.Is_MemeberChange) {
    Log.Badge = FieldAsStr(f("Badge"));
    Log.Agr_date = FieldAsInt(f("Agr_date"));
    Log.Cust_id = FieldAsInt(f("Cust_id"));
    Log.Date_end = FieldAsInt(f("Date_end"));
    Log.Date_start = FieldAsInt(f("Date_start"));
    Log.Is_active = FieldAsBool(f("Is_active"));
    Log.Join_id = FieldAsInt(f("Join_id"));
    Log.Disc_a = FieldAsCurr(f("Disc_a"));
    Log.Disc_b = FieldAsCurr(f("Disc_b"));
    Log.Credit_limit = FieldAsCurr(f("Credit_limit"));
    Log.Credits = FieldAsCurr(f("Credits"));
    Log.ExtraCost = FieldAsCurr(f("ExtraCost"));
    Log.Join_Cost = FieldAsCurr(f("Join_Cost"));
    Log.Net_cost = FieldAsCurr(f("Net_cost"));
    Log.Total_cost = FieldAsCurr(f("Total_cost"));
    Log.IsFreeze = FieldAsBool(f("IsFreeze"));
    Log.Freeze_StartDate = FieldAsInt(f("Freeze_StartDate"));
    Log.Freeze_EndDate = FieldAsInt(f("Freeze_EndDate"));
    Log.Rate_type = FieldAsInt(f("Rate_type"));
    Log.Freq = FieldAsInt(f("Freq"));
    Log.TaxAmount = FieldAsCurr(f("TaxAmount"));
    Log.TaxPercent = FieldAsCurr(f("TaxPercent"));
    Log.time_id = FieldAsInt(f("time_id"));
    Log.Time_start = FieldAsInt(f("Time_start"));
    Log.Time_end = FieldAsInt(f("Time_end"));
    Log.IsAutoUnFreeze = FieldAsBool(f("IsAutoUnFreeze"));
  }
  if (Log.Is_Extend) {
    // The dataset's Trans_id goes into a kind-specific field, because Log.Trans_id holds the log
    // row's own number.
    Log.ExtendTrans_id = FieldAsInt(f("Trans_id"));
    Log.Date_start = FieldAsInt(f("Date_start"));
    Log.Date_end = FieldAsInt(f("Date_end"));
    Log.ExtraCost = FieldAsCurr(f("Extra_cost"));
    Log.Rate_type = FieldAsInt(f("Rate_type"));
    Log.Freq = FieldAsInt(f("Freq"));
    Log.TaxAmount = FieldAsCurr(f("TaxAmount"));
    Log.TaxPercent = FieldAsCurr(f("TaxPercent"));
  }
  if (Log.Is_OtherCost) {
    Log.OtherCostTrans_id = FieldAsInt(f("Trans_id"));
    Log.OtherCostDescription = FieldAsStr(f("Description"));
    Log.ExtraCost = FieldAsCurr(f("cost"));
  }
  if (Log.Is_Sevice) {
    Log.Svc_id = FieldAsInt(f("Svc_id"));
    Log.Svc_count = FieldAsInt(f("Svc_count"));
    Log.Svc_Cost = FieldAsCurr(f("Svc_Cost"));
    Log.Used_count = FieldAsInt(f("Used_count"));
    Log.Is_timed = FieldAsBool(f("Is_timed"));
    Log.Per_visit = FieldAsBool(f("Per_visit"));
    Log.Is_Extra = FieldAsBool(f("Is_Extra"));
    Log.Date_start = FieldAsInt(f("Date_start"));
    Log.Date_end = FieldAsInt(f("Date_end"));
  }
  // With no session the record keeps the User_ID it already held.
  if (const auto* session = FindCoreSession()) Log.User_ID = session->UserInfo.User_id;
  // Without Write the result is True and nothing touches the database.
  return !Write || WriteAgrLog(Log);
}

bool WriteAgrLog(const TAgrLog& Log) {
  auto* db = CoreSession().Conn.Driver();
  if (!db) {
    WriteLog("WriteAgrLog: the database is not connected");
    return false;
  }
  using data::Value;
  // Flags are stored as 1 and 0.
  auto flag = [](bool b) { return Value(b ? 1 : 0); };
  // The order must match the column list of kInsert exactly; index 1 holds the Trans_id
  // placeholder, which each attempt replaces.
  std::vector<Value> values = {
      Value(Log.Agr_id), Value(0), Value(Log.MoDDate), Value(Log.MoDTime),
      Value(Log.MoType_ID), Value(Log.ModType), flag(Log.Is_MemeberChange), flag(Log.Is_Extend),
      flag(Log.Is_Sevice), flag(Log.Is_OtherCost), Value(Log.Badge), Value(Log.Agr_date),
      Value(Log.Cust_id), Value(Log.Date_end), Value(Log.Date_start), flag(Log.Is_active),
      Value(Log.Join_id), Value(Log.Disc_a), Value(Log.Disc_b), Value(Log.Credit_limit),
      Value(Log.Credits), Value(Log.ExtraCost), Value(Log.Join_Cost), Value(Log.Net_cost),
      Value(Log.Total_cost), flag(Log.IsFreeze), Value(Log.Freeze_StartDate),
      Value(Log.Freeze_EndDate), flag(Log.Deleted), Value(Log.Rate_type), Value(Log.Freq),
      Value(Log.TaxAmount), Value(Log.TaxPercent), Value(Log.time_id), Value(Log.Time_start),
      Value(Log.Time_end), flag(Log.IsAutoUnFreeze), Value(Log.ExtendTrans_id),
      Value(Log.OtherCostTrans_id), Value(Log.OtherCostDescription), Value(Log.Svc_id),
      Value(Log.Svc_count), Value(Log.Svc_Cost), Value(Log.Used_count), flag(Log.Is_timed),
      flag(Log.Per_visit), flag(Log.Is_Extra), flag(Log.Is_Add), flag(Log.Is_Edit),
      flag(Log.Is_Delete), Value(Log.User_ID), Value(Log.Status_ID)};
  static const std::string kInsert =
      "Insert Into Agr_Log (Agr_id, Trans_id, MoDDate, MoDTime, MoType_ID, ModType, "
      "Is_MemeberChange, Is_Extend, Is_Sevice, Is_OtherCost, Badge, Agr_date, Cust_id, Date_end, "
      "Date_start, Is_active, Join_id, Disc_a, Disc_b, Credit_limit, Credits, ExtraCost, "
      "Join_Cost, Net_cost, Total_cost, IsFreeze, Freeze_StartDate, Freeze_EndDate, Deleted, "
      "Rate_type, Freq, TaxAmount, TaxPercent, time_id, Time_start, Time_end, IsAutoUnFreeze, "
      "ExtendTrans_id, OtherCostTrans_id, OtherCostDescription, Svc_id, Svc_count, Svc_Cost, "
      "Used_count, Is_timed, Per_visit, Is_Extra, Is_Add, Is_Edit, Is_Delete, User_ID, "
      "Status_ID) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  constexpr int kAttempts = 5;
  // A database error on attempts 1 to 4 starts again with a new transaction and a freshly read
  // maximum.
  for (int attempt = 1;; ++attempt) {
    try {
      data::Transaction tx(*db);
      // The lock and the reading of the maximum both happen inside the transaction that later
      // inserts the row.
      LockForNextNumber(*db, "Agr_Log");
      const auto max = db->query("Select Max(Trans_id) From Agr_Log");
      // An empty table gives row 1; a highest Trans_id of 41 gives 42.
      values[1] = Value(max.rows[0][0].isNullOrEmpty() ? 1 : max.rows[0][0].asInteger() + 1);
      db->execute(kInsert, values);
      tx.commit();
      return true;
    } catch (const data::Error& e) {
      // The fifth failure is written to the log and reported as a swallowed error, and the result
      // is False.
      if (attempt < kAttempts) continue;
      WriteLog(std::string("WriteAgrLog: ") + e.what());
      data::reportSwallowedError("WriteAgrLog", e.what());
      return false;
    }
  }
}
