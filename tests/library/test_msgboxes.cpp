#include <gtest/gtest.h>

#include "library/MsgBoxes.h"
#include "tests/support/RecordingMsgBoxes.h"

TEST(MsgBoxes, WithoutSessionQuestionsAreAnsweredNoAtOnce)
{
    ASSERT_FALSE(HasMsgBoxes());
    int answers = 0;
    bool yes = true;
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
    EXPECT_EQ(outer.texts(), std::vector<std::string>{"outer"});
    EXPECT_EQ(outer.boxes[0].kind, RecordedBox::Information);
}
