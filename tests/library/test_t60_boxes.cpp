// Unit T60 (boxes, Arabic test, Base64, tokens, dates, error log) and the T11 message window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "platform/data/Abort.h"
#include "tests/support/RecordingMsgBoxes.h"

namespace {

TEST(T60, HasArabicText)
{
    struct Case {
        const char* text;
        bool arabic;
    } cases[] = {{"نعم", true}, {"Yes", false}, {"×", true}, {"", false}, {"12 × 3", true},
                 {"ـ", true}, {"٣", false}, {"Ok ً", false}, {"ﻻ", false}};
    // The cases pin which characters count: the multiplication sign and the tatweel are Arabic,
    // while the Arabic-Indic digit, a lone vowel mark and a presentation-form ligature are not,
    // and empty text is not Arabic.
    for (auto& c : cases) EXPECT_EQ(HasArabicText(c.text), c.arabic) << c.text;
}

TEST(T60, BoxesTitleByTheTextsLanguageAndAskWithACallback)
{
    // While the recorder exists, every box shown is captured in boxes instead of opening a window.
    RecordingMsgBoxes boxes;
    ShowErrorBox("File not found.");
    ShowErrorBox("الملف غير موجود");
    ShowErrorBoxAE("خطأ عربي", "English error", true);
    ShowErrorBoxAE("خطأ عربي", "English error", false);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    // The title follows the language of the text, with English text getting an English title and
    // Arabic text an Arabic one, each padded with a space on both sides.
    EXPECT_EQ(boxes.boxes[0].title, " Error ");
    EXPECT_EQ(boxes.boxes[1].title, " خطأ ");
    // The flag picks which of the two texts is shown: true picks the Arabic one, false the English
    // one.
    EXPECT_EQ(boxes.boxes[2].text, "خطأ عربي");
    EXPECT_EQ(boxes.boxes[3].text, "English error");
    // The abort variants end in SilentAbort, so the caller's code after the call is skipped.
    EXPECT_THROW(ShowErrorBoxAbort("x"), data::SilentAbort);
    EXPECT_THROW(ShowErrorBoxAbortAE("أ", "e", true), data::SilentAbort);

    boxes.boxes.clear();
    // With Pending, questions are recorded but not answered until answer() is called, so the
    // callbacks run later in the order the boxes were shown.
    boxes.autoAnswer = RecordingMsgBoxes::Pending;
    std::vector<bool> answers;
    SureBox("Delete item 3?", false, [&](bool yes) { answers.push_back(yes); });
    SureBox("حذف؟", true, [&](bool yes) { answers.push_back(yes); });
    SelectYesBox("Replace?", true, [&](bool yes) { answers.push_back(yes); });
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].title, " Alert ");
    // SureBox adds its confirmation line after a CR LF and passes its second argument as the
    // default button, while SelectYesBox shows the text as given.
    EXPECT_EQ(boxes.boxes[0].text, "Delete item 3?\r\nAre you sure ?");
    EXPECT_FALSE(boxes.boxes[0].defaultYes);
    EXPECT_EQ(boxes.boxes[1].title, " تنبيه ");
    EXPECT_EQ(boxes.boxes[1].text, "حذف؟\r\nهل أنت متأكد ؟");
    EXPECT_TRUE(boxes.boxes[1].defaultYes);
    EXPECT_EQ(boxes.boxes[2].text, "Replace?");
    EXPECT_TRUE(answers.empty());  // nothing waited
    boxes.answer(true);
    boxes.answer(false);
    boxes.answer(true);
    // The three answers reach the three callbacks in order.
    EXPECT_EQ(answers, (std::vector<bool>{true, false, true}));
}

TEST(T60, QuestionsNobodyCanAnswerAreNo)
{
    bool answered = false, yes = true;
    // With no recorder alive the question cannot be shown, and the callback runs at once with No
    // rather than never.
    SureBox("Post?", true, [&](bool y) { answered = true; yes = y; });  // no boxes installed
    EXPECT_TRUE(answered);
    EXPECT_FALSE(yes);
}

TEST(T60, Base64)
{
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar", "محمد عبد الله"})
        EXPECT_EQ(Base64Decode(Base64Encode(s)), s);
    // Standard padding: one byte needs two '=', two bytes need one, and six bytes need none.
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    try {
        // A length that is not a multiple of four is refused with EBase64.
        Base64Decode("abcde");
        FAIL();
    } catch (const EBase64& e) {
        EXPECT_STREQ(e.what(), "Base64: Incorrect string format");
    }
    EXPECT_EQ(Base64Decode("Zm9*"), Base64Decode("Zm9/"));  // outside the alphabet counts as 63
}

TEST(T60, Tokens)
{
    TSysCharSet delims("-./");
    std::string s = "--15-3-2024", token;
    // Every leading delimiter is skipped, so "--15" gives 15, and the delimiter after the token
    // stays in the text.
    NextToken(s, delims, token);
    EXPECT_EQ(token, "15");
    EXPECT_EQ(s, "-3-2024");
    NextToken(s, delims, token);
    EXPECT_EQ(token, "3");
    NextToken(s, delims, token);
    EXPECT_EQ(token, "2024");
    EXPECT_EQ(s, "");
    NextToken(s, delims, token);
    // Once the text is empty, the token is empty too.
    EXPECT_EQ(token, "");
    std::string arabic = "١٥/٣";  // characters above 255 are never delimiters
    NextToken(arabic, delims, token);
    EXPECT_EQ(token, "١٥");
    EXPECT_EQ(CountTokens("1-2-2024", delims), 3);
    // A run of delimiters separates only once, and text made only of delimiters has no tokens.
    EXPECT_EQ(CountTokens("1--2", delims), 2);
    EXPECT_EQ(CountTokens("", delims), 0);
    EXPECT_EQ(CountTokens("-/.", delims), 0);
}

TEST(T60, DateAndTimeConversions)
{
    // Date zero is 30 December 1899, written as yyyymmdd. The time part of a date is dropped, as
    // the next line shows.
    EXPECT_EQ(T60DateToInt(0), 18991230);
    EXPECT_EQ(T60DateToInt(data::encodeDate(2024, 3, 15) + 0.75), 20240315);
    EXPECT_EQ(T60IntToDate(20240315), data::encodeDate(2024, 3, 15));
    // An impossible date such as 30 February gives 0 rather than rolling over into March.
    EXPECT_EQ(T60IntToDate(20230230), 0);
    EXPECT_EQ(T60IntToDate(0), 0);
    // Times are written as hhmm, so 9:05 becomes 905; 2460 is refused because 60 is not a valid
    // minute.
    EXPECT_EQ(T60TimeToInt(data::encodeTime(9, 5)), 905);
    EXPECT_EQ(T60IntToTime(2359), data::encodeTime(23, 59));
    EXPECT_EQ(T60IntToTime(2460), 0);
}

TEST(T60, ErrorLogAppendsLines)
{
    // The process id keeps the folder apart from other runs of the test.
    auto dir = std::filesystem::temp_directory_path() / ("t60-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    InitT60((dir / "MorvanellWeb").string());
    // InitT60 takes a path without extension. Its folder, with a trailing slash, becomes
    // T60AppPath, and the same path plus .ini becomes T60IniFile.
    EXPECT_EQ(T60AppPath, dir.string() + "/");
    EXPECT_EQ(T60IniFile, (dir / "MorvanellWeb.ini").string());
    // Each call appends one line ending in a line feed, and non-ASCII text is written unchanged.
    WriteErrorLog("first");
    WriteErrorLog("ثانٍ");
    std::ifstream in(T60LogFile);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "first\nثانٍ\n");
    std::filesystem::remove_all(dir);
    // Once the folder is gone, writing throws std::system_error instead of being ignored.
    EXPECT_THROW(WriteErrorLog("lost"), std::system_error);
}

TEST(T11FormMsg, ErrorBoxesAndQuestionsInTheSessionsLanguage)
{
    // The constructor argument selects the session language, false for English.
    RecordingMsgBoxes english(false);
    ShowError("Operation aborted");
    // The aborted-operation message shows no box, whatever its case.
    ShowError("OPERATION ABORTED");
    EXPECT_TRUE(english.boxes.empty());
    ShowError("Invalid date value.");
    EXPECT_THROW(ShowErrorAbort("Bad"), data::SilentAbort);
    ASSERT_EQ(english.boxes.size(), 2u);
    // Only the date error and the ShowErrorAbort box were shown.
    EXPECT_EQ(english.boxes[0].kind, RecordedBox::Error);
    EXPECT_EQ(english.boxes[0].title, "Error");
    bool yes = true;
    Sure("Delete the rows?", false, [&](bool y) { yes = y; });
    // Index 2, because the ShowErrorAbort box is recorded too. Sure joins the question and its
    // confirmation with a space, and these titles have no padding, unlike the T60 boxes.
    EXPECT_EQ(english.boxes[2].title, "Alert");
    EXPECT_EQ(english.boxes[2].text, "Delete the rows? Are you sure?");
    EXPECT_FALSE(english.boxes[2].defaultYes);
    EXPECT_FALSE(yes);  // the recorder answers No, as Enter on the default No would

    RecordingMsgBoxes arabic(true);
    ShowError("خطأ في التاريخ");
    // An empty callback is accepted, and the question is still recorded.
    Sure("حذف السجلات؟", true, {});
    SelectYes("استبدال؟", true, {});
    EXPECT_EQ(arabic.boxes[0].title, "خطأ");
    EXPECT_EQ(arabic.boxes[1].title, "تنبيه");
    EXPECT_EQ(arabic.boxes[1].text, "حذف السجلات؟ هل أنت متأكد؟");
    EXPECT_EQ(arabic.boxes[2].text, "استبدال؟");
    // Under the Arabic session, a new message window carries Arabic button captions and a bold
    // message.
    TT11FormMsg window(TT11FormMsg::itQuestion, "x");
    EXPECT_EQ(window.btnOk.Caption, "موافق");
    EXPECT_EQ(window.btnCancel.Caption, "إهمال");
    EXPECT_EQ(window.btnYes.Caption, "نعم");
    EXPECT_EQ(window.btnNo.Caption, "لا");
    EXPECT_TRUE(window.BoldMessage);
}

}  // namespace
