#pragma once
// A user's rights: the account text (who the user is and six rights over users and groups) and
// the screens text (for each screen: open, add, edit, delete), their parsing into the session's
// records, the check of one action on one screen, and the guards the screens call.
#include <string>

#include "core/Common_Types.h"

// The separator of the account and screens texts. Names and screen keys may not contain it.
inline constexpr char kPrivilegeSeparator = '|';

// True when Text can stand as one field of the account or screens text (it holds no "|").
bool IsValidPrivilegeField(const std::string& Text);

// Builds the account text and the screens text. A user name or screen key holding "|" would shift
// the fields that follow it: such a record is refused with std::invalid_argument and both
// outputs stay empty.
void PrivilegesToStr(const TzSecUserInfo& UserInfo, const TzSecUsersFormPreviligesArray& Screens,
                     std::string& UserText, std::string& ScreensText);

// Parses both texts into UserInfo and Rights (the session's tables at login, a caller's own
// otherwise). An empty screens text gives every registered screen with all rights. The account
// text is read from both ends, so a name that holds "|" cannot move the rights that follow it.
void StrToPrivileges(const std::string& UserText, const std::string& ScreensText,
                     TzSecUserInfo& UserInfo, TzSecUsersFormPreviligesArray& Rights);

// The right of Operation ("Open", "Add", "Edit", "Delete", letter case ignored) on ScreenKey in
// Rights: a key that is not in the table is allowed, any other operation text is refused.
bool CheckPermission(const TzSecUsersFormPreviligesArray& Rights, const std::string& ScreenKey,
                     const std::string& Operation);
// The same on the current session's rights table.
bool CheckPermission(const std::string& ScreenKey, const std::string& Operation);

// Guards: True when allowed; otherwise the refusal in the session's language and the silent abort.
bool CheckCanAdd(const std::string& ScreenKey);
bool CheckCanEdit(const std::string& ScreenKey);
bool CheckCanDelete(const std::string& ScreenKey);
bool CheckCanOpen(const std::string& ScreenKey);

// The six account rights as the bits 1, 2, 4, 8, 16, 32 of secUsers.Features.
void FeaturesToSecUser(int Features, TzSecUserInfo& UserInfo);
void SecUserToFeatures(const TzSecUserInfo& UserInfo, int& Features);
