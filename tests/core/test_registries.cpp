/*
 * Tests the common registry that holds the screen table and the named procedures, which
 * InitCommonRegistries fills before each fixture test. CallProc finds a procedure by name ignoring
 * ASCII case and runs it, or reports an unknown name through the current session's error box.
 * GetScreenName returns a screen's title in the session's language. A standalone TCommonRegistry
 * checks duplicate names and the frozen state, and the last test checks behaviour with no current
 * session.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Common_Types.h"
#include "tests/core/CoreTestSession.h"

namespace {

struct RegistriesTest : ::testing::Test {
  void SetUp() override { InitCommonRegistries(); }
};

// The table keeps the rights-grid order and the titles' blanks exactly, and holds Cash_Deposit at
// two positions, 63 and 65.
TEST_F(RegistriesTest, ScreenTableInRightsGridOrder) {
  const auto& screens = CommonRegistry().ScreenList();
  ASSERT_EQ(screens.size(), 90u);
  EXPECT_EQ(screens.front().Key, "Group_Details");
  EXPECT_EQ(screens[4].ScreenNameA, " تقرير عام ");  // blanks kept
  EXPECT_EQ(screens[36].ScreenNameE, "  Saudi sponsors list");
  EXPECT_EQ(screens[63].Key, "Cash_Deposit");
  EXPECT_EQ(screens[65].Key, "Cash_Deposit");
  EXPECT_EQ(screens[65].ScreenNameA, "سحب نقدي من الصندوق");
  EXPECT_EQ(screens.back().Key, "Trans_List");
  // Every key the rights check uses without registering stays out of the table.
  for (const char* key : {"Agr_Select", "User_Log", "Unit_Sel_2", "ZKem_Manager"})
    EXPECT_EQ(CommonRegistry().FindScreen(key), nullptr) << key;
}

TEST_F(RegistriesTest, ProcedureNamesInRegistrationOrder) {
  const auto& procs = CommonRegistry().ProcList();
  // At least 31, because procedures registered by other tests stay in the shared registry.
  ASSERT_GE(procs.size(), 31u);
  EXPECT_EQ(procs[0].Proc_Name, "GenTransRead");
  EXPECT_EQ(procs[22].Proc_Name, "PrintRep402");
  EXPECT_EQ(procs[30].Proc_Name, "openTransList");
}

TEST_F(RegistriesTest, CallProcIgnoresAsciiCaseAndReportsUnknownNames) {
  CoreTestSession s;
  static int calls;  // the registry outlives the test: nothing of the test's frame is captured
  calls = 0;
  RegisterProc("CashBook", [] { ++calls; });
  CallProc("cashbook");
  CallProc("CASHBOOK");
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(s.errors().empty());

  // A space in the name prevents a match, and an empty name is reported with empty brackets.
  CallProc("Cash Book");
  CallProc("AgrList");  // a known name whose screen has not attached its opener
  CallProc("");
  EXPECT_EQ(s.errors(), (std::vector<std::string>{
                            "The specified procedure [Cash Book] not registered.",
                            "The specified procedure [AgrList] not registered.",
                            "The specified procedure [] not registered."}));
}

// The unknown-name message is not translated, even in an Arabic session.
TEST_F(RegistriesTest, UnknownProcedureMessageIsEnglishInArabicSessions) {
  CoreTestSession s(true);
  CallProc("NoSuchThing");
  EXPECT_EQ(s.errors(),
            std::vector<std::string>{"The specified procedure [NoSuchThing] not registered."});
}

// CallProc does not catch what the procedure throws.
TEST_F(RegistriesTest, WhatTheProcedureThrowsReachesTheCaller) {
  CoreTestSession s;
  RegisterProc("ShowBanksList", [] { throw std::runtime_error("refused"); });
  EXPECT_THROW(CallProc("showbankslist"), std::runtime_error);
}

// The Arabic session gets the Arabic title, while the English session gets back the text
// "Cash_Deposit". Keys must match exactly, case included, and an unregistered key gives "".
TEST_F(RegistriesTest, ScreenNameByLanguageAndExactKey) {
  {
    CoreTestSession ar(true);
    EXPECT_EQ(GetScreenName("Cash_Deposit"), "إيداع نقدي بالصندوق");
  }
  CoreTestSession en;
  EXPECT_EQ(GetScreenName("Cash_Deposit"), "Cash_Deposit");
  EXPECT_EQ(GetScreenName("cash_deposit"), "");
  EXPECT_EQ(GetScreenName("Agr_Select"), "");
}

// Names differing only in case are both kept, and FindProc("X") returns the first one registered.
// After Freeze, registering a procedure or a screen throws logic_error.
TEST(Registry, DuplicatesKeptFirstWinsAndFrozenRefusesMore) {
  TCommonRegistry registry;
  int which = 0;
  registry.RegisterProc("X", [&] { which = 1; });
  registry.RegisterProc("x", [&] { which = 2; });
  ASSERT_EQ(registry.ProcList().size(), 2u);
  registry.FindProc("X")->Proc_Ptr();
  EXPECT_EQ(which, 1);

  registry.Freeze();
  EXPECT_THROW(registry.RegisterProc("Y", [] {}), std::logic_error);
  EXPECT_THROW(registry.RegisterScreen("K", "E", "A"), std::logic_error);
}

// With no scope open, FindCoreSession returns null, while CoreSession() throws ENoCoreSession.
TEST(Registry, NoSessionMeansNoCurrentSession) {
  EXPECT_EQ(FindCoreSession(), nullptr);
  EXPECT_THROW(CoreSession(), ENoCoreSession);
}

}  // namespace
