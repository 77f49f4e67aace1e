/*
 * Holds the process-wide state behind swallowed-error reporting: the log sink, the strict-mode
 * flag read lazily from the environment, the refusal counter and a per-thread chain of
 * ExpectSwallowedErrors scopes. reportSwallowedError logs first when a sink is set, then records
 * the line in the innermost open scope, or else throws in strict mode.
 */
#include "platform/data/SwallowedErrors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace data {

namespace {

std::function<void(const std::string&)>& logSink() {
  static std::function<void(const std::string&)> sink = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  return sink;
}

// -1 until read from the environment.
std::atomic<int> strictFlag{-1};
std::atomic<size_t> refusals{0};
thread_local ExpectSwallowedErrors* expected = nullptr;

}  // namespace

bool strictMode() {
  int f = strictFlag.load();
  if (f < 0) {
    const char* env = std::getenv("MORVANELL_STRICT");
    // Anything but exactly "1", or no variable at all, turns strict mode off; two threads reading
    // at once store the same result.
    f = env && std::strcmp(env, "1") == 0 ? 1 : 0;
    strictFlag.store(f);
  }
  return f == 1;
}

void setStrictMode(bool on) { strictFlag.store(on ? 1 : 0); }

size_t strictModeRefusals() { return refusals.load(); }

void setSwallowedErrorLog(std::function<void(const std::string& line)> log) {
  logSink() = std::move(log);
}

void reportSwallowedError(std::string_view source, std::string_view message) {
  std::string line = std::string(source) + ": " + std::string(message);
  if (auto& sink = logSink()) sink(line);
  if (expected) {
    expected->messages_.push_back(line);
    return;
  }
  if (strictMode()) {
    ++refusals;
    throw StrictModeError("Strict mode: a database error was swallowed: " + line);
  }
}

// Each scope saves the one it opens inside and restores it when destroyed, so nested scopes end in
// reverse order and only the innermost receives messages.
ExpectSwallowedErrors::ExpectSwallowedErrors() : outer_(expected) { expected = this; }
ExpectSwallowedErrors::~ExpectSwallowedErrors() { expected = outer_; }

}  // namespace data
