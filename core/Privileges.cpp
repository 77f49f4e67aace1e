/*
 * Converts a user's rights between the session's records and two "|"-separated texts, checks one
 * operation on one screen against those records, and maps the six account rights to and from a bit
 * mask. PrivilegesToStr writes the account text of ten fields and the screens text of five fields
 * per screen; StrToPrivileges reads them back, tolerating names that contain "|" and texts that
 * are short. The CheckCan guards build on CheckPermission over the current session's table and
 * abort the user action when it refuses.
 */
#include "core/Privileges.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/LangMessages.h"
#include "core/CoreSession.h"
#include "core/CoreText.h"

namespace {

const char* BoolText(bool Value) { return Value ? "TRUE" : "FALSE"; }

std::vector<std::string> SplitFields(const std::string& Text) {
  return core_text::Tokens(Text, "|");
}

using core_text::UpperAscii;

// A flag field of the texts: True exactly for "TRUE" in any letter case.
bool FlagField(const std::string& Text) { return UpperAscii(Text) == "TRUE"; }

// An integer field: 0 when the text is no 32-bit integer.
int32_t IntField(const std::string& Text) {
  const auto value = core_text::ToInt(Text);
  // Values outside the 32-bit range also read as 0, so a field of "99999999999" gives 0 rather
  // than a wrapped number.
  return value && *value >= INT32_MIN && *value <= INT32_MAX ? static_cast<int32_t>(*value) : 0;
}

// The first field: "True"/"False" in any letter case, or a number (non-zero is True). Text that
// is neither reads as False.
bool BoolField(const std::string& Text) {
  const auto upper = UpperAscii(Text);
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  // A numeric first field counts as True when non-zero, so both "-1" (written for customers) and
  // "1" read as True.
  const auto value = core_text::ToInt(Text);
  return value && *value != 0;
}

}  // namespace

bool IsValidPrivilegeField(const std::string& Text) {
  return Text.find(kPrivilegeSeparator) == std::string::npos;
}

void PrivilegesToStr(const TzSecUserInfo& UserInfo, const TzSecUsersFormPreviligesArray& Screens,
                     std::string& UserText, std::string& ScreensText) {
  // Both outputs are cleared before validation, so a refused record leaves them empty instead of
  // half built.
  UserText.clear();
  ScreensText.clear();
  if (!IsValidPrivilegeField(UserInfo.User_name))
    throw std::invalid_argument("A user name may not contain \"|\"");
  for (const auto& screen : Screens)
    if (!IsValidPrivilegeField(screen.ScreenKey))
      throw std::invalid_argument("A screen key may not contain \"|\"");

  const auto& r = UserInfo.secUser;
  // Example: a non-customer with id 5, name "ali" and parent 2, holding only CanAddGroup, gives
  // "0|5|ali|2|TRUE|FALSE|FALSE|FALSE|FALSE|FALSE".
  UserText = std::string(UserInfo.ISCustomer ? "-1" : "0") + "|" + std::to_string(UserInfo.User_id) +
             "|" + UserInfo.User_name + "|" + std::to_string(UserInfo.Parent_ID) + "|" +
             BoolText(r.CanAddGroup) + "|" + BoolText(r.CanDelGroup) + "|" + BoolText(r.CanAddUser) +
             "|" + BoolText(r.CanDelUser) + "|" + BoolText(r.CanEditPerm) + "|" +
             BoolText(r.CanViewUserLog);

  for (const auto& screen : Screens) {
    // Screens are joined with a "|" between them, so the text is a flat run of five fields per
    // screen with no separator at the end.
    if (!ScreensText.empty()) ScreensText += "|";
    ScreensText += screen.ScreenKey + "|" + BoolText(screen.CanOperate) + "|" +
                   BoolText(screen.CanAdd) + "|" + BoolText(screen.CanEdit) + "|" +
                   BoolText(screen.CanDel);
  }
}

void StrToPrivileges(const std::string& UserText, const std::string& ScreensText,
                     TzSecUserInfo& UserInfo, TzSecUsersFormPreviligesArray& Rights) {
  // The account text has ten fields. When it has more, the name held separators: the fields
  // before it are taken from the front, the seven after it from the back, and the name is what
  // lies between, so no name can move the rights.
  auto fields = SplitFields(UserText);
  constexpr std::size_t kFields = 10;
  // Example: "0|5|a|b|2|TRUE|…" splits into 11 fields, so extra is 1. The name becomes "a|b",
  // field 3 is erased, and ten fields remain, with "2" as the parent.
  if (fields.size() > kFields) {
    const std::size_t extra = fields.size() - kFields;
    std::string name = fields[2];
    for (std::size_t i = 3; i <= 2 + extra; ++i) name += "|" + fields[i];
    fields.erase(fields.begin() + 3, fields.begin() + 3 + static_cast<std::ptrdiff_t>(extra));
    fields[2] = name;
  }
  // A short text is padded with empty fields, which read as 0 or False; a text with more than ten
  // fields was already reduced to ten above.
  fields.resize(kFields);

  // The record is reset first, so fields this text does not set keep their default values.
  UserInfo = TzSecUserInfo{};
  UserInfo.ISCustomer = BoolField(fields[0]);
  UserInfo.User_id = IntField(fields[1]);
  UserInfo.User_name = fields[2];
  UserInfo.Parent_ID = IntField(fields[3]);
  auto& r = UserInfo.secUser;
  r.CanAddGroup = FlagField(fields[4]);
  r.CanDelGroup = FlagField(fields[5]);
  r.CanAddUser = FlagField(fields[6]);
  r.CanDelUser = FlagField(fields[7]);
  r.CanEditPerm = FlagField(fields[8]);
  r.CanViewUserLog = FlagField(fields[9]);

  Rights.clear();
  const auto& registry = CommonRegistry();
  // An empty screens text grants every registered screen all four rights, taking its names from
  // the registry.
  if (ScreensText.empty()) {
    for (const auto& screen : registry.ScreenList())
      Rights.push_back({screen.Key, screen.ScreenNameA, screen.ScreenNameE, true, true, true, true});
    return;
  }

  // Five fields per screen; the text ends where nothing (or a lone "|") is left.
  const auto screenFields = SplitFields(ScreensText);
  std::size_t i = 0;
  // Reading past the end yields "", so a screen with fewer than five fields still gets a record
  // and its missing rights read as False.
  auto next = [&]() -> std::string { return i < screenFields.size() ? screenFields[i++] : ""; };
  while (i < screenFields.size()) {
    // A trailing "|" leaves one empty last field: that is the end of the text, not a screen.
    if (i + 1 == screenFields.size() && screenFields[i].empty()) break;
    TzSecUsersFormPreviliges rec;
    rec.ScreenKey = next();
    // A key unknown to the registry is kept with empty names, and its rights are still checked.
    if (const auto* screen = registry.FindScreen(rec.ScreenKey)) {
      rec.ScreenNameA = screen->ScreenNameA;
      rec.ScreenNameE = screen->ScreenNameE;
    }
    rec.CanOperate = FlagField(next());
    rec.CanAdd = FlagField(next());
    rec.CanEdit = FlagField(next());
    rec.CanDel = FlagField(next());
    Rights.push_back(std::move(rec));
  }
}

bool CheckPermission(const TzSecUsersFormPreviligesArray& Rights, const std::string& ScreenKey,
                     const std::string& Operation) {
  // Only the first record with a matching key decides; later duplicates are never reached.
  for (const auto& rec : Rights) {
    if (rec.ScreenKey != ScreenKey) continue;
    const auto op = UpperAscii(Operation);
    if (op == "OPEN") return rec.CanOperate;
    if (op == "ADD") return rec.CanAdd;
    if (op == "EDIT") return rec.CanEdit;
    if (op == "DELETE") return rec.CanDel;
    return false;
  }
  // A screen with no record in the table is allowed every operation.
  return true;
}

bool CheckPermission(const std::string& ScreenKey, const std::string& Operation) {
  return CheckPermission(CoreSession().FormPrivileges, ScreenKey, Operation);
}

namespace {

bool Guard(const std::string& ScreenKey, const char* Operation, const char* Arabic,
           const char* English) {
  if (CheckPermission(ScreenKey, Operation)) return true;
  // ShowMsgAbort never returns, so a refusal does not reach the caller's next statement.
  ShowMsgAbort(LangText(Arabic, English));
}

}  // namespace

bool CheckCanAdd(const std::string& ScreenKey) {
  return Guard(ScreenKey, "Add", "عفواً ، ليس لديك صلاحية الإضافة.",
               "Sorry, you are not permitted to add.");
}

bool CheckCanEdit(const std::string& ScreenKey) {
  return Guard(ScreenKey, "Edit", "عفواً ، ليس لديك صلاحية التعديل.",
               "Sorry, you are not permitted to edit.");
}

bool CheckCanDelete(const std::string& ScreenKey) {
  return Guard(ScreenKey, "Delete", "عفواً ، ليس لديك صلاحية الإلغاء",
               "Sorry, you are not permitted to delete.");
}

bool CheckCanOpen(const std::string& ScreenKey) {
  // The lower-case "open" still matches, because CheckPermission upper-cases the operation before
  // comparing.
  return Guard(ScreenKey, "open", "ليس لديك الصلاحية لعمل هذه الوظيفة",
               "You do not have permission to do this task");
}

void FeaturesToSecUser(int Features, TzSecUserInfo& UserInfo) {
  auto& r = UserInfo.secUser;
  // Example: Features 5, which is 1 + 4, sets only CanAddGroup and CanAddUser; every other flag is
  // set to False.
  r.CanAddGroup = Features & 1;
  r.CanDelGroup = Features & 2;
  r.CanAddUser = Features & 4;
  r.CanDelUser = Features & 8;
  r.CanEditPerm = Features & 16;
  r.CanViewUserLog = Features & 32;
}

void SecUserToFeatures(const TzSecUserInfo& UserInfo, int& Features) {
  const auto& r = UserInfo.secUser;
  // This is the inverse of FeaturesToSecUser; bits above 32 are not produced.
  Features = (r.CanAddGroup ? 1 : 0) | (r.CanDelGroup ? 2 : 0) | (r.CanAddUser ? 4 : 0) |
             (r.CanDelUser ? 8 : 0) | (r.CanEditPerm ? 16 : 0) | (r.CanViewUserLog ? 32 : 0);
}
