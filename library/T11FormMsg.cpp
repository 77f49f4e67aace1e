/*
 * Fills in the message window's state and hands it to the session's browser message boxes.
 * ShowModal picks the dialog from that state: a Yes/No question when both Yes and No are visible,
 * otherwise an error or information box chosen by IconType. ShowError and Ask set the visibility,
 * title and default before calling it. Answers arrive later through callbacks, so none of these
 * functions waits for the user.
 */
#include "library/T11FormMsg.h"

#include "library/MsgBoxes.h"
#include "library/T11Text.h"
#include "platform/data/Abort.h"
#include "platform/web/Control.h"

// RightToLeft is read once from the session, and BoldMessage is set from it; this works because
// RightToLeft is declared before BoldMessage.
TT11FormMsg::TT11FormMsg(int PIconType, std::string PMsg)
    : IconType(PIconType), RightToLeft(LibRightToLeft()), BoldMessage(RightToLeft), Info(std::move(PMsg))
{
    btnOk.Caption = RightToLeft ? "موافق" : "Ok";
    btnCancel.Caption = RightToLeft ? "إهمال" : "Cancel";
    btnYes.Caption = RightToLeft ? "نعم" : "Yes";
    btnNo.Caption = RightToLeft ? "لا" : "No";
}

void TT11FormMsg::ShowModal(std::function<void(int)> Done)
{
    if (btnYes.Visible && btnNo.Visible) {
        // The question's yes or no becomes modal result 1 or 2; an empty Done is skipped.
        MsgBoxes().Question(Caption, Info, DefaultYes, [Done = std::move(Done)](bool yes) {
            if (Done) Done(yes ? 1 : 2);
        });
    } else if (IconType == itError) {
        MsgBoxes().Error(Caption, Info);
    } else {
        MsgBoxes().Information(Caption, Info);
    }
}

void ShowError(const std::string& Msg, web::Control* Control)
{
    if (t11text::SameTextNoCase(Msg, "Operation aborted")) return;
    TT11FormMsg box(TT11FormMsg::itError, Msg);
    box.btnCancel.Visible = box.btnYes.Visible = box.btnNo.Visible = false;
    box.Caption = box.RightToLeft ? "خطأ" : "Error";
    box.ShowModal();
    // The browser moves the focus once the box is closed.
    if (Control) Control->setFocus();
}

void ShowErrorAbort(const std::string& Msg, web::Control* Control)
{
    ShowError(Msg, Control);
    data::abortAction();
}

namespace {

void Ask(const std::string& Text, bool DefaultYes, std::function<void(bool)> Answer)
{
    TT11FormMsg box(TT11FormMsg::itQuestion, Text);
    // Only Ok and Cancel are hidden, so ShowModal takes the question branch, and only result 1
    // becomes true.
    box.btnOk.Visible = box.btnCancel.Visible = false;
    box.Caption = box.RightToLeft ? "تنبيه" : "Alert";
    box.DefaultYes = DefaultYes;
    box.ShowModal([Answer = std::move(Answer)](int result) {
        if (Answer) Answer(result == 1);
    });
}

}  // namespace

void Sure(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer)
{
    Ask(Msg + " " + (LibRightToLeft() ? "هل أنت متأكد؟" : "Are you sure?"), DefaultYes, std::move(Answer));
}

void SelectYes(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer)
{
    Ask(Msg, DefaultYes, std::move(Answer));
}
