#pragma once
// Database failures that code keeps as a text and goes on from.
//
// Some callers are meant not to raise: they keep a failure's text, return a neutral result (0,
// False, nothing) and let their caller decide. Such a failure must not vanish: whoever swallows
// one calls reportSwallowedError(), which writes it to the log. In strict mode (the environment
// variable MORVANELL_STRICT=1, which the test runner sets) it also throws `StrictModeError`, so
// that a statement which does not run on one engine cannot hide behind a zero in a test.
//
// A test that provokes a failure on purpose declares an `ExpectSwallowedErrors` for that scope:
// the failures are then counted, not thrown.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// Not derived from `data::Error`: code that swallows database errors never swallows this one.
class StrictModeError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Logs the failure ("<source>: <message>") and applies strict mode. `source` names the operation
// that swallowed it ("DLookup", "Exec", ...).
void reportSwallowedError(std::string_view source, std::string_view message);

// Where the lines go; by default to the standard error stream. The program sets its log writer
// at start-up. Not synchronised: set it before threads start.
void setSwallowedErrorLog(std::function<void(const std::string& line)> log);

// True when MORVANELL_STRICT is "1" (read once), or as last set by setStrictMode().
bool strictMode();
void setStrictMode(bool on);

// How many swallowed failures strict mode has refused in this process so far: a test fixture
// compares it before and after a test, so that a refusal caught further up still fails the test.
size_t strictModeRefusals();

// Within its scope, on the current thread, swallowed failures are recorded here instead of being
// refused by strict mode (they are still logged).
class ExpectSwallowedErrors {
 public:
  ExpectSwallowedErrors();
  ~ExpectSwallowedErrors();
  ExpectSwallowedErrors(const ExpectSwallowedErrors&) = delete;
  ExpectSwallowedErrors& operator=(const ExpectSwallowedErrors&) = delete;

  size_t count() const { return messages_.size(); }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  friend void reportSwallowedError(std::string_view, std::string_view);
  ExpectSwallowedErrors* outer_;
  std::vector<std::string> messages_;
};

}  // namespace data
