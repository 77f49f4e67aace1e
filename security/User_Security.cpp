/*
 * Checks a login against secUsers and builds an account's two rights texts through the session's
 * connection, which TUserSecurity and TOperationSecurity only borrow. Login_User turns both
 * transport-form texts back into plain text and hands them to IsAccountValid. GetAccountInfo reads
 * the account row and its secUsersList rows and joins them with PrivilegesToStr. Each reader gives
 * false, 0 or empty texts when the connection is missing or closed, or when the row is absent.
 */
#include "security/User_Security.h"

#include <stdexcept>

#include "core/Common_Types.h"
#include "core/Privileges.h"
#include "library/T11.h"
#include "library/Tx11AdoConnection.h"
#include "library/Tx60ADODataSet.h"
#include "platform/data/SqlText.h"

namespace {

// The condition that finds an account by name whatever the letter case of either side.
std::string NameIs(const std::string& UserName)
{
    // Both sides go through lower(), the same expression the case-ignoring unique index is built
    // on, so "ADMIN" finds the row "Admin"; the name enters the query as a quoted SQL text
    // literal.
    return "lower(User_name) = lower(" + data::sql::quoteText(UserName) + ")";
}

// Value of one hexadecimal digit of either case; -1 for any other character, which UrlDecodeText
// takes as "not an escape".
int Hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string UrlEncodeText(const std::string& Input)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Reserved for the worst case, where every byte becomes three characters.
    out.reserve(Input.size() * 3);
    // Iterating as unsigned char keeps bytes above 0x7F positive, so c >> 4 and c & 15 both index
    // digits in 0..15; byte 0xC3 becomes "%C3" and a blank becomes "%20".
    for (unsigned char c : Input) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string UrlDecodeText(const std::string& Input)
{
    std::string out;
    out.reserve(Input.size());
    for (size_t i = 0; i < Input.size(); ++i) {
        // An escape needs two characters after the '%'; a '%' too near the end, or one followed by
        // non-hex such as "%zz", is copied as it stands.
        if (Input[i] == '%' && i + 2 < Input.size()) {
            const int hi = Hex(Input[i + 1]);
            const int lo = Hex(Input[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits just read; the loop's ++i then passes them.
                i += 2;
                continue;
            }
        }
        out += Input[i];
    }
    return out;
}

// Percent encoding runs first and leaves only letters, digits, "-_.~" and '%' for EncodeLetterHex;
// FromTransportForm must undo the two steps in the reverse order.
std::string ToTransportForm(const std::string& Text) { return EncodeLetterHex(UrlEncodeText(Text)); }
std::string FromTransportForm(const std::string& Text) { return UrlDecodeText(DecodeLetterHex(Text)); }

TOperationSecurity::TOperationSecurity(Tx11AdoConnection* Conn1) : Conn(Conn1) {}

void TOperationSecurity::GetUserMainPerm(int pUser_Id, int& pFeatures)
{
    // Set first, so a missing connection, a failed read or an unknown id all leave no rights.
    pFeatures = 0;
    if (!Conn) return;
    const auto rows = Conn->OpenRecordSet("Select * From secUsers Where (User_ID = " + std::to_string(pUser_Id) + ")", true);
    if (rows && !rows->isEmpty()) pFeatures = static_cast<int>((*rows)["Features"].asInteger());
}

TUserSecurity::TUserSecurity(Tx11AdoConnection* Conn1)
    : UserSec(std::make_unique<TOperationSecurity>(Conn1)), Conn(Conn1)
{
}

TUserSecurity::~TUserSecurity() = default;

bool TUserSecurity::Login_User(const std::string& pUserName, const std::string& pPassword)
{
    // Decoding happens here, so IsAccountValid and the query see plain text.
    return IsAccountValid(FromTransportForm(pUserName), FromTransportForm(pPassword));
}

bool TUserSecurity::IsAccountValid(const std::string& pUserName, const std::string& pPassword)
{
    if (!Conn || !Conn->Connected()) return false;
    // Parent_Id>0 admits only users: a group row, such as the one WriteClubInitialData writes with
    // Parent_id 0, can never log in.
    const auto rows = Conn->OpenRecordSet("Select * From secUsers Where (" + NameIs(pUserName) + ") and (Parent_Id>0)", true);
    if (!rows || rows->isEmpty()) return false;
    // The stored password is decoded from letter-hex form and compared byte for byte, so letter
    // case counts here although it does not for the name.
    return DecodeLetterHex((*rows)["User_pass"].asString()) == pPassword;
}

void TUserSecurity::GetAccountInfo(const std::string& pUserName, std::string& UserGrPerm, std::string& UserScrPerm)
{
    // Cleared first, so each early return below hands back two empty texts.
    UserGrPerm.clear();
    UserScrPerm.clear();
    if (!Conn || !Conn->Connected()) return;
    // Unlike IsAccountValid, this does not filter on Parent_Id, so a group's name also yields
    // texts.
    const auto account = Conn->OpenRecordSet("Select * From secUsers Where " + NameIs(pUserName), true);
    if (!account || account->isEmpty()) return;
    TzSecUserInfo info;
    info.ISCustomer = false;
    info.User_id = static_cast<int32_t>((*account)["User_id"].asInteger());
    info.User_name = (*account)["User_name"].asString();
    info.Parent_ID = static_cast<int32_t>((*account)["Parent_ID"].asInteger());
    FeaturesToSecUser(static_cast<int>((*account)["Features"].asInteger()), info);

    TzSecUsersFormPreviligesArray screens;
    const auto rights = Conn->OpenRecordSet(
        "Select * From secUsersList Where User_id = " + std::to_string(info.User_id) + " Order By Sec_ID", true);
    // Without its rows an account would get every right on every screen: a failed read of them
    // gives no account at all.
    if (!rights) return;
    // An account with no rows still reaches PrivilegesToStr, with an empty list.
    for (rights->first(); !rights->eof(); rights->next()) {
        TzSecUsersFormPreviliges screen;
        screen.ScreenKey = (*rights)["Sec_name"].asString();
        const auto features = (*rights)["Features"].asInteger();
        // Each screen's Features packs four flags into its low bits; 13 (1+4+8) allows operating,
        // editing and deleting, but not adding.
        screen.CanOperate = (features & 1) != 0;
        screen.CanAdd = (features & 2) != 0;
        screen.CanEdit = (features & 4) != 0;
        screen.CanDel = (features & 8) != 0;
        screens.push_back(std::move(screen));
    }
    try {
        PrivilegesToStr(info, screens, UserGrPerm, UserScrPerm);
    } catch (const std::invalid_argument& e) {
        ErrorMsg = e.what();
        UserGrPerm.clear();
        UserScrPerm.clear();
    }
}
