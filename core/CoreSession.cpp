#include "core/CoreSession.h"

#include <atomic>

namespace {

std::atomic<TCoreSessionAccessor> g_accessor{nullptr};
thread_local TCoreSession* t_bound = nullptr;

}  // namespace

void SetCoreSessionAccessor(TCoreSessionAccessor Accessor) { g_accessor.store(Accessor); }

TCoreSession* FindCoreSession() {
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

TCoreSessionScope::~TCoreSessionScope() { t_bound = previous_; }
