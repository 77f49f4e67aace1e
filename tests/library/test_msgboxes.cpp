/*
 * Checks the message-box hook. With no session installed, a question is answered No at once.
 * RecordingMsgBoxes installs itself for its scope and the previous one comes back when it ends.
 * The library's own texts take their language from the installed session, or from the process
 * direction when there is none.
 */
#include <gtest/gtest.h>

#include "library/MsgBoxes.h"
#include "library/T11.h"
#include "tests/support/RecordingMsgBoxes.h"

TEST(MsgBoxes, WithoutSessionQuestionsAreAnsweredNoAtOnce)
{
    ASSERT_FALSE(HasMsgBoxes());
    int answers = 0;
    bool yes = true;
    // The callback runs once before Question returns, with No even though Yes was passed as the
    // default.
    MsgBoxes().Question("Alert", "Delete?", true, [&](bool y) { ++answers; yes = y; });
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(yes);
}

TEST(MsgBoxes, ScopesNestAndRestore)
{
    RecordingMsgBoxes outer;
    {
        RecordingMsgBoxes inner(true);
        MsgBoxes().Error("Error", "inner");
        EXPECT_TRUE(MsgBoxes().RightToLeft());
    }
    MsgBoxes().Information("Info", "outer");
    // The inner Error went to the inner recorder only; once that scope ends, the outer one
    // receives boxes again.
    EXPECT_EQ(outer.texts(), std::vector<std::string>{"outer"});
    EXPECT_EQ(outer.boxes[0].kind, RecordedBox::Information);
}

// The library's own texts follow the session whose boxes are installed, whatever the process
// direction; without a session they follow the process direction.
TEST(MsgBoxes, LibraryTextsFollowTheSessionLanguage)
{
    ASSERT_FALSE(AppRightToLeft());
    {
        RecordingMsgBoxes arabic(true);
        EXPECT_TRUE(LibRightToLeft());
        EXPECT_EQ(BiDiText("نعم", "Yes"), "نعم");
        EXPECT_EQ(YMDToLongText(20240315), "الجمعة 15 مارس, 2024");
    }
    EXPECT_EQ(BiDiText("نعم", "Yes"), "Yes");
    SetAppRightToLeft(true);
    {
        RecordingMsgBoxes english(false);
        EXPECT_EQ(BiDiText("نعم", "Yes"), "Yes");
    }
    EXPECT_EQ(BiDiText("نعم", "Yes"), "نعم");
    // Resets the process direction so later tests start left-to-right.
    SetAppRightToLeft(false);
}
