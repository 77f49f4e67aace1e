#pragma once
// Bilingual messages, the message boxes screens report through, the silent abort after them, and
// the program log. A screen's failure path: pick the text in the session's language (LangText),
// show it in an error box and end the action (ShowMsgAbort).
//
// The boxes are the session's browser dialogs (the library's message boxes of the running
// thread); they never wait: a box appears when the answer to the current request arrives.
#include <string>

namespace web {
class Control;
class Form;
}  // namespace web

// ArabicText in an Arabic (right-to-left) session, else EnglishText (also with no session).
std::string LangText(const std::string& ArabicText, const std::string& EnglishText);
void LangStr(const std::string& ArabicText, const std::string& EnglishText, std::string& Result);

// Text in an error box with a single OK button, on Form or on the session's main form; Control
// is accepted and not used. Returns at once; an error while showing is swallowed.
void ShowMsg(web::Form* Form, const std::string& Text, web::Control* Control = nullptr);
void ShowMsgOnForm(web::Form* Form, const std::string& Text, web::Control* Control = nullptr);
// ShowMsg, then the silent abort: the rest of the user action does not run.
[[noreturn]] void ShowMsgAbort(const std::string& Text, web::Form* Form = nullptr, web::Control* Control = nullptr);
// Text in an information box with OK, then the silent abort; an error while showing is raised.
[[noreturn]] void ShowInfoAbort(const std::string& Text, web::Form* Form = nullptr);
// ShowMsgAbort of EnglishText; in an Arabic session of its Arabic twin when it is one of the
// known English messages (compared exactly).
[[noreturn]] void ShowTranslatedMsgAbort(const std::string& EnglishText, web::Form* Form = nullptr);

// Appends Text as one line to "Morvanell.LOG" in the session's database folder; without a
// session (or its folder) to the program's log (LogFile, set at start). Lines of all sessions
// and threads go through one writer, so none is lost; any failure (a folder gone) is swallowed.
void WriteLog(const std::string& Text);
