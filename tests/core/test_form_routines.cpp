/*
 * Tests two form helpers and one report helper. FindComponentByName matches names with letter case
 * counted, AppendEditText adds non-blank pieces to an edit with commas between them, and
 * MinutesToTimeStr turns a count of minutes into hh:mm text whose 12-hour suffix follows the
 * session's language and AM_PM setting.
 */
#include <gtest/gtest.h>

#include "core/CommonRoutines.h"
#include "core/ReportTexts.h"
#include "platform/web/Controls.h"
#include "platform/web/Form.h"
#include "platform/web/TestDriver.h"
#include "tests/core/CoreTestSession.h"

namespace {

// Two edits whose names differ only in letter case, so a lookup that ignored case could not tell
// them apart.
class RoutinesForm : public web::Form {
public:
  explicit RoutinesForm(web::Session& s) : Form(s, "RoutinesForm") {
    lower = new web::Edit(this, "edtCodes");
    upper = new web::Edit(this, "EDTCODES");
  }
  web::Edit* lower;
  web::Edit* upper;
};

TEST(FormRoutines, ComponentByExactNameAndAppendedEditText) {
  web::TestDriver driver;
  auto& form = driver.form<RoutinesForm>();
  driver.run([&] {
    EXPECT_EQ(FindComponentByName(form, "EDTCODES"), form.upper);
    EXPECT_EQ(FindComponentByName(form, "edtCodes"), form.lower);
    EXPECT_EQ(FindComponentByName(form, "EdtCodes"), nullptr);
    AppendEditText("12", *form.lower);
    // A blank piece adds nothing, not even a comma: 12, blank and 15 give 12,15.
    AppendEditText("  ", *form.lower);
    AppendEditText("15", *form.lower);
    EXPECT_EQ(form.lower->text(), "12,15");
  });
}

TEST(ReportTexts, MinutesAsTimeTexts) {
  CoreTestSession en;
  en.session.AppSetup.TimeAM_PM = true;
  // With the flag and AM_PM both on, 75 minutes is 01:15a, 780 is 01:00p, noon is 12:00p, and 0
  // gives empty text rather than 00:00a.
  EXPECT_EQ(MinutesToTimeStr(75, true), "01:15a");
  EXPECT_EQ(MinutesToTimeStr(780, true), "01:00p");
  EXPECT_EQ(MinutesToTimeStr(720, true), "12:00p");
  EXPECT_EQ(MinutesToTimeStr(30, true), "00:30a");
  EXPECT_EQ(MinutesToTimeStr(0, true), "");
  EXPECT_EQ(MinutesToTimeStr(780, false), "13:00");
  EXPECT_EQ(MinutesToTimeStr(1500, false), "25:00");  // not wrapped at 24
  en.session.AppSetup.TimeAM_PM = false;
  // With AM_PM off, passing true still gives 24-hour text with no suffix.
  EXPECT_EQ(MinutesToTimeStr(75, true), "01:15");
  CoreTestSession ar(true);
  ar.session.AppSetup.TimeAM_PM = true;
  EXPECT_EQ(MinutesToTimeStr(780, true), "01:00م");
  EXPECT_EQ(MinutesToTimeStr(30, true), "00:30ص");
}

}  // namespace
