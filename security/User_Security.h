#pragma once
// TUserSecurity: the session's account service. This unit holds its login operations: the check
// of a user name and password against the account table secUsers, and the account's two texts
// (the account with its six group-management rights, and its screen rights) that the login puts
// into the session. The account-management operations of the users and groups screens join it
// later.
//
// Names and passwords reach the login operations in transport form: URL-encoded, then in
// letter-hex form (UrlEncodeText, EncodeLetterHex), so that any typed text crosses unchanged.
// User names match without regard to letter case, as the unique index of secUsers on the lower
// case name does; passwords match exactly.
#include <memory>
#include <string>

class Tx11AdoConnection;

// Reads a group's rights (the Features of its secUsers row).
class TOperationSecurity {
public:
    explicit TOperationSecurity(Tx11AdoConnection* Conn1);  // CreateOperationSecurity
    Tx11AdoConnection* Conn;
    std::string ErrorMsg;
    // pFeatures := the Features of the account's row; 0 when there is none.
    void GetUserMainPerm(int pUser_Id, int& pFeatures);
};

class TUserSecurity {
public:
    // CreateUser: works on the session's connection, which it does not own.
    explicit TUserSecurity(Tx11AdoConnection* Conn1);
    ~TUserSecurity();

    std::string ErrorMsg;
    std::unique_ptr<TOperationSecurity> UserSec;
    Tx11AdoConnection* Conn;

    // Both in transport form: True when the account may log in.
    bool Login_User(const std::string& pUserName, const std::string& pPassword);
    // Plain texts: True when a user (not a group) of that name has exactly that password.
    bool IsAccountValid(const std::string& pUserName, const std::string& pPassword);
    // The account text and the screens text of the account (PrivilegesToStr); both empty when
    // there is no such account, its rows cannot be read, or its name holds the texts'
    // separator "|".
    void GetAccountInfo(const std::string& pUserName, std::string& UserGrPerm, std::string& UserScrPerm);
};

// Percent encoding of every byte other than letters, digits and "-_.~" (a blank is "%20"), and its
// reverse; decoding an encoded text gives back exactly the text.
std::string UrlEncodeText(const std::string& Input);
std::string UrlDecodeText(const std::string& Input);

// The transport form of a text, and back.
std::string ToTransportForm(const std::string& Text);
std::string FromTransportForm(const std::string& Text);
