#include "core/LangMessages.h"

#include <iterator>

#include "core/CoreSession.h"
#include "library/MsgBoxes.h"
#include "library/T11.h"
#include "platform/data/Abort.h"

std::string LangText(const std::string& ArabicText, const std::string& EnglishText)
{
    const TCoreSession* session = FindCoreSession();
    return session && session->RTL ? ArabicText : EnglishText;
}

void LangStr(const std::string& ArabicText, const std::string& EnglishText, std::string& Result)
{
    Result = LangText(ArabicText, EnglishText);
}

void ShowMsg(web::Form*, const std::string& Text, web::Control*)
{
    try {
        // An empty title: the dialog's own title for errors, in the session's language.
        MsgBoxes().Error("", Text);
    } catch (...) {
        // A box that cannot be shown must not end the caller's work.
    }
}

void ShowMsgOnForm(web::Form* Form, const std::string& Text, web::Control* Control) { ShowMsg(Form, Text, Control); }

void ShowMsgAbort(const std::string& Text, web::Form* Form, web::Control* Control)
{
    ShowMsg(Form, Text, Control);
    data::abortAction();
}

void ShowInfoAbort(const std::string& Text, web::Form*)
{
    MsgBoxes().Information("", Text);
    data::abortAction();
}

void ShowTranslatedMsgAbort(const std::string& EnglishText, web::Form* Form)
{
    static const struct {
        const char* English;
        const char* Arabic;
    } translations[] = {
        {"Port already used by another program", "رقم البورت مشغول بواسطة برنامج اخر"},
        {"You have no premission to do this task", "ليس لديك الصلاحية لتنفيذ هذا الامر"},
        {"Select directory", "اختيار مجلد"},
        {"You do not have permission to do this task", "ليس لديك الصلاحية لعمل هذه الوظيفة"},
        {"Data Already used.It will not be deleted", "البيان مستخدم بالفعل . لن يتم حذف البيان"},
    };
    std::string text = EnglishText;
    const TCoreSession* session = FindCoreSession();
    if (session && session->RTL)
        for (const auto& t : translations)
            if (EnglishText == t.English) text = t.Arabic;
    ShowMsgAbort(text, Form);
}

void WriteLog(const std::string& Text)
{
    try {
        const TCoreSession* session = FindCoreSession();
        if (!session || session->DatabasePath.empty()) {
            // Start-up and workers have no session: the line goes to the program's log.
            if (!LogFile.empty()) AppendTextLine(LogFile, Text);
            return;
        }
        AppendTextLine(ResolvePathCase(IncludeTrailingPathDelimiter(session->DatabasePath) + "Morvanell.LOG"), Text);
    } catch (...) {
        // The log never raises; a line that cannot be written is lost.
    }
}
