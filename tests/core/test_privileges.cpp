/*
 * Tests the user-rights layer. PrivilegesToStr flattens a user record and its screen rights into
 * two '|'-separated texts, and StrToPrivileges reads them back, taking screen titles and the full
 * screen list from the common registry that SetUp fills. The tests pin the parsing rules for odd
 * flags, missing fields and an empty screens text, and show that names containing the separator
 * are refused on writing. CheckPermission and the CheckCan guards are then checked against the
 * current session's rights, including separate sessions on separate threads. The features integer
 * is converted to and from the secUser flags.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/Privileges.h"
#include "platform/data/Abort.h"
#include "tests/core/CoreTestSession.h"

namespace {

struct PrivilegesTest : ::testing::Test {
  // Each test needs the registry filled, because StrToPrivileges looks up screen titles and, for
  // an empty screens text, the whole screen list.
  void SetUp() override { InitCommonRegistries(); }
};

// Builds one rights record from a key and the four flags (open, add, edit, delete); both titles
// stay empty.
TzSecUsersFormPreviliges Screen(const std::string& key, bool open, bool add, bool edit, bool del) {
  TzSecUsersFormPreviliges r;
  r.ScreenKey = key;
  r.CanOperate = open;
  r.CanAdd = add;
  r.CanEdit = edit;
  r.CanDel = del;
  return r;
}

TEST_F(PrivilegesTest, TextsRoundTrip) {
  TzSecUserInfo user;
  user.ISCustomer = true;
  user.User_id = 12;
  user.User_name = "سارة";
  user.Parent_ID = 3;
  user.secUser.CanAddUser = true;
  user.secUser.CanViewUserLog = true;
  std::string userText, screensText;
  PrivilegesToStr(user,
                  {Screen("Cust_List", true, true, false, false),
                   Screen("Agr_List", true, false, false, false)},
                  userText, screensText);
  // The user text is: the customer flag written as -1, id, name, parent, then the six secUser
  // flags as TRUE/FALSE. The six flags are in the same order as the feature bits, so CanAddUser is
  // the third flag and CanViewUserLog the sixth.
  EXPECT_EQ(userText, "-1|12|سارة|3|FALSE|FALSE|TRUE|FALSE|FALSE|TRUE");
  // Every screen adds its key and its open/add/edit/delete flags to a single flat list.
  EXPECT_EQ(screensText, "Cust_List|TRUE|TRUE|FALSE|FALSE|Agr_List|TRUE|FALSE|FALSE|FALSE");

  TzSecUserInfo back;
  TzSecUsersFormPreviligesArray rights;
  StrToPrivileges(userText, screensText, back, rights);
  EXPECT_TRUE(back.ISCustomer);
  EXPECT_EQ(back.User_id, 12);
  EXPECT_EQ(back.User_name, "سارة");
  EXPECT_EQ(back.Parent_ID, 3);
  EXPECT_TRUE(back.secUser.CanAddUser);
  EXPECT_TRUE(back.secUser.CanViewUserLog);
  EXPECT_FALSE(back.secUser.CanAddGroup);
  ASSERT_EQ(rights.size(), 2u);
  EXPECT_EQ(rights[0].ScreenNameE, "Customers list");  // titles come from the registry
  EXPECT_EQ(rights[0].ScreenNameA, " قوائم العملاء");
  EXPECT_TRUE(rights[0].CanAdd);
  EXPECT_FALSE(rights[1].CanAdd);

  std::string emptyUser, emptyScreens;
  PrivilegesToStr(TzSecUserInfo{}, {}, emptyUser, emptyScreens);
  // An empty rights list gives an empty screens text. Reading that text back yields every
  // registered screen with all rights, as a later test shows.
  EXPECT_EQ(emptyScreens, "");
}

// Flags compare with "true" ignoring case, and any other text ("false", "x") reads False. A single
// "|" gives no record, but an empty field after a full record starts a second one.
TEST_F(PrivilegesTest, ScreensTextParseTable) {
  struct Case {
    const char* text;
    std::size_t count;
    bool open, add, edit, del;  // of the first record
  } cases[] = {
      {"Cust_List|TRUE|false|x|TRUE", 1, true, false, false, true},
      {"Cust_List|true|TRUE|True|tRuE|", 1, true, true, true, true},  // trailing "|" ends it
      {"Cust_List|TRUE", 1, true, false, false, false},              // missing flags are False
      {"|", 0, false, false, false, false},
      {"Cust_List|TRUE|TRUE|TRUE|TRUE||", 2, true, true, true, true},
  };
  for (const auto& c : cases) {
    TzSecUserInfo user;
    TzSecUsersFormPreviligesArray rights;
    // A minimal user text, so that only the screens text varies between cases.
    StrToPrivileges("0|1|a|0", c.text, user, rights);
    ASSERT_EQ(rights.size(), c.count) << c.text;
    if (!c.count) continue;
    EXPECT_EQ(rights[0].ScreenKey, "Cust_List") << c.text;
    EXPECT_EQ(rights[0].CanOperate, c.open) << c.text;
    EXPECT_EQ(rights[0].CanAdd, c.add) << c.text;
    EXPECT_EQ(rights[0].CanEdit, c.edit) << c.text;
    EXPECT_EQ(rights[0].CanDel, c.del) << c.text;
  }
}

// An empty screens text replaces whatever the array held (the "Old" record is dropped) with all 90
// registered screens, each with every right. Cash_Deposit is registered twice, so it appears
// twice. The first record carries the first registered screen's Arabic title.
TEST_F(PrivilegesTest, EmptyScreensTextGivesEveryRegisteredScreenWithAllRights) {
  TzSecUserInfo user;
  TzSecUsersFormPreviligesArray rights;
  rights.push_back(Screen("Old", false, false, false, false));
  StrToPrivileges("0|5|u|1|FALSE|FALSE|FALSE|FALSE|FALSE|FALSE", "", user, rights);
  ASSERT_EQ(rights.size(), 90u);
  int cashDeposit = 0;
  for (const auto& r : rights) {
    EXPECT_TRUE(r.CanOperate && r.CanAdd && r.CanEdit && r.CanDel) << r.ScreenKey;
    cashDeposit += r.ScreenKey == "Cash_Deposit";
  }
  EXPECT_EQ(cashDeposit, 2);
  EXPECT_EQ(rights[0].ScreenNameA, "بيانات مجموعة");
}

TEST_F(PrivilegesTest, AccountTextFields) {
  struct Case {
    const char* text;
    bool customer;
    int id;
    const char* name;
    int parent;
    bool addGroup, viewLog;
  } cases[] = {
      {"-1|7|ali|3|TRUE|FALSE|FALSE|FALSE|FALSE|true", true, 7, "ali", 3, true, true},
      {"5|7|ali|x|true|FALSE", true, 7, "ali", 0, true, false},  // any non-zero number is True
      {"True|8", true, 8, "", 0, false, false},                   // missing fields are empty
      {"false|abc|n|2", false, 0, "n", 2, false, false},          // no integer gives 0
      {"junk|9|n|2|TRUE", false, 9, "n", 2, true, false},         // unreadable first field: False
      {"", false, 0, "", 0, false, false},
  };
  // Each case uses a well-formed screens text, so only the user text varies. A parent of "x" reads
  // 0, and fields past the end read empty or False.
  for (const auto& c : cases) {
    TzSecUserInfo user;
    TzSecUsersFormPreviligesArray rights;
    StrToPrivileges(c.text, "Cust_List|TRUE|TRUE|TRUE|TRUE", user, rights);
    EXPECT_EQ(user.ISCustomer, c.customer) << c.text;
    EXPECT_EQ(user.User_id, c.id) << c.text;
    EXPECT_EQ(user.User_name, c.name) << c.text;
    EXPECT_EQ(user.Parent_ID, c.parent) << c.text;
    EXPECT_EQ(user.secUser.CanAddGroup, c.addGroup) << c.text;
    EXPECT_EQ(user.secUser.CanViewUserLog, c.viewLog) << c.text;
  }
}

// A user name or screen key containing '|' makes PrivilegesToStr throw invalid_argument with
// userText left empty, and IsValidPrivilegeField rejects such a value.
TEST_F(PrivilegesTest, SeparatorInANameCannotShiftTheRights) {
  const std::string attack = "x|0|TRUE|TRUE|TRUE|TRUE|TRUE|TRUE";
  TzSecUserInfo user;
  user.User_id = 7;
  user.User_name = attack;
  user.Parent_ID = 3;
  std::string userText, screensText;
  EXPECT_THROW(PrivilegesToStr(user, {}, userText, screensText), std::invalid_argument);
  EXPECT_EQ(userText, "");
  EXPECT_FALSE(IsValidPrivilegeField(attack));
  EXPECT_THROW(PrivilegesToStr(TzSecUserInfo{}, {Screen("A|B", true, true, true, true)}, userText,
                               screensText),
               std::invalid_argument);

  // A text stored before names were checked reads with the rights where they belong.
  TzSecUserInfo back;
  TzSecUsersFormPreviligesArray rights;
  // A stored text with the same name reads back with the whole name and with the parent and flags
  // taken from the trailing fields. The TRUE fields inside the name grant nothing: the features
  // come out 0.
  StrToPrivileges("0|7|" + attack + "|3|FALSE|FALSE|FALSE|FALSE|FALSE|FALSE", "", back, rights);
  EXPECT_EQ(back.User_name, attack);
  EXPECT_EQ(back.Parent_ID, 3);
  // Starting at -1 shows that SecUserToFeatures overwrites the value rather than adding bits to
  // it.
  int features = -1;
  SecUserToFeatures(back, features);
  EXPECT_EQ(features, 0);
}

// Operation names ignore case. For a duplicated key, the first record decides even where the
// second grants the right, and "View" is refused on a listed key. A key that is not in the list,
// or differs only in case, is allowed every operation, "View" included.
TEST_F(PrivilegesTest, CheckPermissionRules) {
  const TzSecUsersFormPreviligesArray rights = {Screen("Cust_List", true, false, true, false),
                                                Screen("Cust_List", false, true, false, true)};
  EXPECT_TRUE(CheckPermission(rights, "Cust_List", "Open"));
  EXPECT_TRUE(CheckPermission(rights, "Cust_List", "oPEN"));
  EXPECT_FALSE(CheckPermission(rights, "Cust_List", "Add"));  // the first record decides
  EXPECT_TRUE(CheckPermission(rights, "Cust_List", "edit"));
  EXPECT_FALSE(CheckPermission(rights, "Cust_List", "DELETE"));
  EXPECT_FALSE(CheckPermission(rights, "Cust_List", "View"));
  for (const char* op : {"Open", "Add", "Edit", "Delete", "View"}) {
    EXPECT_TRUE(CheckPermission(rights, "Agr_Select", op));  // absent key
    EXPECT_TRUE(CheckPermission(rights, "cust_list", op));   // keys match with case
  }
}

TEST_F(PrivilegesTest, GuardsRefuseInTheSessionLanguageAndAbort) {
  struct Case {
    bool (*guard)(const std::string&);
    const char* english;
    const char* arabic;
  } cases[] = {
      {CheckCanAdd, "Sorry, you are not permitted to add.", "عفواً ، ليس لديك صلاحية الإضافة."},
      {CheckCanEdit, "Sorry, you are not permitted to edit.", "عفواً ، ليس لديك صلاحية التعديل."},
      {CheckCanDelete, "Sorry, you are not permitted to delete.", "عفواً ، ليس لديك صلاحية الإلغاء"},
      {CheckCanOpen, "You do not have permission to do this task",
       "ليس لديك الصلاحية لعمل هذه الوظيفة"},
  };
  // For each language, a permitted key and an unregistered key return true. A denied key shows one
  // error box in the session's language, then throws SilentAbort before the caller's next
  // statement.
  for (bool rtl : {false, true}) {
    for (const auto& c : cases) {
      CoreTestSession s(rtl);
      s.session.FormPrivileges = {Screen("Cust_List", false, false, false, false),
                                  Screen("Agr_List", true, true, true, true)};
      EXPECT_TRUE(c.guard("Agr_List"));
      EXPECT_TRUE(c.guard("Not_Registered"));
      bool after = false;
      EXPECT_THROW(
          {
            c.guard("Cust_List");
            after = true;
          },
          data::SilentAbort);
      EXPECT_FALSE(after);
      EXPECT_EQ(s.errors(), std::vector<std::string>{rtl ? c.arabic : c.english});
    }
  }
}

// CheckPermission without a rights argument reads the FormPrivileges of the session made current
// by each thread's scope. The clerk has Add refused, while the manager, read from an empty screens
// text, has every right. The flags start at the opposite of the expected results, so each
// assertion only passes if its thread wrote its answer.
TEST_F(PrivilegesTest, EachSessionChecksItsOwnRights) {
  TCoreSession clerk, manager;
  StrToPrivileges("0|2|clerk|1", "Cust_List|TRUE|FALSE|FALSE|FALSE", clerk.UserInfo,
                  clerk.FormPrivileges);
  StrToPrivileges("0|3|manager|1", "", manager.UserInfo, manager.FormPrivileges);
  bool clerkAdd = true, managerAdd = false;
  std::thread a([&] {
    TCoreSessionScope scope(clerk);
    clerkAdd = CheckPermission("Cust_List", "Add");
  });
  std::thread b([&] {
    TCoreSessionScope scope(manager);
    managerAdd = CheckPermission("Cust_List", "Add");
  });
  a.join();
  b.join();
  EXPECT_FALSE(clerkAdd);
  EXPECT_TRUE(managerAdd);
  EXPECT_EQ(clerk.UserInfo.User_name, "clerk");
}

// FeaturesToSecUser sets all six flags from the bits, clearing any set flag whose bit is 0, so
// CanDelGroup ends up false. 37 = 1 + 4 + 32 turns on the first, third and sixth flags
// (CanAddGroup, CanAddUser, CanViewUserLog). 63 sets all six, and both values round-trip
// unchanged.
TEST(Features, BitsBothWays) {
  TzSecUserInfo user;
  user.secUser.CanDelGroup = true;  // cleared by the bits
  FeaturesToSecUser(37, user);
  const auto& r = user.secUser;
  EXPECT_TRUE(r.CanAddGroup && r.CanAddUser && r.CanViewUserLog);
  EXPECT_FALSE(r.CanDelGroup || r.CanDelUser || r.CanEditPerm);
  int features = 0;
  SecUserToFeatures(user, features);
  EXPECT_EQ(features, 37);
  FeaturesToSecUser(63, user);
  SecUserToFeatures(user, features);
  EXPECT_EQ(features, 63);
}

}  // namespace
