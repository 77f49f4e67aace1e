#pragma once
// Business rules that the members, vouchers and attendance screens share: balance texts, the
// customer check, the agreement that covers a date, the validation of a member's attendance
// times, and the agreement history log.
#include <string>

#include "core/Common_Types.h"
#include "platform/data/Currency.h"
#include "platform/data/Dataset.h"

// An amount as "150.5 Creditor" (below 0, without its sign), "150.5 Debitor" (above 0) or "" (0),
// the word in the session's language.
std::string BalanceText(data::Currency Amount);

// The text of a kind of change (0..8) in Arabic and English, and its name in the agreement-log
// report.
struct TAgrLogKind {
  const char* ModTypeA;
  const char* ModTypeE;
  const char* ReportName;
};
const TAgrLogKind& AgrLogKind(int MoType_ID);

// Every field 0, False or empty.
void ClearAgrLog(TAgrLog& Log);
// The kind of change the record's flags choose, its ModType text in the session's language with
// the "Add"/"Edit"/"Delete" prefix, and Status_ID; MoType_ID keeps its value when no flag is set.
void SetAgrLogKind(TAgrLog& Log);

// The customer's balance, debits less credits: the closing balance of that year and month in
// Cust_ledger, or the running balance in Cust when both are 0. Only one of the two given: a
// message, and 0.
data::Currency CustBalance(int16_t Year, int16_t Month, data::Currency CustId);
std::string CustBalanceText(int16_t Year, int16_t Month, data::Currency CustId);
// The agreement's open amount (total cost and tax, less discount and paid) as balance text; ""
// for agreement 0.
std::string AgrBalanceText(data::Currency AgrId);
// True when a customer of that number exists; otherwise (also for a text that is no whole number)
// the text is emptied and the result is False.
bool CustExists(std::string& CustIdText);
// The customer's agreement that runs on the date (ends included); the lowest number when several
// do; 0 when none.
int AgrIdAtDate(int CustId, int YMD);
// The session module's recomputation of an agreement's paid amount.
void RefreshAgrCredits(int AgrId);
void UpdateAgrCreditsOfField(const data::Field* Field);

// Checks a member's attendance transaction against his other transactions of that day (TransId
// is the row being edited, 0 for a new one; times in minutes since midnight): an overlap with a
// closed transaction (ends included), then a repeated time in, then a repeated time out. The first
// hit refuses: with ShowErrors its message and the silent abort, else False. True when none.
struct TCustTransTimes {
  data::Currency CustId;
  int TransId = 0;
  int TransDate = 0;  // YYYYMMDD
  int TimeIn = 0;     // minutes since midnight
  int TimeOut = 0;
};
bool ValidateCustTransTimes(const TCustTransTimes& Trans, bool ShowErrors);
// The same from the texts of the values; a text that is no number refuses like a clash, with a
// message that names it.
bool ValidateCustTransTimes(const std::string& CustId, int TransId, const std::string& TransDate,
                            const std::string& TimeIn, const std::string& TimeOut, bool ShowErrors);

// Fills the record from the dataset's current row (by the kind flags the caller set), stamps
// today, the time and the session's user, and with Write writes it. False when the write failed
// (the failure is logged; the caller tells the user).
[[nodiscard]] bool FillAgrLog(const data::Dataset& DataSet, TAgrLog& Log, bool Write);
// Inserts the record as a new row of Agr_Log numbered the table's highest Trans_id plus one
// (taken inside the insert's transaction). A failure is logged and gives False.
bool WriteAgrLog(const TAgrLog& Log);
