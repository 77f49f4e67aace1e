#pragma once
// Display formats of text objects.
//
// Numbers: a pattern such as "#,##0.00": a ',' before the point groups thousands, the '0's after
// the point are decimals always written and the '#'s decimals written when not zero, the '0's
// before the point the least number of integer digits; text before and after the pattern is
// kept ("0.00 SR"). Values are rounded half away from zero; money is rounded exactly.
// Dates: a pattern such as "dd/mm/yyyy hh:nn": d dd m mm yy yyyy h hh n nn s ss, "am/pm" for the
// 12-hour clock, text between single or double quotes as it is, other characters as they are.
#include <string>

#include "platform/report/Template.h"
#include "platform/report/Value.h"

namespace report {

std::string formatValue(const Value& v, const DisplayFormat& f);
std::string formatNumber(const Value& v, const std::string& pattern);
std::string formatDate(DateTime dt, const std::string& pattern);

}  // namespace report
