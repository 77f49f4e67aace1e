/*
 * Checks the T11 text helpers against fixed inputs: choosing text by direction, turning plain and
 * database values into text, blank and truth tests, tolerant number parsing and padding, search
 * and replace, tokens, colour lightening, amounts in words, and the letter-hex and UTF-16
 * encodings. Most tests are tables of input and expected output, so a change to any edge-case rule
 * shows up as one failing row. The direction test flips the shared right-to-left flag and sets it
 * back before it ends, so the other tests see the default left-to-right state.
 */
#include <gtest/gtest.h>

#include "library/T11.h"
#include "platform/data/Error.h"
#include "platform/data/Field.h"

TEST(T11Text, BiDiTextFollowsTheApplicationDirection)
{
    EXPECT_FALSE(AppRightToLeft());
    // With the default left-to-right setting, the second argument is returned.
    EXPECT_EQ(BiDiText("نعم", "Yes"), "Yes");
    SetAppRightToLeft(true);
    EXPECT_EQ(BiDiText("نعم", "Yes"), "نعم");
    // Resets the process-wide flag so that later tests do not run with right-to-left text chosen.
    SetAppRightToLeft(false);
}

TEST(T11Text, VarToTextAndIIf)
{
    EXPECT_EQ(VarToText(true), "TRUE");
    EXPECT_EQ(VarToText(false), "FALSE");
    EXPECT_EQ(VarToText(5), "5");
    // A value beyond 32 bits keeps every digit, so the 64-bit overload does not narrow.
    EXPECT_EQ(VarToText(int64_t(-9000000000)), "-9000000000");
    EXPECT_EQ(VarToText(std::string()), "");
    EXPECT_EQ(VarToText("مرحبا é ü"), "مرحبا é ü");  // nothing becomes "?"
    EXPECT_EQ(VarToText(1.5), "1.5");
    EXPECT_EQ(VarToText(0.1), "0.1");
    // Large and tiny doubles switch to exponent form with a capital E, no plus sign and no zero
    // padding of the exponent, while 0.0001 still prints plainly.
    EXPECT_EQ(VarToText(1e20), "1E20");
    EXPECT_EQ(VarToText(1.5e-7), "1.5E-7");
    EXPECT_EQ(VarToText(0.0001), "0.0001");
    // Currency prints without trailing zeros: 12.50 becomes 12.5.
    EXPECT_EQ(VarToText(*data::Currency::parse("12.50")), "12.5");
    EXPECT_EQ(IIf(true, 1, 2), 1);
    EXPECT_EQ(IIf(false, "a", "b"), "b");
    // With data::Value arguments of different kinds, IIf still returns the false branch unchanged.
    EXPECT_EQ(IIf(false, data::Value(1), data::Value("x")), data::Value("x"));
}

TEST(T11Text, VarToTextOfDatabaseValues)
{
    using data::Value;
    EXPECT_EQ(VarToText(Value(true)), "TRUE");
    EXPECT_EQ(VarToText(Value(5)), "5");
    EXPECT_EQ(VarToText(Value(2.5)), "2.5");
    EXPECT_EQ(VarToText(Value(*data::Currency::parse("-3.10"))), "-3.1");
    EXPECT_EQ(VarToText(Value("نص")), "نص");
    // A default-constructed Value gives the empty text, whereas the null Value below throws, so
    // code that may see nulls must test for them first.
    EXPECT_EQ(VarToText(Value()), "");
    // The fraction 0.75 of a day is 18 hours, printed as 18:00:00 after the date in day/month/year
    // order.
    EXPECT_EQ(VarToText(Value::fromDateTime(data::encodeDate(2024, 3, 15) + 0.75)), "15/03/2024 18:00:00");
    EXPECT_THROW(VarToText(Value::null()), data::ConversionError);
    // The ini conversion follows the platform's variant text: Booleans as "True"/"False".
    EXPECT_EQ(TIniText(Value(true)).Text(), "True");
    // Unlike VarToText, the ini conversion turns null into the empty text instead of throwing.
    EXPECT_EQ(TIniText(Value::null()).Text(), "");
    EXPECT_EQ(TIniText(Value(8091)).Text(), "8091");
}

TEST(T11Text, BlankAndTrue)
{
    // Tab, carriage return and line feed count as blank, as spaces do.
    EXPECT_TRUE(IsBlank(" \t \r\n"));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_FALSE(IsBlank(" x "));
    // One Arabic letter is enough to make the text non-blank.
    EXPECT_FALSE(IsBlank("ا"));
    EXPECT_TRUE(TextIsTrue("TRUE"));
    EXPECT_TRUE(TextIsTrue("true"));
    EXPECT_TRUE(TextIsTrue("tRuE"));
    // The match ignores case but not surrounding spaces, and only the word true counts, so "1" is
    // false.
    EXPECT_FALSE(TextIsTrue(" true"));
    EXPECT_FALSE(TextIsTrue("1"));
}

TEST(T11Text, FieldText)
{
    data::Field field("Name", data::FieldType::String, 50);
    // Outside a dataset the field has no value to read: the empty text, no error.
    EXPECT_EQ(FieldText(field), "");
    // IsFieldBlank applies the same blank rule to the field's text.
    EXPECT_TRUE(IsFieldBlank(field));
    std::string shown = " \t";
    // The handler captures shown by reference, so changing shown later changes what the field
    // reports without installing the handler again.
    field.onGetText = [&](data::Field&, std::string& text, bool) { text = shown; };
    EXPECT_EQ(FieldText(field), " \t");
    // Text made only of whitespace still counts as blank when a handler supplies it.
    EXPECT_TRUE(IsFieldBlank(field));
    shown = " أحمد ";
    EXPECT_EQ(FieldText(field), " أحمد ");
    EXPECT_FALSE(IsFieldBlank(field));
    field.onGetText = [](data::Field&, std::string&, bool) { throw std::runtime_error("bad"); };
    // An exception from the text handler is swallowed and read as the empty text.
    EXPECT_EQ(FieldText(field), "");
}

TEST(T11Text, StrToIntZ)
{
    struct Case { const char* text; int value; };
    // Every failure gives 0 rather than an error, so 0 cannot tell bad text from a real zero.
    // Leading spaces are allowed, but trailing spaces and any other trailing character are not. $
    // and 0x mark hex, with the sign before the $; "$FFFFFFFF" fills 32 bits and reads as -1,
    // while "$100000000" needs 33 bits and gives 0.
    const Case cases[] = {
        {"123", 123},       {"-45", -45},         {"+7", 7},         {"  12", 12},
        {"12 ", 0},         {"12a", 0},           {"", 0},           {"-", 0},
        {"$FF", 255},       {"0x1a", 26},         {"-$10", -16},     {"$FFFFFFFF", -1},
        {"$100000000", 0},  {"2147483647", 2147483647}, {"2147483648", 0},
        {"-2147483648", -2147483647 - 1}, {"-2147483649", 0}, {"0x", 0}, {"1.5", 0},
        {"٣", 0},
    };
    // Decimal text must fit a 32-bit int: 2147483647 passes and 2147483648 gives 0. The minimum is
    // written as -2147483647 - 1 because the literal 2147483648 does not fit an int. Arabic-Indic
    // digits are not accepted, and the input is streamed so that a failing row shows its text.
    for (const auto& c : cases) EXPECT_EQ(StrToIntZ(c.text), c.value) << c.text;
}

TEST(T11Text, StrToFloatZUsesTheDecimalSeparator)
{
    data::FormatSettings comma;
    comma.decimalSeparator = ',';
    const auto& dot = data::FormatSettings::defaults();
    EXPECT_EQ(StrToFloatZ("", dot), 0);
    EXPECT_EQ(StrToFloatZ("2.5", dot), 2.5);
    EXPECT_EQ(StrToFloatZ("2,5", comma), 2.5);
    // Under comma settings a dot is no separator, and the failure gives 0 as any bad text does.
    EXPECT_EQ(StrToFloatZ("2.5", comma), 0);
    EXPECT_EQ(StrToFloatZ("abc", dot), 0);
}

TEST(T11Text, IntToStrZ)
{
    struct Case { int width; int64_t value; const char* text; };
    // Zeros go before the whole text, sign included, so -5 at width 3 becomes "0-5". Text longer
    // than the width is kept, a width of zero or less adds nothing, and width 20 yields only 15
    // characters.
    const Case cases[] = {{3, 7, "007"}, {2, 456, "456"}, {0, 5, "5"}, {3, -5, "0-5"},
                          {-2, 5, "5"},  {20, 1, "000000000000001"}, {1, 0, "0"}};
    for (const auto& c : cases) EXPECT_EQ(IntToStrZ(c.width, c.value), c.text);
}

TEST(T11Text, ReplaceText)
{
    // Without flags only the first match is replaced, and the match is case-sensitive.
    EXPECT_EQ(ReplaceText("a-b-c", "-", "+"), "a+b-c");
    EXPECT_EQ(ReplaceText("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
    EXPECT_EQ(ReplaceText("Select x FROM t from", "from", "IN", rfReplaceAll), "Select x FROM t IN");
    EXPECT_EQ(ReplaceText("Select x FROM t from", "from", "IN", rfReplaceAll | rfIgnoreCase),
              "Select x IN t IN");
    // Ignoring case also folds accented letters, so É matches é; without rfReplaceAll only that
    // first word is replaced.
    EXPECT_EQ(ReplaceText("ÉCOLE école", "école", "x", rfIgnoreCase), "x école");
    EXPECT_EQ(ReplaceText("مرحبا بكم", "بكم", "you"), "مرحبا you");
    // An empty search text leaves the input as it is rather than matching everywhere.
    EXPECT_EQ(ReplaceText("abc", "", "x", rfReplaceAll), "abc");
    // Replaced text is not searched again: each of the three a's becomes aa, giving six, with no
    // endless loop.
    EXPECT_EQ(ReplaceText("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
}

TEST(T11Text, Tokens)
{
    const TSysCharSet comma{','};
    // Only non-empty runs between delimiters count: ",a,,bc," holds a and bc, so 2.
    EXPECT_EQ(WordCount(",a,,bc,", comma), 2);
    EXPECT_EQ(WordCount("", comma), 0);
    EXPECT_EQ(WordCount("abc", comma), 1);
    EXPECT_EQ(WordCount("أحمد,علي", comma), 2);

    std::string s = "a;;b", token;
    const TSysCharSet semi{';'};
    std::vector<std::string> tokens;
    // Each call removes one token, and two adjacent semicolons yield an empty token between a and
    // b. The loop ends once the text is used up.
    while (!s.empty()) {
        ExtractToken(s, semi, token);
        tokens.push_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "", "b"}));
    ExtractToken(s, semi, token);
    // Extracting from an empty text gives the empty token.
    EXPECT_EQ(token, "");

    std::string date = "12-7-2024";
    EXPECT_EQ(ExtractIntToken(date, TSysCharSet{'-'}), 12);
    // The delimiter after the number stays at the front of the text, just as the § stays for
    // ExtractToken below.
    EXPECT_EQ(date, "-7-2024");
    std::string flags = "true,no";
    EXPECT_TRUE(ExtractBoolToken(flags, comma));
    // Each call consumes one token: true reads as true, then no reads as false.
    EXPECT_FALSE(ExtractBoolToken(flags, comma));

    // A character above 255 is never a delimiter, even when its UTF-8 bytes look like members.
    std::string arabic = "علي\xA7x";
    TSysCharSet high("\xA7");
    // The set holds the character U+00A7, but a stray 0xA7 byte in the text does not match it, so
    // the whole text comes back as one token.
    ExtractToken(arabic, high, token);
    EXPECT_EQ(token, "علي\xA7x");
    std::string latin = "a§b";  // U+00A7 is a member of the set
    ExtractToken(latin, high, token);
    EXPECT_EQ(token, "a");
    EXPECT_EQ(latin, "§b");
}

TEST(T11Text, AppendWord)
{
    std::string t;
    AppendWord("One", t);
    EXPECT_EQ(t, "One");
    AppendWord("", t);
    // An empty word still adds the separating space once the target holds text.
    EXPECT_EQ(t, "One ");
    AppendWord("Two", t);
    // The separator for Two is added after the trailing space already there, so two spaces appear.
    EXPECT_EQ(t, "One  Two");
    std::string blank = "  ";
    AppendWord("x", blank);
    // A target holding only blanks gets no separator, as if it were empty.
    EXPECT_EQ(blank, "  x");
}

TEST(T11Text, LightenColor)
{
    // Red sits in the low byte. The amount is added to each channel and clamped to 0..255, so red
    // stays 255 while green and blue become 0x28.
    EXPECT_EQ(LightenColor(0x0000FF, 40), 0x2828FFu);   // pure red: (255, 40, 40)
    // A negative amount darkens: red 0x30 - 0x20 = 0x10, green 0x20 - 0x20 = 0, and blue 0x10 -
    // 0x20 clamps to 0.
    EXPECT_EQ(LightenColor(0x102030, -0x20), 0x000010u);
    EXPECT_EQ(LightenColor(0xFFFFFF, 10), 0xFFFFFFu);
    // With no form of that name open, ActivateFormByName reports false.
    EXPECT_FALSE(ActivateFormByName("MainForm"));
}

TEST(T11Text, AmountToWords)
{
    using data::Currency;
    struct Case { const char* amount; const char* words; };
    // The amount is rounded to two decimals and only the whole part is spoken: 40.75 gives the
    // words for 40, while 0.995 rounds to 1.00 and gives One. Zero, negatives and anything that
    // rounds to a trillion or more give the empty text. Spacing is pinned exactly, including
    // trailing and doubled spaces.
    const Case cases[] = {
        {"1234567891",
         "One Billion And Two Hundreds And Thirty Four Millions And Five Hundreds And Sixty Seven "
         "Thousands And Eight Hundreds And Ninety One "},
        {"200", "Two Hundreds  "},
        {"20000", "Twenty  Thousands "},
        {"1000", "One Thousand "},
        {"0", ""},
        {"15", "Fifteen "},
        {"101", "One Hundred And One "},
        {"1000001", "One Million  One "},
        {"40.75", "Fourty  "},
        {"0.995", "One "},
        {"999999999999.99", "Nine Hundreds And Ninety Nine Billions And Nine Hundreds And Ninety Nine "
                            "Millions And Nine Hundreds And Ninety Nine Thousands And Nine Hundreds "
                            "And Ninety Nine "},
        {"999999999999.995", ""},  // a trillion once rounded: out of range
        {"-5", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AmountToWords(*Currency::parse(c.amount)), c.words) << c.amount;
}

TEST(T11Text, LetterHex)
{
    EXPECT_EQ(EncodeLetterHex(""), "");
    EXPECT_EQ(DecodeLetterHex(""), "");
    // Each character becomes two letters: 'A' plus its low four bits, then 'A' plus the bits
    // above. 'A' is 0x41, so 'A'+1 = 'B', then 'A'+4 = 'E'.
    EXPECT_EQ(EncodeLetterHex("A"), "BE");
    EXPECT_EQ(DecodeLetterHex("BE"), "A");
    // Likewise s = 0x73 gives DH, a = 0x61 gives BG and 1 = 0x31 gives BD.
    EXPECT_EQ(EncodeLetterHex("sa1"), "DHBGBD");
    EXPECT_EQ(DecodeLetterHex("DHBGBDA"), "sa1");  // a last unpaired letter is dropped
    EXPECT_EQ(DecodeLetterHex("BE!!"), "A");         // a pair below 'A' gives no character
    // Characters 128..255 stay within "A".."P" as before.
    EXPECT_EQ(EncodeLetterHex("é"), "JO");
    // Arabic: U+0627 is 7 and 98, the second letter 'A' + 98 = U+00A3.
    EXPECT_EQ(EncodeLetterHex("ا"), "H£");
    // The round trip covers control bytes, mixed scripts, a character above 255 and one outside
    // the 16-bit range.
    for (const char* text : {"كلمة السر 123", "Ahmed أحمد", "\x01\x7F", "😀 emoji", "ÿ"})
        EXPECT_EQ(DecodeLetterHex(EncodeLetterHex(text)), text) << text;
}

TEST(T11Text, Utf16)
{
    // A character above U+FFFF becomes a surrogate pair, here 0xD83D followed by 0xDE00.
    EXPECT_EQ(Utf8ToUtf16("aé😀"), (std::u16string{u'a', u'é', 0xD83D, 0xDE00}));
    EXPECT_EQ(Utf16ToUtf8(u"aé\xD83D\xDE00"), "aé😀");
    // Malformed input is not rejected. An invalid byte, or a lone high surrogate in the other
    // direction, becomes U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"), (std::u16string{u'a', 0xFFFD}));
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}
