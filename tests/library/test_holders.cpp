// Message holders and bilingual lists: loading from a form's table, language, failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/Tx60MsgHolder.h"
#include "library/Tx11Controls.h"
#include "library/TxBiStrings.h"
#include "platform/data/Abort.h"
#include "tests/support/RecordingMsgBoxes.h"

namespace {

const MsgHolderItemRec FormItems[] = {
    {3, "ثلاثة", "Three"},
    {1, "", "Select * From Agr\r\nWhere Agr_id=@1"},
    {2, "اثنان", "Two"},
    {1, "مكرر", "Duplicate keeps the first"},
};

std::vector<int> Ids(const Tx60MsgHolder& h)
{
    std::vector<int> ids;
    for (int i = 0; i < h.Count(); ++i) ids.push_back(h.GetItemRec(i).Item_id);
    return ids;
}

}  // namespace

TEST(Tx60MsgHolder, LoadsSortedAndAnswersInTheFormLanguage)
{
    Tx60MsgHolder msg("Msg", "TAgrEdit");
    msg.LoadItems(FormItems);
    // After loading, the later duplicate of 1 is gone and the rest are sorted, so number 2 sits at
    // index 1; GetIndex answers -1 for an absent number instead of raising.
    EXPECT_EQ(Ids(msg), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(msg.GetIndex(2), 1);
    EXPECT_EQ(msg.GetIndex(9), -1);
    EXPECT_EQ(msg.GetStrE(1), "Select * From Agr\r\nWhere Agr_id=@1");

    // Not prepared by the form set-up: English in either language.
    RecordingMsgBoxes arabicSession(true);
    msg.IsArabic = true;
    EXPECT_EQ(msg.GetItem(3), "Three");
    // Prepared for an Arabic session: the Arabic side, even when it is empty.
    msg.ISintraweb = true;
    EXPECT_EQ(msg.GetItem(3), "ثلاثة");
    EXPECT_EQ(msg.GetItem(1), "");
    // With ISintraweb still set, clearing IsArabic switches GetItem back to the English side.
    msg.IsArabic = false;
    EXPECT_EQ(msg.GetItem(2), "Two");
}

TEST(Tx60MsgHolder, MissingNumbersAndIndexesEndTheActionWithTheirMessage)
{
    RecordingMsgBoxes boxes;
    Tx60MsgHolder msg("Msg1", "TCheckin");
    msg.LoadItems(FormItems);
    // Each failed lookup first shows an error box and then throws SilentAbort, so the caller's
    // action ends without a second message.
    EXPECT_THROW(msg.GetItem(104), data::SilentAbort);
    EXPECT_THROW(msg.GetStrE(104), data::SilentAbort);
    EXPECT_THROW(msg.GetStrA(7), data::SilentAbort);
    EXPECT_THROW(msg.GetItemRec(3), data::SilentAbort);
    EXPECT_THROW(msg.Replace(-1, {}), data::SilentAbort);
    // Each text names the failing method, then gives the number or index after a CRLF; GetStrE and
    // GetStrA put the form name given to the constructor before the holder name, while the other
    // methods use the holder name alone.
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{
                                 "Msg1.GetItem\r\nItem ID (104) not found.",
                                 "TCheckin.Msg1.GetStrE\r\nItem ID (104) not found.",
                                 "TCheckin.Msg1.GetStrA\r\nItem ID (7) not found.",
                                 "Msg1.GetItemRec\r\nIndex (3) out of range.",
                                 "Msg1.Replace\r\nIndex (-1) out of range.",
                             }));
    EXPECT_EQ(boxes.boxes[0].title, " Error ");
}

TEST(Tx60MsgHolder, AddAsksBeforeReplacingAnExistingNumber)
{
    RecordingMsgBoxes boxes;
    Tx60MsgHolder msg;
    msg.LoadItems(FormItems);
    // The recorder answers No unless told otherwise, so item 2 keeps its texts; the question is
    // also asked with No as its default.
    msg.Add(2, "a", "e");  // answered No
    EXPECT_EQ(msg.GetStrE(2), "Two");
    EXPECT_EQ(boxes.boxes.back().text, "Item number 2 already exists. Do you want to replace ?");
    EXPECT_FALSE(boxes.boxes.back().defaultYes);
    boxes.autoAnswer = RecordingMsgBoxes::Yes;
    msg.Add(2, "a", "e");
    EXPECT_EQ(msg.GetStrE(2), "e");
    msg.Add(0, "z", "zero");  // appended, not re-sorted
    EXPECT_EQ(Ids(msg), (std::vector<int>{1, 2, 3, 0}));
    // Delete takes an item number and DeleteAt an index: removing number 2 leaves 1, 3, 0, then
    // index 0 removes number 1, leaving 3, 0.
    msg.Delete(2);
    msg.DeleteAt(0);
    EXPECT_EQ(Ids(msg), (std::vector<int>{3, 0}));
}

TEST(Tx60MsgHolder, FileRoundTripKeepsMultiLineTexts)
{
    RecordingMsgBoxes boxes;
    auto file = std::filesystem::temp_directory_path() / "holder_roundtrip.txt";
    // Each pass uses the same Encrypt setting for writer and reader; item 1's English text holds a
    // CRLF, so the file form must keep line breaks inside one text.
    for (bool encrypt : {false, true}) {
        Tx60MsgHolder msg("Msg");
        msg.Encrypt = encrypt;
        msg.LoadItems(FormItems);
        msg.SaveToFile(file.string());
        Tx60MsgHolder back("Back");
        back.Encrypt = encrypt;
        back.LoadFromFile(file.string());
        ASSERT_EQ(Ids(back), Ids(msg));
        for (int id : {1, 2, 3}) {
            EXPECT_EQ(back.GetStrA(id), msg.GetStrA(id));
            EXPECT_EQ(back.GetStrE(id), msg.GetStrE(id));
        }
    }
    std::filesystem::remove(file);
    Tx60MsgHolder msg("Msg");
    // With the file removed, LoadFromFile shows a not-found box and raises.
    EXPECT_THROW(msg.LoadFromFile(file.string()), data::SilentAbort);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Msg.LoadFromFile\r\nFile not found."});
}

TEST(TxBiStrings, KeepsItemsSortedAndHonoursTheAddModes)
{
    RecordingMsgBoxes boxes;
    TxBiStrings list;
    list.Add(5, "خمسة", "five");
    list.Add(2, "اثنان", "two");
    list.Add(9, "تسعة", "nine");
    auto ids = [&] {
        std::vector<int> out;
        for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetBilingualItem(i).ID);
        return out;
    };
    // Add inserts in ID order whatever the call order: 5, 2, 9 come back as 2, 5, 9.
    EXPECT_EQ(ids(), (std::vector<int>{2, 5, 9}));

    // For an existing ID the add mode decides: amKeep ignores the new texts, amReplace overwrites
    // them, amAsk asks and follows the answer, amError shows a box and throws.
    list.Add(5, "x", "kept", amKeep);
    EXPECT_EQ(list.GetItem(5), "five");
    list.Add(5, "x", "replaced", amReplace);
    EXPECT_EQ(list.GetItem(5), "replaced");
    list.Add(5, "x", "asked", amAsk);  // answered No
    EXPECT_EQ(list.GetItem(5), "replaced");
    boxes.autoAnswer = RecordingMsgBoxes::Yes;
    list.Add(5, "x", "asked", amAsk);
    EXPECT_EQ(list.GetItem(5), "asked");
    EXPECT_THROW(list.Add(5, "x", "y", amError), data::SilentAbort);
    // amNextID stores the item as 10, one past the highest ID 9, not as the free number 6 after 5.
    list.Add(5, "x", "next", amNextID);
    EXPECT_EQ(ids(), (std::vector<int>{2, 5, 9, 10}));
    EXPECT_EQ(list.GetCount(), 4);

    list.Delete(5);
    EXPECT_EQ(ids(), (std::vector<int>{2, 9, 10}));
    EXPECT_THROW(list.GetItem(100), data::SilentAbort);
    EXPECT_THROW(list.GetBilingualItem(3), data::SilentAbort);
    EXPECT_THROW(list.Delete(100), data::SilentAbort);
    // Only the last four boxes are compared, since the amAsk questions recorded boxes earlier.
    auto texts = boxes.texts();
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
              (std::vector<std::string>{"TxBiStrings.Add\r\nItem ID already exists.",
                                        "The item (100) does not exist.",
                                        "TxBiStrings.GetBilingualItem: item index out of range.",
                                        "Item (100) does not exist."}));
}

TEST(TxBiStrings, LoadingKeepsTheFirstAndTheLanguageFollowsTheSession)
{
    const TxBilingualItem items[] = {{7, "أول", "first"}, {7, "ثاني", "second"}, {1, "واحد", "one"}};
    Tx11BiDiStrings strings("BiDi");
    strings.BiStrings().LoadItems(items);
    // Both entries carry ID 7; LoadItems keeps the first, so two items remain and ID 7 answers
    // with the first one's texts.
    EXPECT_EQ(strings.BiStrings().GetCount(), 2);
    EXPECT_EQ(strings.GetBiMsg(7), "first");
    RecordingMsgBoxes arabic(true);
    // GetBiMsg follows the installed session, so with the Arabic recorder in scope the same ID
    // gives the Arabic side.
    EXPECT_EQ(strings.GetBiMsg(7), "أول");

    TxBiStrings copy(strings.BiStrings());
    EXPECT_EQ(copy.GetCount(), 2);
    Tx11BiDiStrings empty;
    EXPECT_THROW(empty.GetBiMsg(100), data::SilentAbort);
    // The box title comes out Arabic because the Arabic recorder is still installed.
    EXPECT_EQ(arabic.boxes.back().title, "خطأ");

    Tx11Strings sql("SQL", {"Insert Into Lists Values (1);", "Insert Into Lists Values (2);"});
    // Tx11Strings indexes from zero, so index 2 of this two-line list is out of range; its error
    // text stays English even in the Arabic session.
    EXPECT_EQ(sql.GetString(1), "Insert Into Lists Values (2);");
    EXPECT_THROW(sql.GetString(2), data::SilentAbort);
    EXPECT_EQ(arabic.boxes.back().text, "SQL.GetString: Index out of range.");
}

TEST(Tx11Controls, LabelShowsTheCaptionOfItsDirection)
{
    Tx11CustomLabel label("lbl");
    label.SetCaption_e("Member");
    label.SetCaption_a("العضو");
    label.Loaded(false);
    // After Loaded(false) the shown caption follows the direction: English for left-to-right,
    // Arabic once SetBiDiMode(true) is called.
    EXPECT_EQ(label.GetLabelText(), "Member");
    label.SetBiDiMode(true);
    EXPECT_EQ(label.GetLabelText(), "العضو");
    label.SetCaption_a("المشترك");  // the shown language changes at once
    EXPECT_EQ(label.Caption(), "المشترك");
    label.SetCaption_e("");
    label.SetBiDiMode(false);  // no English caption: the Arabic one stays
    EXPECT_EQ(label.Caption(), "المشترك");
}

TEST(Tx11Controls, EditTakesOnlyNumbersOfItsKind)
{
    RecordingMsgBoxes boxes;
    Tx11Edit edit;
    edit._DataEntry = DeInteger;
    // Under DeInteger a minus is accepted for empty text but not once it holds "1", and a point
    // never; DeFloat allows one point and refuses a second when the text is "1.5".
    EXPECT_TRUE(edit.AcceptsChar(U'-'));
    edit.Text = "1";
    EXPECT_FALSE(edit.AcceptsChar(U'-'));
    EXPECT_FALSE(edit.AcceptsChar(U'.'));
    edit._DataEntry = DeFloat;
    EXPECT_TRUE(edit.AcceptsChar(U'.'));
    edit.Text = "1.5";
    EXPECT_FALSE(edit.AcceptsChar(U'.'));
    // Exit checks Text against the entry kind: "1.5" passes as a float, but under DeInteger it
    // fails with an "Incorrect number." box and AsInteger reads 0.
    EXPECT_TRUE(edit.Exit());
    EXPECT_DOUBLE_EQ(edit.AsFloat(), 1.5);
    edit._DataEntry = DeInteger;
    EXPECT_FALSE(edit.Exit());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Incorrect number."});
    EXPECT_EQ(edit.AsInteger(), 0);
    // Date 0 clears the text, while a real date goes through the text and back to the same AsDate
    // value.
    edit.SetAsDate(0);
    EXPECT_EQ(edit.Text, "");
    edit.SetAsDate(data::encodeDate(2024, 3, 5));
    EXPECT_EQ(edit.AsDate(), data::encodeDate(2024, 3, 5));
    edit._FixedSize = 3;
    EXPECT_EQ(edit.Width(), 309);
}
