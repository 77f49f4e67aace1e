/*
 * Keeps each label's Arabic and English caption and font apart from the pair it shows, and copies
 * one pair into the shown one by direction. The data-aware label picks its bound field name the
 * same way and reads its text from the dataset. The edit checks typed characters and, on leaving,
 * the whole text against its entry kind, and converts text using its own format settings.
 */
#include "library/Tx11Controls.h"

#include <cmath>

#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "library/MsgBoxes.h"
#include "library/T11.h"
#include "library/T11Text.h"

// ---------------------------------------------------------------------------------------------
// Tx11CustomLabel

void Tx11CustomLabel::SetCaption_a(const std::string& S)
{
    FCaption_a = S;
    if (FRightToLeft) FCaption = S;
}

void Tx11CustomLabel::SetCaption_e(const std::string& S)
{
    FCaption_e = S;
    if (!FRightToLeft) FCaption = S;
}

void Tx11CustomLabel::SetFont_a(const TxFont& F)
{
    FFont_a = F;
    if (FRightToLeft) FFont = F;
}

void Tx11CustomLabel::SetFont_e(const TxFont& F)
{
    FFont_e = F;
    if (!FRightToLeft) FFont = F;
}

void Tx11CustomLabel::Loaded(bool RightToLeft)
{
    FRightToLeft = RightToLeft;
    // Unlike SetBiDiMode, the font of the direction is taken even when that direction's caption is
    // blank.
    FFont = RightToLeft ? FFont_a : FFont_e;
    if (!IsBlank(RightToLeft ? FCaption_a : FCaption_e)) FCaption = RightToLeft ? FCaption_a : FCaption_e;
}

void Tx11CustomLabel::SetBiDiMode(bool RightToLeft)
{
    FRightToLeft = RightToLeft;
    const std::string& caption = RightToLeft ? FCaption_a : FCaption_e;
    // A blank caption for the new direction leaves the shown caption and font as they were, but
    // the direction has already changed.
    if (IsBlank(caption)) return;
    FCaption = caption;
    FFont = RightToLeft ? FFont_a : FFont_e;
}

// ---------------------------------------------------------------------------------------------
// Tx11dbText

void Tx11dbText::SetDataField_a(const std::string& S)
{
    FDataField_a = S;
    if (RightToLeft()) FDataField = S;
}

void Tx11dbText::SetDataField_e(const std::string& S)
{
    FDataField_e = S;
    if (!RightToLeft()) FDataField = S;
}

void Tx11dbText::SetBiDiMode(bool RightToLeft)
{
    Tx11CustomLabel::SetBiDiMode(RightToLeft);
    // Runs after the base class. Under right to left with no Arabic field the English field is
    // used, and with neither named the bound field stays.
    if (RightToLeft && !IsBlank(FDataField_a)) FDataField = FDataField_a;
    else if (!IsBlank(FDataField_e)) FDataField = FDataField_e;
}

std::string Tx11dbText::GetLabelText() const
{
    if (!FDataSource || !FDataSource->active() || FDataField.empty()) return "";
    data::Field* f = FDataSource->findField(FDataField);
    return f ? f->displayText() : "";
}

// ---------------------------------------------------------------------------------------------
// Tx11Edit

int Tx11Edit::Width() const
{
    static const int widths[] = {101, 205, 309, 413, 517, 621};
    // Sizes 1 to 6 step by 104 pixels from 101, so size 3 gives 309; any other size gives 101.
    return _FixedSize >= 1 && _FixedSize <= 6 ? widths[_FixedSize - 1] : 101;
}

bool Tx11Edit::AcceptsChar(char32_t C) const
{
    if (_DataEntry == DeAnything) return true;
    if (C >= '0' && C <= '9') return true;
    // A minus is taken only as the first character, while Text is still empty.
    if (C == '-') return Text.empty();
    if (_DataEntry == DeFloat && C == static_cast<unsigned char>(FormatSettings.decimalSeparator))
        return Text.find(FormatSettings.decimalSeparator) == std::string::npos;
    return false;
}

bool Tx11Edit::Exit()
{
    if (_DataEntry == DeAnything || IsBlank(Text)) return true;
    bool ok = true;
    if (_DataEntry == DeInteger) {
        size_t used = 0;
        try {
            std::stoll(Text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoll skips leading whitespace and stops at the first non-digit; " 12 " passes, "12a"
        // fails, and an out-of-range number throws and counts as no digits.
        ok = used > 0 && Text.find_first_not_of(" ", used) == std::string::npos;
    } else {
        ok = data::tryStrToFloat(Text, FormatSettings).has_value();
    }
    if (!ok) ShowError(LibRightToLeft() ? "الرقم غير صحيح." : "Incorrect number.");
    return ok;
}

int64_t Tx11Edit::AsInteger() const
{
    try {
        size_t used = 0;
        int64_t v = std::stoll(Text, &used);
        // Trailing text other than spaces, a failed parse or an out-of-range value all give 0.
        return Text.find_first_not_of(" ", used) == std::string::npos ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void Tx11Edit::SetAsInteger(int64_t V) { Text = std::to_string(V); }

double Tx11Edit::AsFloat() const { return data::tryStrToFloat(Text, FormatSettings).value_or(0.0); }

void Tx11Edit::SetAsFloat(double V)
{
    Text = t11text::FloatToText(V);
    // The text comes with '.', which is swapped for the edit's own separator so AsFloat reads it
    // back.
    if (FormatSettings.decimalSeparator != '.')
        for (char& c : Text)
            if (c == '.') c = FormatSettings.decimalSeparator;
}

data::DateTime Tx11Edit::AsDate() const { return data::tryStrToDate(Text, FormatSettings).value_or(0.0); }

void Tx11Edit::SetAsDate(data::DateTime V)
{
    // The date 0 is shown as an empty edit, matching AsDate, which gives 0 for text it cannot
    // parse.
    if (V == 0) Text.clear();
    else {
        Text = data::dateToStr(V, FormatSettings);
        if (Text.empty()) Text = "#Error#";
    }
}

data::DateTime Tx11Edit::AsDateTime() const { return data::tryStrToDateTime(Text, FormatSettings).value_or(0.0); }

void Tx11Edit::SetAsDateTime(data::DateTime V)
{
    if (V == 0) Text.clear();
    else {
        Text = data::dateTimeToStr(V, FormatSettings);
        if (Text.empty()) Text = "#Error#";
    }
}
