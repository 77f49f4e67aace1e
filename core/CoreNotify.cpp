#include "core/CoreNotify.h"

#include <fstream>
#include <mutex>

#include "core/CoreSession.h"
#include "library/MsgBoxes.h"
#include "platform/data/Abort.h"

namespace core_notify {

namespace {

std::mutex g_logMutex;

}  // namespace

std::string Lang(const std::string& Arabic, const std::string& English) {
  const auto* session = FindCoreSession();
  return session && session->RTL ? Arabic : English;
}

void Error(const std::string& Text) {
  try {
    MsgBoxes().Error("", Text);
  } catch (...) {
    // A message box that cannot be shown must not end the caller's work.
  }
}

void ErrorAbort(const std::string& Text) {
  Error(Text);
  data::abortAction();
}

void Log(const std::string& Text) {
  try {
    const auto* session = FindCoreSession();
    if (!session) return;
    std::lock_guard lock(g_logMutex);
    std::ofstream out(session->DatabasePath + "Morvanell.LOG", std::ios::app | std::ios::binary);
    if (out) out << Text << "\r\n";
  } catch (...) {
    // The log never raises.
  }
}

}  // namespace core_notify
