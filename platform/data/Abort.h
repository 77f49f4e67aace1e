#pragma once
#include <exception>

namespace data {

// The silent abort: ends the current user action without a further message. Whoever dispatches a
// user action (the forms layer's event loop) catches it and shows nothing; everything between the
// throw and that catch unwinds, so a dataset or a transaction goes back to where it was.
// It is deliberately not derived from data::Error, so that code catching database errors never
// swallows it.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void abortAction() { throw SilentAbort(); }

}  // namespace data
