#pragma once
// Times as report texts.
#include <string>

// Minutes since midnight as "hh:mm" (the hour is not wrapped at 24); 0 or less gives "". With
// AmPm and the session's TimeAM_PM setting on, the 12-hour form: hours above 12 lose 12 and the
// suffix is "a"/"p" in English, "ص"/"م" in Arabic (p/م from hour 12 on).
std::string MinutesToTimeStr(int Minutes, bool AmPm);
