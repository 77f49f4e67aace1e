/*
 * Finds the session for the running thread: a session bound by TCoreSessionScope comes first, then
 * the installed accessor. The base session's virtual members get their plain defaults here.
 */
#include "core/CoreSession.h"

#include <atomic>

#include "core/LangMessages.h"

namespace {

std::atomic<TCoreSessionAccessor> g_accessor{nullptr};
thread_local TCoreSession* t_bound = nullptr;

}  // namespace

void SetCoreSessionAccessor(TCoreSessionAccessor Accessor) { g_accessor.store(Accessor); }

TCoreSession* FindCoreSession() {
  // A bound scope overrides the accessor, so a test sees its own session.
  if (t_bound) return t_bound;
  if (auto accessor = g_accessor.load()) return accessor();
  return nullptr;
}

TCoreSession& CoreSession() {
  if (auto* session = FindCoreSession()) return *session;
  throw ENoCoreSession();
}

TCoreSessionScope::TCoreSessionScope(TCoreSession& Session) : previous_(t_bound) {
  t_bound = &Session;
}

// Putting back the saved pointer lets scopes nest.
TCoreSessionScope::~TCoreSessionScope() { t_bound = previous_; }

bool TCoreSession::Exec(const std::string& SQL) {
  if (!Conn.Connected()) return false;
  if (Conn.Exec(SQL)) return true;
  WriteLog("Exec:" + Conn.ErrorMessage + ":" + SQL);
  return false;
}

bool TCoreSession::ConnectHotelDB() { return Tessaroven.Connected(); }

void TCoreSession::UpdateAgrCredits(int) {}
