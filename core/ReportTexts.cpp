/*
 * Formats a count of minutes as a report time, choosing the 12-hour form and its language suffix
 * from the session setup.
 */
#include "core/ReportTexts.h"

#include <cstdio>

#include "core/LangMessages.h"
#include "core/CoreSession.h"

std::string MinutesToTimeStr(int Minutes, bool AmPm) {
  if (Minutes <= 0) return {};
  int h = Minutes / 60;
  const int m = Minutes % 60;
  std::string suffix;
  const auto* session = FindCoreSession();
  if (AmPm && session && session->AppSetup.TimeAM_PM) {
    // Example: 780 minutes is hour 13, so the result is "01:00p". Hour 12 keeps 12 with "p", and
    // hour 0 stays "00" with "a".
    suffix = h > 11 ? LangText("م", "p") : LangText("ص", "a");
    if (h > 12) h -= 12;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
  return buf + suffix;
}
