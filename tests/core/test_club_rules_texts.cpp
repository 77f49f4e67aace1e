/*
 * Checks texts that depend only on the session language: a balance as its amount with a Debitor or
 * Creditor word, with no text for zero, and the change kind SetAgrLogKind picks from a log's
 * flags, with its code and text.
 */
#include <gtest/gtest.h>

#include "core/ClubRules.h"
#include "tests/core/CoreTestSession.h"

namespace {

TEST(ClubRulesTexts, BalanceTexts) {
  using data::Currency;
  {
    CoreTestSession en;
    EXPECT_EQ(BalanceText(Currency::fromDouble(-150.5)), "150.5 Creditor");
    EXPECT_EQ(BalanceText(Currency::fromInt(150)), "150 Debitor");
    EXPECT_EQ(BalanceText(Currency()), "");
  }
  CoreTestSession ar(true);
  EXPECT_EQ(BalanceText(Currency::fromDouble(-150.5)), "150.5 دائن");
  // One raw unit prints as 0.0001, so Currency keeps four decimal places.
  EXPECT_EQ(BalanceText(Currency::fromRaw(1)), "0.0001 مدين");
}

TEST(ClubRulesTexts, KindOfChangeAndItsText) {
  CoreTestSession en;
  struct Case {
    void (*set)(TAgrLog&);
    int code;
    const char* text;
  } cases[] = {
      {[](TAgrLog& l) { l.Is_MemeberChange = l.ISModupgrade = true; }, 8, "Upgrade"},
      {[](TAgrLog& l) { l.Is_Add = l.Is_Sevice = true; }, 6, "Add Service"},
      {[](TAgrLog& l) { l.Is_Edit = l.Is_MemeberChange = true; }, 3, "Edit Membership"},
      {[](TAgrLog& l) { l.ISModFreeze = l.Is_MemeberChange = true; }, 3, "Membership"},
      {[](TAgrLog& l) { l.ISModActive = l.Is_Extend = true; }, 0, "Change Active"},
      {[](TAgrLog& l) { l.Is_Delete = l.Is_OtherCost = true; }, 7, "Delete Extra Cost"},
      {[](TAgrLog& l) { l.Is_Extend = l.Is_Sevice = true; }, 2, "Extend"},
      {[](TAgrLog&) {}, 0, "Change Active"},
  };
  // Flags are cleared before each case. The table shows which flag wins when two are set, for
  // example upgrade over member change, and that no flag gives code 0; MoType_ID and Status_ID get
  // the same code in every case.
  for (const auto& c : cases) {
    TAgrLog log;
    ClearAgrLog(log);
    c.set(log);
    SetAgrLogKind(log);
    EXPECT_EQ(log.MoType_ID, c.code) << c.text;
    EXPECT_EQ(log.Status_ID, c.code) << c.text;
    EXPECT_EQ(log.ModType, c.text);
  }
  CoreTestSession ar(true);
  TAgrLog log;
  log.Is_Add = log.ISModActive = true;
  SetAgrLogKind(log);
  EXPECT_EQ(log.ModType, "اضافة  تغيير الى متاح");  // the kind's text begins with a blank
  EXPECT_STREQ(AgrLogKind(3).ReportName, "Memeber Change");
}

}  // namespace
