/*
 * Each function forwards unchanged to its LangMessages helper; the error box is shown with nullptr
 * passed as its first argument.
 */
#include "core/CoreNotify.h"

#include "core/LangMessages.h"

namespace core_notify {

std::string Lang(const std::string& Arabic, const std::string& English) { return LangText(Arabic, English); }

void Error(const std::string& Text) { ShowMsg(nullptr, Text); }

void ErrorAbort(const std::string& Text) { ShowMsgAbort(Text); }

void Log(const std::string& Text) { WriteLog(Text); }

}  // namespace core_notify
