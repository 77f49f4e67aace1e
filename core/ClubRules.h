#pragma once
// Business rules that the members, vouchers and attendance screens share: balance texts, the
// customer check, the agreement that covers a date, the validation of a member's attendance
// times, and the agreement history log.
#include <string>

#include "core/Common_Types.h"
#include "platform/data/Currency.h"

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
