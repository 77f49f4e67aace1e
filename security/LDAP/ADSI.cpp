/*
 * Reads accounts, groups and objects of one LDAP directory for TADSI and TADsContainer.
 * TDirectorySettings comes from the ini file; Connect checks the domain name, opens a
 * TADsConnection with its TLS options and optional StartTLS, binds it as the server or as the
 * login user, and then probes the base entry. Searches return Entry records with lower-cased
 * attribute names, which ObjectOf or GetUser2 turn into TADsObject or TADSIUserInfo. Every
 * directory failure is raised as EDirectoryError; GetUser2 logs it and returns false, while the
 * container calls let it propagate.
 */
#include "security/LDAP/ADSI.h"

#include <ldap.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "core/LangMessages.h"
#include "core/CoreText.h"
#include "library/T11.h"

namespace {

// The ini section every key of FromIni is read from.
constexpr const char* kSection = "Directory";

// userAccountControl bits.
constexpr long long kAccountDisable = 0x2;
constexpr long long kLockout = 0x10;
constexpr long long kCannotChangePassword = 0x40;
constexpr long long kPasswordNeverExpires = 0x10000;
// pwdAccountLockedTime of an account that an administrator locked for good.
constexpr const char* kLockedForGood = "000001010000Z";

// Lower-cases ASCII letters only; other bytes, UTF-8 included, stay as they are, so these
// comparisons ignore case only for A to Z.
std::string Lower(std::string Text)
{
    for (auto& c : Text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

// Empty or non-numeric text gives 0, so a missing attribute reads as an unset number.
long long ToNumber(const std::string& Text)
{
    const auto n = core_text::ToInt(core_text::Trim(Text));
    return n ? *n : 0;
}

// A value as a literal of an LDAP search filter: \ * ( ) and NUL written as \hh.
std::string FilterValue(const std::string& Value)
{
    // Example: "a*b(" becomes "a\2ab\28", so these characters are matched literally instead of
    // acting as a wildcard or as grouping.
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (unsigned char c : Value) {
        if (c == '\\' || c == '*' || c == '(' || c == ')' || c == 0) {
            out += '\\';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The DNS form of a base: "dc=club,dc=local" gives "club.local" (parts other than dc= are skipped).
std::string DnsDomainOf(const std::string& Base)
{
    // Example: "ou=Staff,DC=Club,dc=local" gives "Club.local"; the dc= test ignores case but the
    // values keep theirs, and a bare "dc=" with no value is skipped.
    std::string out;
    for (const auto& part : core_text::Tokens(Base, ",")) {
        const auto t = core_text::Trim(part);
        if (t.size() > 3 && Lower(t.substr(0, 3)) == "dc=") {
            if (!out.empty()) out += '.';
            out += t.substr(3);
        }
    }
    return out;
}

// One search result: its DN and each returned attribute's values, keyed by lower-cased name so
// First, All and HasClass find "objectClass" whatever case the directory used.
struct Entry {
    std::string Dn;
    std::map<std::string, std::vector<std::string>> Values;  // attribute names in lower case

    // Returns a reference to a static empty string when the attribute is absent or has no values;
    // callers treat empty as "not set".
    const std::string& First(const std::string& Attribute) const
    {
        static const std::string none;
        const auto it = Values.find(Lower(Attribute));
        return it == Values.end() || it->second.empty() ? none : it->second.front();
    }
    const std::vector<std::string>& All(const std::string& Attribute) const
    {
        static const std::vector<std::string> none;
        const auto it = Values.find(Lower(Attribute));
        return it == Values.end() ? none : it->second;
    }
    // Both sides are lower-cased, so "Person" matches "person".
    bool HasClass(const std::string& Class) const
    {
        for (const auto& c : All("objectClass"))
            if (Lower(c) == Lower(Class)) return true;
        return false;
    }
};

}  // namespace

// One connection to the directory, bound as the server or as a user.
class TADsConnection {
public:
    // Sets the handle's options in order: protocol, timeouts and certificate checks first, then
    // the TLS context that uses them, then StartTLS.
    explicit TADsConnection(const TDirectorySettings& Settings) : FSettings(Settings)
    {
        if (core_text::IsBlank(Settings.Address))
            throw EDirectoryError("No directory is configured (section \"Directory\", key \"Address\" of the ini file).");
        // Address is trimmed here rather than in FromIni.
        Check(ldap_initialize(&FLd, core_text::Trim(Settings.Address).c_str()), "The directory address is not valid");
        int version = LDAP_VERSION3;
        // Version 3 is required for StartTLS; referrals are not chased, so each search reads only
        // this server under the current bind.
        ldap_set_option(FLd, LDAP_OPT_PROTOCOL_VERSION, &version);
        ldap_set_option(FLd, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
        // At least one second, applied to the network connect and to every synchronous operation.
        timeval timeout{std::max(1, Settings.Timeout), 0};
        ldap_set_option(FLd, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
        ldap_set_option(FLd, LDAP_OPT_TIMEOUT, &timeout);
        // The directory's certificate must verify against the CA file or the system's
        // certificates, or TLS fails.
        int demand = LDAP_OPT_X_TLS_DEMAND;
        ldap_set_option(FLd, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
        if (!core_text::IsBlank(Settings.CAFile))
            ldap_set_option(FLd, LDAP_OPT_X_TLS_CACERTFILE, Settings.CAFile.c_str());
        int server = 0;
        // The new client context (0) is created after the certificate options so that they take
        // effect on this handle.
        ldap_set_option(FLd, LDAP_OPT_X_TLS_NEWCTX, &server);
        if (Settings.StartTLS)
            Check(ldap_start_tls_s(FLd, nullptr, nullptr), "The directory refused an encrypted connection");
    }
    ~TADsConnection()
    {
        // ldap_unbind_ext_s closes the connection and frees the handle.
        if (FLd) ldap_unbind_ext_s(FLd, nullptr, nullptr);
    }
    // Each instance owns one handle, so copying is not allowed.
    TADsConnection(const TADsConnection&) = delete;
    TADsConnection& operator=(const TADsConnection&) = delete;

    void Bind(const std::string& Dn, const std::string& Password)
    {
        // A simple bind with a name and no password is an anonymous bind that every directory
        // accepts: it must never count as a check of the password.
        if (Password.empty()) throw EDirectoryError("No password given for " + Dn + ".");
        // The berval points into Password without copying it; a refused bind throws through Check
        // with the DN in the message.
        berval cred{static_cast<ber_len_t>(Password.size()), const_cast<char*>(Password.data())};
        Check(ldap_sasl_bind_s(FLd, Dn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr),
              "The directory refused the credentials of " + Dn);
    }

    // Binds as the server: with BindUser when it is set, else anonymously.
    void BindAsServer()
    {
        // A set BindUser with an empty BindPassword throws from Bind instead of falling back to an
        // anonymous read.
        if (!core_text::IsBlank(FSettings.BindUser)) Bind(core_text::Trim(FSettings.BindUser), FSettings.BindPassword);
    }

    std::vector<Entry> Search(const std::string& Base, int Scope, const std::string& Filter,
                              const std::vector<std::string>& Attributes)
    {
        // The array borrows the strings' buffers and ends with a null pointer as the C API
        // requires, so Attributes must outlive the call.
        std::vector<char*> attrs;
        for (const auto& a : Attributes) attrs.push_back(const_cast<char*>(a.c_str()));
        attrs.push_back(nullptr);
        timeval timeout{std::max(1, FSettings.Timeout), 0};
        LDAPMessage* result = nullptr;
        const int rc = ldap_search_ext_s(FLd, Base.c_str(), Scope, Filter.c_str(), attrs.data(), 0, nullptr, nullptr,
                                         &timeout, LDAP_NO_LIMIT, &result);
        std::vector<Entry> entries;
        // A partial result is freed before Check throws; past this block rc is success.
        if (rc != LDAP_SUCCESS) {
            if (result) ldap_msgfree(result);
            Check(rc, "The directory search under " + Base + " failed");
        }
        for (LDAPMessage* e = ldap_first_entry(FLd, result); e; e = ldap_next_entry(FLd, e)) {
            Entry entry;
            if (char* dn = ldap_get_dn(FLd, e)) {
                entry.Dn = dn;
                ldap_memfree(dn);
            }
            BerElement* ber = nullptr;
            // Values are copied with their lengths because they may be binary and unterminated; an
            // attribute with no values still gets an empty vector.
            for (char* a = ldap_first_attribute(FLd, e, &ber); a; a = ldap_next_attribute(FLd, e, ber)) {
                auto& values = entry.Values[Lower(a)];
                if (berval** vals = ldap_get_values_len(FLd, e, a)) {
                    for (int i = 0; vals[i]; ++i) values.emplace_back(vals[i]->bv_val, vals[i]->bv_len);
                    ldap_value_free_len(vals);
                }
                ldap_memfree(a);
            }
            // Flag 0 frees the iterator but not the buffer, which belongs to the message freed
            // after the loop.
            if (ber) ber_free(ber, 0);
            entries.push_back(std::move(entry));
        }
        ldap_msgfree(result);
        return entries;
    }

    // The one account whose logon name is Name; throws when there is none or several.
    Entry FindAccount(const std::string& Name, const std::vector<std::string>& Attributes)
    {
        // With the default attribute and the name "a(b" the filter is
        // "(&(objectClass=person)(sAMAccountName=a\28b))".
        const std::string filter
            = "(&(objectClass=person)(" + FSettings.AccountAttribute + "=" + FilterValue(Name) + "))";
        auto found = Search(FSettings.Base, LDAP_SCOPE_SUBTREE, filter, Attributes);
        if (found.empty()) throw EDirectoryError("The domain has no account \"" + Name + "\".");
        // Several matches are refused instead of taking one, so a bind never falls on an arbitrary
        // account.
        if (found.size() > 1) throw EDirectoryError("The domain has several accounts \"" + Name + "\".");
        return std::move(found.front());
    }

    // Binds with a user's credentials: the account is found as the server, then bound with its
    // own name and the password. A distinguished name is bound as it stands.
    void BindAsUser(const std::string& LoginName, const std::string& Password)
    {
        // A name containing '=' is bound as a DN. Otherwise the part before the first '@' is
        // searched while bound as the server, asking for "1.1" (no attributes), and its DN
        // replaces the name: "clerk@CLUB" searches for "clerk". The later Bind re-binds this same
        // connection as that account.
        std::string dn = core_text::Trim(LoginName);
        if (dn.find('=') == std::string::npos) {
            BindAsServer();
            dn = FindAccount(dn.substr(0, dn.find('@')), {"1.1"}).Dn;
        }
        Bind(dn, Password);
    }

    const TDirectorySettings& Settings() const { return FSettings; }

private:
    // Any non-success code throws, with the LDAP error text and, when the server sent a non-empty
    // diagnostic message, that message in parentheses.
    void Check(int rc, const std::string& What)
    {
        if (rc == LDAP_SUCCESS) return;
        std::string text = What + ": " + ldap_err2string(rc);
        char* detail = nullptr;
        if (FLd && ldap_get_option(FLd, LDAP_OPT_DIAGNOSTIC_MESSAGE, &detail) == LDAP_OPT_SUCCESS && detail) {
            if (*detail) text += std::string(" (") + detail + ")";
            ldap_memfree(detail);
        }
        throw EDirectoryError(text + ".");
    }

    // Held by value, so the connection does not depend on the caller's settings object.
    TDirectorySettings FSettings;
    LDAP* FLd = nullptr;
};

namespace {

// Attributes fetched for every enumerated object; ObjectOf reads only these.
const std::vector<std::string> kObjectAttributes = {"objectClass", "cn", "sAMAccountName", "displayName",
                                                    "description", "groupType", "member", "uniqueMember"};

// Name falls back from the configured attribute to sAMAccountName to cn. Group classes are tested
// before person, so an entry with both is a group; otherwise Class is the last objectClass value
// listed. Members takes member values first, then uniqueMember.
TADsObject ObjectOf(const Entry& E, const TDirectorySettings& Settings)
{
    TADsObject o;
    o.ADsPath = E.Dn;
    o.Name = E.First(Settings.AccountAttribute);
    if (o.Name.empty()) o.Name = E.First("sAMAccountName");
    if (o.Name.empty()) o.Name = E.First("cn");
    o.FullName = E.First("displayName");
    if (o.FullName.empty()) o.FullName = E.First("cn");
    o.Description = E.First("description");
    o.GroupType = ToNumber(E.First("groupType"));
    if (E.HasClass("group") || E.HasClass("groupOfNames") || E.HasClass("groupOfUniqueNames")) {
        o.Class = "group";
        o.Members = E.All("member");
        for (const auto& m : E.All("uniqueMember")) o.Members.push_back(m);
    } else if (E.HasClass("person")) {
        o.Class = "user";
    } else {
        const auto& classes = E.All("objectClass");
        o.Class = classes.empty() ? std::string() : classes.back();
    }
    return o;
}

// The effective user's name from the password database, using a 16 KiB buffer for getpwuid_r; when
// that lookup fails, the USER environment variable, else empty.
std::string ProcessUserName()
{
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

}  // namespace

// Address and BindUser stay untrimmed here and are trimmed where used; BindPassword is decoded
// from letter-hex. StartTLS is on only for "1" or "true" in any case, and a timeout of zero or
// below gives 10.
TDirectorySettings TDirectorySettings::FromIni()
{
    TDirectorySettings s;
    s.Address = ReadIni(kSection, "Address", "");
    s.Base = core_text::Trim(ReadIni(kSection, "Base", ""));
    s.Domain = core_text::Trim(ReadIni(kSection, "Domain", ""));
    const auto tls = core_text::UpperAscii(core_text::Trim(ReadIni(kSection, "StartTLS", "0")));
    s.StartTLS = tls == "1" || tls == "TRUE";
    s.CAFile = core_text::Trim(ReadIni(kSection, "CAFile", ""));
    const auto attribute = core_text::Trim(ReadIni(kSection, "AccountAttribute", ""));
    // A blank setting keeps the default sAMAccountName.
    if (!attribute.empty()) s.AccountAttribute = attribute;
    s.BindUser = ReadIni(kSection, "BindUser", "");
    s.BindPassword = DecodeLetterHex(ReadIni(kSection, "BindPassword", ""));
    const int timeout = StrToIntZ(ReadIni(kSection, "Timeout", "10"));
    s.Timeout = timeout > 0 ? timeout : 10;
    return s;
}

// Example: empty Domain and Base "dc=club,dc=local" give "CLUB"; a single dc part gives that part
// in capitals, and a base with none gives "".
std::string TDirectorySettings::ShortDomain() const
{
    if (!Domain.empty()) return Domain;
    const auto dns = DnsDomainOf(Base);
    return core_text::UpperAscii(dns.substr(0, dns.find('.')));
}

bool TDirectorySettings::IsDomain(const std::string& Name) const
{
    const auto name = Lower(core_text::Trim(Name));
    if (name.empty()) return false;
    // With that base, "club", "CLUB" and " club.local " all match; an empty name never matches,
    // even when ShortDomain is empty.
    return name == Lower(ShortDomain()) || name == Lower(DnsDomainOf(Base));
}

TADsContainer::TADsContainer(std::unique_ptr<TADsConnection> Conn) : FConn(std::move(Conn)) {}
TADsContainer::~TADsContainer() = default;

// Each Filter name adds objectClass terms to one OR: "user" maps to person, "group" to the three
// group classes, and any other name is lower-cased and escaped. An empty Filter gives
// "(|(objectClass=person)(objectClass=group)(objectClass=groupOfNames)(objectClass=groupOfUniqueNames))".
std::vector<TADsObject> TADsContainer::Objects()
{
    std::string classes;
    const std::vector<std::string> all = {"user", "group"};
    for (const auto& c : Filter.empty() ? all : Filter) {
        const auto name = Lower(core_text::Trim(c));
        if (name == "user") classes += "(objectClass=person)";
        else if (name == "group")
            classes += "(objectClass=group)(objectClass=groupOfNames)(objectClass=groupOfUniqueNames)";
        else classes += "(objectClass=" + FilterValue(name) + ")";
    }
    std::vector<TADsObject> objects;
    for (const auto& e : FConn->Search(FConn->Settings().Base, LDAP_SCOPE_SUBTREE, "(|" + classes + ")",
                                       kObjectAttributes))
        objects.push_back(ObjectOf(e, FConn->Settings()));
    return objects;
}

TADsObject TADsContainer::Object(const std::string& Path)
{
    // A base-scope search reads only the entry at Path; "(objectClass=*)" matches any entry.
    const auto found = FConn->Search(Path, LDAP_SCOPE_BASE, "(objectClass=*)", kObjectAttributes);
    if (found.empty()) throw EDirectoryError("The directory has no object " + Path + ".");
    return ObjectOf(found.front(), FConn->Settings());
}

TADSI::TADSI() : TADSI(TDirectorySettings::FromIni()) {}

// The current user and domain are fixed here at construction.
TADSI::TADSI(TDirectorySettings Settings) : FSettings(std::move(Settings))
{
    FCurrentUser = ProcessUserName();
    FCurrentDomain = FSettings.ShortDomain();
}

TADSI::~TADSI() = default;

namespace {

// A connection to the directory of Domain, bound as the login asks.
std::unique_ptr<TADsConnection> Connect(const TDirectorySettings& Settings, const std::string& Domain,
                                        const std::string& LoginUserName, const std::string& LoginPassword)
{
    // The domain is checked before a connection is created, so a foreign domain fails before any
    // connection is opened.
    if (!Settings.IsDomain(Domain))
        throw EDirectoryError("The domain \"" + Domain + "\" is not the directory's domain \"" + Settings.ShortDomain()
                              + "\".");
    auto conn = std::make_unique<TADsConnection>(Settings);
    // A blank login binds as the server; otherwise BindAsUser binds with the login's own name and
    // password.
    if (core_text::IsBlank(LoginUserName)) conn->BindAsServer();
    else conn->BindAsUser(LoginUserName, LoginPassword);
    // The domain's base answers: the directory is reachable and the credentials were accepted.
    if (conn->Search(Settings.Base, LDAP_SCOPE_BASE, "(objectClass=*)", {"1.1"}).empty())
        throw EDirectoryError("The directory has no entry " + Settings.Base + ".");
    return conn;
}

}  // namespace

// ADSIUser is reset first, so after false it holds the defaults, with Disabled and LockedOut true.
// An empty UserName or Domain falls back to the process user or the settings' short domain.
bool TADSI::GetUser2(const std::string& Domain, const std::string& UserName, TADSIUserInfo& ADSIUser)
{
    ADSIUser = TADSIUserInfo{};
    const std::string user = core_text::Trim(UserName.empty() ? FCurrentUser : UserName);
    const std::string domain = core_text::Trim(Domain.empty() ? FCurrentDomain : Domain);
    if (user.empty() || domain.empty()) {
        WriteLog("GetUser2:No user name or no domain to look up.");
        return false;
    }
    try {
        // The bind uses LoginUserName and LoginPassword (or the server), not UserName, so the
        // account read may differ from the one bound.
        auto conn = Connect(FSettings, domain, LoginUserName, LoginPassword);
        const auto account = conn->FindAccount(
            user, {"cn", "displayName", "description", "userAccountControl", "lockoutTime", "pwdLastSet",
                   "pwdAccountLockedTime", "pwdReset"});
        const long long control = ToNumber(account.First("userAccountControl"));
        const std::string lockedTime = account.First("pwdAccountLockedTime");
        // UID is UserName as passed, so it is empty when the process's own account was looked up.
        ADSIUser.UID = UserName;
        ADSIUser.UserName = account.First("displayName");
        if (ADSIUser.UserName.empty()) ADSIUser.UserName = account.First("cn");
        ADSIUser.Description = account.First("description");
        ADSIUser.Password.Expired
            = account.First("pwdLastSet") == "0" || core_text::UpperAscii(account.First("pwdReset")) == "TRUE";
        ADSIUser.Password.CannotChange = (control & kCannotChangePassword) != 0;
        ADSIUser.Password.NeverExpires = (control & kPasswordNeverExpires) != 0;
        // The locked-for-good time counts only as disabled; any other non-empty
        // pwdAccountLockedTime, a positive lockoutTime or the lockout bit counts as locked out.
        ADSIUser.Disabled = (control & kAccountDisable) != 0 || lockedTime == kLockedForGood;
        ADSIUser.LockedOut = ToNumber(account.First("lockoutTime")) > 0 || (control & kLockout) != 0
                             || (!lockedTime.empty() && lockedTime != kLockedForGood);
        // Escaped because a DN can hold parentheses or backslashes that would break the filter.
        const std::string dn = FilterValue(account.Dn);
        std::string groups;
        for (const auto& g : conn->Search(FSettings.Base, LDAP_SCOPE_SUBTREE,
                                          "(|(member=" + dn + ")(uniqueMember=" + dn + "))", {"sAMAccountName", "cn"})) {
            std::string name = g.First("sAMAccountName");
            if (name.empty()) name = g.First("cn");
            if (!groups.empty()) groups += ',';
            groups += name;
        }
        ADSIUser.Groups = groups;
        return true;
    } catch (const std::exception& e) {
        WriteLog(std::string("GetUser2:") + e.what());
        return false;
    }
}

// False from GetUser2 already refuses; an empty Group skips the group test.
bool TADSI::Authenticate2(const std::string& Domain, const std::string& UserName, const std::string& Group)
{
    TADSIUserInfo info;
    return GetUser2(Domain, UserName, info) && !info.Disabled && !info.LockedOut
           && (Group.empty() || IsInGroupList(Group, info.Groups));
}

std::unique_ptr<TADsContainer> TADSI::OpenContainer(const std::string& Domain)
{
    return std::make_unique<TADsContainer>(Connect(FSettings, Domain, LoginUserName, LoginPassword));
}

// Only the two texts' ends are trimmed: " Admins " is found in "staff,admins" but not in "staff,
// admins", whose element keeps its blank. Wrapping both in commas matches whole elements, so "adm"
// is not found in "admins".
bool IsInGroupList(const std::string& Group, const std::string& Groups)
{
    if (Group.empty() || Groups.empty()) return false;
    const auto group = Lower(core_text::Trim(Group));
    const auto list = Lower(core_text::Trim(Groups));
    if (group == list) return true;
    return ("," + list + ",").find("," + group + ",") != std::string::npos;
}
