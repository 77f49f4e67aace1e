#pragma once
// The one place through which the core services show messages, end an action and write the
// program log: the language pick, the error box on the main form, the silent abort and the log
// line. Boxes go to the component library's message boxes of the running thread (the session's
// browser dialog); the abort is data::SilentAbort.
#include <string>

namespace core_notify {

// The Arabic text in an Arabic session, else the English one (English when there is no session).
std::string Lang(const std::string& Arabic, const std::string& English);
// An error box with OK on the session's main form; the caller goes on.
void Error(const std::string& Text);
// An error box, then the silent abort that ends the current user action.
[[noreturn]] void ErrorAbort(const std::string& Text);
// The log line in the session's database folder; never raises.
void Log(const std::string& Text);

}  // namespace core_notify
