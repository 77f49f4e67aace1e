#pragma once
// The data and behaviour of the component library's bilingual label (Tx11CustomLabel), its
// data-aware form (Tx11dbText) and its number-checking edit (Tx11Edit). The browser draws them:
// the forms layer wraps these classes into controls and asks them what to show and what to accept.
#include <string>

#include "platform/data/DateTime.h"
#include "platform/data/Dataset.h"
#include "platform/data/FormatSettings.h"

enum TxTextStyle { TxNormal, Tx3D, TxShadow };

struct TxFont {
    std::string Name = "Tahoma";
    int Size = 8;
    uint32_t Color = 0x800000;  // dark blue
    bool Bold = false;
};

class Tx11CustomLabel {
public:
    explicit Tx11CustomLabel(std::string Name = "") : FName(std::move(Name)) {}
    virtual ~Tx11CustomLabel() = default;
    const std::string& Name() const { return FName; }

    // Visual properties the browser draws with.
    int Width = 101, Height = 21;
    uint32_t Color = 13168890;
    bool Transparent = false;
    TxTextStyle _TextStyle = TxNormal;
    uint32_t _TextShade = 8421504;
    int _TextShadowPos = 1;
    bool _Rectangle = false;
    uint32_t _RectColor = 0;
    bool _Movable = false;

    const std::string& Caption_a() const { return FCaption_a; }
    const std::string& Caption_e() const { return FCaption_e; }
    const TxFont& Font_a() const { return FFont_a; }
    const TxFont& Font_e() const { return FFont_e; }
    // Setting the caption or font of the language shown shows it at once.
    void SetCaption_a(const std::string& S);
    void SetCaption_e(const std::string& S);
    void SetFont_a(const TxFont& F);
    void SetFont_e(const TxFont& F);

    // After the form is loaded: the font of the direction.
    void Loaded(bool RightToLeft);
    // A change of direction shows the other language's caption and font when its caption is not
    // blank (the shown ones stay otherwise).
    virtual void SetBiDiMode(bool RightToLeft);
    bool RightToLeft() const { return FRightToLeft; }

    const std::string& Caption() const { return FCaption; }
    const TxFont& Font() const { return FFont; }
    // The text to draw.
    virtual std::string GetLabelText() const { return FCaption; }

private:
    std::string FName;
    std::string FCaption_a, FCaption_e, FCaption;
    TxFont FFont_a, FFont_e, FFont;
    bool FRightToLeft = false;
};

// A label that shows a field's display text: the Arabic field under right to left (the English one
// when the Arabic one is not named), the English field otherwise.
class Tx11dbText : public Tx11CustomLabel {
public:
    using Tx11CustomLabel::Tx11CustomLabel;

    data::Dataset* DataSource() const { return FDataSource; }
    void SetDataSource(data::Dataset* D) { FDataSource = D; }
    const std::string& DataField_a() const { return FDataField_a; }
    const std::string& DataField_e() const { return FDataField_e; }
    void SetDataField_a(const std::string& S);
    void SetDataField_e(const std::string& S);
    // The field the label is bound to now; empty when unbound.
    const std::string& DataField() const { return FDataField; }

    void SetBiDiMode(bool RightToLeft) override;
    // The bound field's display text; empty when unbound, closed or the field is not there.
    std::string GetLabelText() const override;

private:
    data::Dataset* FDataSource = nullptr;
    std::string FDataField_a, FDataField_e, FDataField;
};

enum TxDataEntry { DeAnything, DeInteger, DeFloat };

// An edit that takes anything, or only an integer, or only a number.
class Tx11Edit {
public:
    explicit Tx11Edit(std::string Name = "") : FName(std::move(Name)) {}
    const std::string& Name() const { return FName; }

    std::string Text;
    bool Readonly = false;
    bool Enabled = true;
    TxDataEntry _DataEntry = DeAnything;
    uint32_t _ColorEnabled = 16777215;
    uint32_t _ColorDisabled = 15790320;
    // 1..6: 101, 205, 309, 413, 517 or 621 pixels wide; other values keep the width.
    int _FixedSize = 1;
    data::FormatSettings FormatSettings = data::FormatSettings::defaults();

    int Width() const;
    uint32_t Color() const { return Enabled ? _ColorEnabled : _ColorDisabled; }

    // Whether a typed character goes into Text: with DeInteger only digits and a leading '-' typed
    // into an empty edit; with DeFloat also one decimal separator.
    bool AcceptsChar(char32_t C) const;
    // Leaving the edit: a text that is not blank and no number of the kind shows
    // "Incorrect number." and gives false (the focus stays).
    bool Exit();

    int64_t AsInteger() const;
    void SetAsInteger(int64_t V);
    double AsFloat() const;
    void SetAsFloat(double V);
    data::DateTime AsDate() const;
    void SetAsDate(data::DateTime V);
    data::DateTime AsDateTime() const;
    void SetAsDateTime(data::DateTime V);

private:
    std::string FName;
};
