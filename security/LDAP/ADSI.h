#pragma once
// TADSI: the server's own account and the check of one account of the staff's domain, answered by
// the domain's directory over LDAP (Active Directory, or any LDAP directory holding the same
// account attributes). The directory is named in the program's ini file, section "Directory":
//
//   Address     the directory's LDAP address(es), "ldap://dc1.club.local" or "ldaps://..."
//               (several separated by blanks: the first that answers is used)
//   Base        where the domain's accounts are searched, "dc=club,dc=local"
//   Domain      the domain's short name, as users type it after "@" ("CLUB"); the long form
//               made of the base ("club.local") is accepted as well. Empty: the first part of
//               the base in capitals.
//   StartTLS    1: the connection is encrypted with StartTLS before anything else is sent
//   CAFile      the certificates that sign the directory's certificate (StartTLS and ldaps);
//               empty: the system's
//   AccountAttribute  the attribute holding an account's logon name (default sAMAccountName;
//               "uid" for a directory of POSIX accounts)
//   BindUser, BindPassword  the directory account the server reads with when no user's
//               credentials are given (the password in letter-hex form, as the ini file keeps
//               passwords); empty: an anonymous read
//   Timeout     seconds to wait for the directory (default 10)
//
// What is read of an account (Active Directory's attributes, with their OpenLDAP counterparts):
//   full name            displayName, else cn
//   description          description
//   disabled             userAccountControl bit 2; pwdAccountLockedTime "000001010000Z"
//   locked out           lockoutTime above 0; userAccountControl bit 16; pwdAccountLockedTime
//   password expired     pwdLastSet 0; pwdReset TRUE
//   cannot change it     userAccountControl bit 64
//   never expires        userAccountControl bit 65536
//   groups               the groups whose member (or uniqueMember) is the account, each by its
//                        sAMAccountName, else its cn, in the order the directory returns them
//
// Directory errors never escape: they are logged ("GetUser2:" and the reason) and give False.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct TPassword {
    bool Expired = false;
    bool NeverExpires = false;
    bool CannotChange = false;
};

struct TADSIUserInfo {
    std::string UID;          // the account name as asked for
    std::string UserName;     // the account's full name
    std::string Description;
    TPassword Password;
    bool Disabled = true;
    bool LockedOut = true;
    std::string Groups;       // the names of the account's groups joined by ","
};

// The directory settings of section "Directory" of the program's ini file.
struct TDirectorySettings {
    std::string Address;
    std::string Base;
    std::string Domain;
    bool StartTLS = false;
    std::string CAFile;
    std::string AccountAttribute = "sAMAccountName";
    std::string BindUser;
    std::string BindPassword;  // plain
    int Timeout = 10;

    static TDirectorySettings FromIni();
    // Whether Name (trimmed, letter case ignored) names this directory's domain.
    bool IsDomain(const std::string& Name) const;
    // The domain's short name: Domain, or the first part of Base in capitals.
    std::string ShortDomain() const;
};

// One object of the directory as the enumerations hand it over.
struct TADsObject {
    std::string Name;     // the account name (sAMAccountName or the configured attribute), else cn
    std::string ADsPath;  // the object's distinguished name
    std::string Class;    // "user", "group" or the object's most specific class
    std::string FullName;
    std::string Description;
    long long GroupType = 0;
    std::vector<std::string> Members;  // of a group: the members' distinguished names
};

class TADsConnection;

// A domain's account container, bound with the credentials it was opened with (TADSI::OpenContainer).
// Filter names the classes its enumeration lists ("user", "group"; letter case ignored); empty:
// users and groups.
class TADsContainer {
public:
    explicit TADsContainer(std::unique_ptr<TADsConnection> Conn);
    ~TADsContainer();
    TADsContainer(const TADsContainer&) = delete;
    TADsContainer& operator=(const TADsContainer&) = delete;

    std::vector<std::string> Filter;

    // The accounts of the filter's classes, in the order the directory returns them. Throws
    // EDirectoryError.
    std::vector<TADsObject> Objects();
    // The object of a distinguished name; throws EDirectoryError when it cannot be read.
    TADsObject Object(const std::string& Path);

private:
    std::unique_ptr<TADsConnection> FConn;
};

// A failure of the directory (not reachable, credentials refused, no such account).
class EDirectoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TADSI {
public:
    // Takes the server's own account (the process's user) and domain (from the settings).
    TADSI();
    explicit TADSI(TDirectorySettings Settings);
    ~TADSI();

    // The account the directory is bound with; empty: bound as the server (BindUser or anonymous).
    // The form "user@domain" names the user of that domain.
    std::string LoginUserName;
    std::string LoginPassword;

    const std::string& CurrentUserName() const { return FCurrentUser; }
    const std::string& CurrentDomain() const { return FCurrentDomain; }
    const TDirectorySettings& Settings() const { return FSettings; }

    // True exactly when GetUser2 succeeds, the account is neither disabled nor locked out, and
    // Group is empty or one of the account's groups.
    bool Authenticate2(const std::string& Domain, const std::string& UserName, const std::string& Group);
    // The account UserName of Domain (empty: the server's own account and domain); False when it
    // cannot be read.
    bool GetUser2(const std::string& Domain, const std::string& UserName, TADSIUserInfo& ADSIUser);

    // The domain's container bound with the login credentials (or as the server). Throws
    // EDirectoryError with the reason when it cannot be opened.
    std::unique_ptr<TADsContainer> OpenContainer(const std::string& Domain);

private:
    TDirectorySettings FSettings;
    std::string FCurrentUser;
    std::string FCurrentDomain;
};

// True when Group names one whole element of the comma-separated Groups, or equals the whole
// list: letter case and the blanks around each of the two texts ignored. False when either is
// empty.
bool IsInGroupList(const std::string& Group, const std::string& Groups);
