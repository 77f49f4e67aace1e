#pragma once
// The component library shows its errors and information and asks its questions through one
// interface. The forms layer implements it per browser session (the session's dialog, in the
// session's language) and installs it on the thread that serves the session's request; tests
// install a recorder. No call blocks: a question's answer arrives through a callback.
#include <functional>
#include <string>

class IMsgBoxes {
public:
    virtual ~IMsgBoxes() = default;
    // An error box with an Ok button.
    virtual void Error(const std::string& title, const std::string& text) = 0;
    // An information box with an Ok button.
    virtual void Information(const std::string& title, const std::string& text) = 0;
    // A Yes/No question. `answer` is called once with true only for an explicit Yes; closing the
    // box in any other way answers false. `defaultYes` selects the focused button.
    virtual void Question(const std::string& title, const std::string& text, bool defaultYes,
                          std::function<void(bool yes)> answer) = 0;
    // The language of whoever reads the boxes: true for an Arabic (right-to-left) session.
    virtual bool RightToLeft() const = 0;
};

// The boxes of the current thread: the installed ones, or, where none is installed (a worker
// thread, start-up), a fallback that writes errors and information to standard error and answers
// every question No at once, so that nothing ever waits for a box nobody sees.
IMsgBoxes& MsgBoxes();
bool HasMsgBoxes();

// The text direction that the component library's own texts follow (error texts, item texts of
// the bilingual lists, day-half markers): the language of the session whose boxes are installed on
// this thread, else the application's direction (AppRightToLeft, left to right unless set).
bool LibRightToLeft();

// Installs boxes for the current thread for the lifetime of the scope (nests; restores the
// previous ones on destruction).
class TMsgBoxesScope {
public:
    explicit TMsgBoxesScope(IMsgBoxes& boxes);
    ~TMsgBoxesScope();
    TMsgBoxesScope(const TMsgBoxesScope&) = delete;
    TMsgBoxesScope& operator=(const TMsgBoxesScope&) = delete;

private:
    IMsgBoxes* FPrevious;
};
