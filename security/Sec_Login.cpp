/*
 * Builds the web login dialog and checks a typed name and password, against the domain directory
 * when asked and always against the database. UniFormShow prepares a fresh TUserSecurity and three
 * tries on every showing. OkClick sends "user@domain" names and current-user logins through
 * TADSI::Authenticate2 before TUserSecurity::Login_User, and other names straight to Login_User.
 * An accepted login goes through CompleteLogin, which loads the account's rights and settings into
 * the main module before the dialog closes with Ok; each refusal is logged, and the third closes
 * it with Cancel.
 */
#include "security/Sec_Login.h"

#include "core/AppSettings.h"
#include "core/CoreText.h"
#include "core/LangMessages.h"
#include "core/Privileges.h"
#include "core/SessionData.h"
#include "library/T11.h"
#include "platform/web/Session.h"
#include "security/LDAP/ADSI.h"
#include "security/User_Security.h"
#include "shell/Main.h"
#include "shell/MainModule.h"

namespace {

// Message 1 is the text Refuse shows.
const MsgHolderItemRec FxItems[] = {
    {1, "اسم المستخدم  أو كلمة المرور غير صحيحة.", "Incorrect user name or password."},
};

// Throws ENoCoreSession when this session has no main module.
TUniMainModule& Module()
{
    auto* m = UniMainModule();
    if (!m)
        throw ENoCoreSession();
    return *m;
}

// What the program log says of a refused login.
void LogRefusal(const std::string& Name, const std::string& Why)
{
    // Example: name "clerk" with reason "no password" logs "...:clerk (no password)"; an empty
    // reason adds nothing.
    WriteLog("Log in Failed of User Name :" + Name + (Why.empty() ? "" : " (" + Why + ")"));
}

} // namespace

bool CurrentUserLoginAllowed()
{
    // Read on every call, so an ini change applies to the next check; only "1" or "true" in any
    // letter case allow it.
    const auto value = core_text::UpperAscii(core_text::Trim(ReadIni("Directory", "AllowCurrentUser", "0")));
    return value == "1" || value == "TRUE";
}

TSecLogin* SecLogin()
{
    web::Session* s = web::Session::current();
    // Null when no session is current.
    return s ? s->form<TSecLogin>() : nullptr;
}

void RegisterLoginDialog()
{
    // The dialog hands its modal result to done as an int; an empty done is not called.
    SetLoginDialog([](std::function<void(int)> done) {
        SecLogin()->showModal([done = std::move(done)](web::ModalResult r) {
            if (done)
                done(static_cast<int>(r));
        });
    });
}

TSecLogin::TSecLogin(web::Session& Session) : web::Form(Session, "SecLogin")
{
    setCaption("  Club Management System", "  نظام إدارة النادي");
    setBounds(0, 0, 460, 318);
    Fx.LoadItems(FxItems);

    FormCap = new web::Panel(this, "FormCap");
    FormCap->setAlign(web::Align::Top);
    FormCap->setHeight(46);
    FormCap->setCaptionBar(true);
    FormCap->setCaption("User login", "دخول المستخدم");

    xuser = new web::Label(this, "xuser");
    xuser->setCaption("User name", "اسم المستخدم");
    xuser->setBounds(32, 78, 130, 24);
    XUserName = new web::Edit(this, "XUserName");
    XUserName->setBounds(168, 72, 256, 34);
    XUserName->setMaxLength(100);
    x10Label3 = new web::Label(this, "x10Label3");
    x10Label3->setCaption("Password", "كلمة المرور");
    x10Label3->setBounds(32, 128, 130, 24);
    XPassword = new web::Edit(this, "XPassword");
    XPassword->setBounds(168, 122, 256, 34);
    XPassword->setPasswordMask(true);
    XPassword->setMaxLength(100);
    chbConnectCurrentUser = new web::CheckBox(this, "chbConnectCurrentUser");
    chbConnectCurrentUser->setCaption("Connect using a Current user", "الاتصال عن طريق مستخدم الحالى");
    chbConnectCurrentUser->setBounds(168, 168, 256, 28);

    auto* buttons = new web::Panel(this, "pnlButtons");
    buttons->setAlign(web::Align::Bottom);
    buttons->setHeight(64);
    buttons->setColor(web::Color::fromRgb(0xf7f9fc));
    btnOk = new web::Button(buttons, "btnOk");
    btnOk->setCaption("Ok", "موافق");
    btnOk->setBounds(214, 14, 100, 36);
    btnCancel = new web::Button(buttons, "btnCancel");
    btnCancel->setCaption("Cancel", "إهمال");
    btnCancel->setBounds(324, 14, 100, 36);
    web::Font plain;
    plain.color = web::Color::fromRgb(0x1f2937);
    btnCancel->setColor(web::Color::fromRgb(0xffffff));
    btnCancel->setFont(plain);
    btnOk->onClick([this](web::Control& sender) { Button_Click(sender); });
    btnCancel->onClick([this](web::Control& sender) { Button_Click(sender); });

    setKeyPreview(true);
    onKeyDown([this](web::Key key) { UniFormKeyDown(key); });
    onShow([this] { UniFormShow(); });
    // Runs last, once every control exists, because it hides the box and resizes the form.
    UniLoginFormCreate();
}

TSecLogin::~TSecLogin() = default;

void TSecLogin::UniLoginFormCreate()
{
    setRightToLeft(Module().RTL);
    Fx.ISintraweb = true;
    Fx.IsArabic = rightToLeft();
    // Without the box the dialog closes up the room it would take.
    chbConnectCurrentUser->setVisible(CurrentUserLoginAllowed());
    // The form loses 64 pixels of height when the box is hidden.
    if (!chbConnectCurrentUser->visible())
        setHeight(height() - 64);
}

void TSecLogin::UniFormShow()
{
    auto& module = Module();
    ConnectSessionIfClosed(rightToLeft());
    // A new TUserSecurity on the module's connection for each showing, so nothing of an earlier
    // attempt carries over; the fields are emptied and three tries restored.
    module.UserSecurity = std::make_shared<TUserSecurity>(&module.Conn);
    XUserName->setText("");
    XPassword->setText("");
    TriesLeft = 3;
    setActiveControl(XUserName);
}

void TSecLogin::UniFormKeyDown(web::Key Key)
{
    // With key preview on, Enter in any field acts like the Ok button.
    if (Key == web::Key::Enter)
        btnOk->click();
}

void TSecLogin::Button_Click(web::Control& Sender)
{
    if (&Sender == btnCancel) {
        setModalResult(web::ModalResult::Cancel);
        return;
    }
    OkClick();
}

void TSecLogin::OkClick()
{
    auto& module = Module();
    const std::string name = XUserName->text();
    const std::string password = XPassword->text();
    // The box is offered only when the ini file allows it.
    const bool currentUser = chbConnectCurrentUser->checked() && CurrentUserLoginAllowed();
    if (core_text::Trim(password).empty() && !currentUser) {
        LogRefusal(name, "no password");
        ShowTranslatedMsgAbort(LangText("كلمة السر غير صحيحة", "Invalid Password"), this);
    }
    if (!module.Conn.Connected()) {
        LogRefusal(name, "no database connection");
        ShowMsg(this, LangText("خطأ فى الإتصال بقاعدة البيانات.", "Error in Datbase Connecttion."));
        return;
    }
    auto& security = *module.UserSecurity;
    // Cleared so that a message present after Login_User belongs to this attempt.
    module.Conn.ErrorMessage.clear();
    bool accepted = false;
    if (name.find('@') != std::string::npos || currentUser) {
        std::string rest = name;
        std::string user, domain;
        // The two ExtractToken calls take the '@'-separated parts of the name into user and
        // domain.
        ExtractToken(rest, TSysCharSet{'@'}, user);
        ExtractToken(rest, TSysCharSet{'@'}, domain);
        DomainAuth = std::make_unique<TADSI>();
        // The current user is checked with the server's bind, and the shown name becomes
        // user@domain so that the log, the database login and CompleteLogin use that form.
        if (currentUser) {
            user = DomainAuth->CurrentUserName();
            domain = DomainAuth->CurrentDomain();
            XUserName->setText(core_text::Trim(DomainAuth->CurrentUserName()) + "@" + DomainAuth->CurrentDomain());
        } else {
            // Otherwise the directory is bound with the typed name and password, so a wrong
            // password fails the bind itself.
            DomainAuth->LoginUserName = name;
            DomainAuth->LoginPassword = password;
        }
        if (!DomainAuth->Authenticate2(domain, user, "")) {
            LogRefusal(XUserName->text(), "refused by the domain");
            ShowTranslatedMsgAbort(LangText("غير مسموح لك بالدخول لهذا النطاق", "You are not valid to log in this domain "),
                                   this);
        }
        // The domain check does not replace the database login: the account must also pass
        // Login_User under its shown name.
        accepted = security.Login_User(ToTransportForm(XUserName->text()), ToTransportForm(password));
        // DomainAuth is kept only for an accepted login.
        if (!accepted)
            DomainAuth.reset();
    } else {
        accepted = security.Login_User(ToTransportForm(name), ToTransportForm(password));
    }
    if (accepted) {
        // When the rights cannot be read the dialog stays open and no try is used.
        if (CompleteLogin())
            setModalResult(web::ModalResult::Ok);
        return;
    }
    if (!module.Conn.ErrorMessage.empty()) {
        // The account could not be read: the database failed, not the user.
        LogRefusal(XUserName->text(), "database error: " + module.Conn.ErrorMessage);
        ShowMsg(this, LangText("خطأ فى الإتصال بقاعدة البيانات.", "Error in Datbase Connecttion."));
        return;
    }
    // Only a refusal without a database error costs a try.
    Refuse(XUserName->text());
}

void TSecLogin::Refuse(const std::string& TypedName)
{
    LogRefusal(TypedName, "");
    ShowMsg(this, Fx.GetItem(1));
    // With TriesLeft starting at 3, the third refusal closes the dialog with Cancel.
    --TriesLeft;
    if (TriesLeft < 1)
        setModalResult(web::ModalResult::Cancel);
}

bool TSecLogin::CompleteLogin()
{
    auto& module = Module();
    std::string account, screens;
    // Reads the account and screen texts for the shown name; an empty account means its rights
    // cannot be read.
    module.UserSecurity->GetAccountInfo(XUserName->text(), account, screens);
    if (account.empty()) {
        LogRefusal(XUserName->text(), "the account and its rights cannot be read"
                                          + (module.UserSecurity->ErrorMsg.empty() ? std::string()
                                                                                   : ": " + module.UserSecurity->ErrorMsg));
        ShowMsg(this, LangText("لا يمكن قراءة بيانات هذا الحساب وصلاحياته.", "The account and its rights cannot be read."));
        return false;
    }
    // LoadSettings reads UserInfo.User_id, so it runs after StrToPrivileges has been handed
    // UserInfo with the account text.
    StrToPrivileges(account, screens, module.UserInfo, module.FormPrivileges);
    LoadSettings(module.UserInfo.User_id, 0);
    WriteLog("Login: Emp ID: " + XUserName->text());
    ReadAppDBType();
    return true;
}
