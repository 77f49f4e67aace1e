#pragma once
// TSecLogin: the login dialog, the gate of every session. The main form shows it modally; it
// makes sure the session's database connection is open, checks a user name and password against
// the account table (after a check against the domain's directory for names of the form
// user@DOMAIN), and on success puts the account, its screen rights and its settings into the
// session. Three refused passwords in one showing close it.
//
// The "Connect using a Current user" box logs in as the server program's own account; it is shown
// only when the ini file's section "Directory" has AllowCurrentUser=1, since it lets any browser
// in as that account.
#include <memory>

#include "library/Tx60MsgHolder.h"
#include "platform/web/Controls.h"
#include "platform/web/Form.h"

class TADSI;

class TSecLogin : public web::Form {
public:
    explicit TSecLogin(web::Session& Session);
    ~TSecLogin() override;

    web::Panel* FormCap;
    web::Label* xuser;
    web::Edit* XUserName;
    web::Label* x10Label3;
    web::Edit* XPassword;
    web::CheckBox* chbConnectCurrentUser;
    web::Button* btnOk;
    web::Button* btnCancel;
    Tx60MsgHolder Fx{"Fx", "SecLogin"};

    // Password tries left in this showing.
    int TriesLeft = 3;
    // The directory checker of the current domain attempt.
    std::unique_ptr<TADSI> DomainAuth;

    void UniLoginFormCreate();
    void UniFormShow();
    void UniFormKeyDown(web::Key Key);
    void Button_Click(web::Control& Sender);
    // Puts the accepted account into the session; False (after saying why) when its account
    // texts cannot be read.
    bool CompleteLogin();

private:
    void OkClick();
    void Refuse(const std::string& TypedName);
};

// The session's login dialog (a new one after each close).
TSecLogin* SecLogin();

// Whether the ini file turns on the "Connect using a Current user" way in.
bool CurrentUserLoginAllowed();

// Installs the login dialog as the one the main form shows.
void RegisterLoginDialog();
