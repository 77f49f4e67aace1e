/*
 * Keeps, per thread, the message boxes the library talks to. TMsgBoxesScope stores them in a
 * thread-local pointer, and MsgBoxes, HasMsgBoxes and LibRightToLeft read that pointer; with
 * nothing installed they use a standard-error writer or the application's direction.
 */
#include "library/MsgBoxes.h"

#include "library/T11.h"

#include <cstdio>

namespace {

// Null until a scope installs boxes on this thread; every new thread starts with none.
thread_local IMsgBoxes* CurrentBoxes = nullptr;

// Where no session is reachable the text still goes somewhere visible, and no question is
// left waiting: it is answered No.
class TNoSessionBoxes final : public IMsgBoxes {
public:
    void Error(const std::string& title, const std::string& text) override { Write(title, text); }
    void Information(const std::string& title, const std::string& text) override { Write(title, text); }
    void Question(const std::string&, const std::string&, bool,
                  std::function<void(bool)> answer) override
    {
        if (answer) answer(false);
    }
    bool RightToLeft() const override { return false; }

private:
    static void Write(const std::string& title, const std::string& text)
    {
        std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    }
};

}  // namespace

IMsgBoxes& MsgBoxes()
{
    // One instance serves every thread that has no boxes installed.
    static TNoSessionBoxes fallback;
    return CurrentBoxes ? *CurrentBoxes : fallback;
}

bool LibRightToLeft() { return CurrentBoxes ? CurrentBoxes->RightToLeft() : AppRightToLeft(); }

bool HasMsgBoxes() { return CurrentBoxes != nullptr; }

// Remembers the pointer it replaces, so inner scopes restore outer ones; scopes must end on their
// own thread in reverse order of creation.
TMsgBoxesScope::TMsgBoxesScope(IMsgBoxes& boxes) : FPrevious(CurrentBoxes) { CurrentBoxes = &boxes; }

TMsgBoxesScope::~TMsgBoxesScope() { CurrentBoxes = FPrevious; }
