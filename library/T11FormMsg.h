#pragma once
// The component library's message window TT11FormMsg and the four procedures of the unit T11
// built on it: ShowError, ShowErrorAbort, Sure and SelectYes.
//
// The window is the browser dialog of the session whose action raised it (the library's message
// boxes, MsgBoxes()), with the window's words, title, icon and buttons; its language follows that
// session (LibRightToLeft). Nothing waits for the user: a question's answer comes through a
// callback, and where nobody can answer it is No at once.
#include <functional>
#include <string>

namespace web {
class Control;
}

class TT11FormMsg {
public:
    enum TIconType { itQuestion = 0, itError = 1, itInformation = 2 };
    struct TButton {
        std::string Caption;
        bool Visible = true;
    };

    // CreateForm: the window for the icon type (any other value shows none) and the message, in
    // the library's direction: under right to left the Arabic button captions and a bold message.
    TT11FormMsg(int PIconType, std::string PMsg);

    int IconType;
    bool RightToLeft;
    bool BoldMessage;
    std::string Caption;  // the title, set by the caller
    std::string Info;     // the message
    TButton btnOk, btnCancel, btnYes, btnNo;
    bool DefaultYes = true;  // the focused button when Yes and No show

    // Shows the window. With Yes and No visible it asks, and Done gets the modal result: 1 (OK)
    // for Yes, 2 (Cancel) for No or any other way of closing it. Otherwise it shows the message
    // with Ok (as an error or an information box by the icon) and Done is not called.
    void ShowModal(std::function<void(int ModalResult)> Done = {});
};

// Msg as an error with an Ok button, titled "Error" / "خطأ"; then Control (when given) gets the
// focus. The platform's silent-abort text "Operation aborted", in any letter case, shows nothing.
void ShowError(const std::string& Msg, web::Control* Control = nullptr);
// ShowError, then the silent abort that ends the current user action.
[[noreturn]] void ShowErrorAbort(const std::string& Msg, web::Control* Control = nullptr);
// A Yes/No question: Msg, a blank and "Are you sure?" / "هل أنت متأكد؟", titled "Alert" /
// "تنبيه". Answer gets true only for an explicit Yes.
void Sure(const std::string& Msg, bool DefaultYes, std::function<void(bool Yes)> Answer);
// As Sure, with Msg unchanged.
void SelectYes(const std::string& Msg, bool DefaultYes, std::function<void(bool Yes)> Answer);
