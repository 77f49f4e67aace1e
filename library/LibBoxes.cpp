/*
 * Message-box helpers and Base64 coding. The "Box" functions pick an Arabic or English title from
 * the message's own text, while ShowError and SelectYes pick it from LibRightToLeft. The Abort
 * variants show the error, then call data::abortAction. Base64Encode and Base64Decode use the
 * standard alphabet with '=' padding.
 */
#include "library/LibBoxes.h"

#include <stdexcept>

#include "library/MsgBoxes.h"
#include "platform/data/Abort.h"

namespace libboxes {

bool HasArabicText(const std::string& S)
{
    // Arabic letters U+0621..U+063A, U+0640..U+064A and the multiplication sign U+00D7.
    for (size_t i = 0; i + 1 < S.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(S[i]), b = static_cast<unsigned char>(S[i + 1]);
        unsigned cp = 0;
        // Example: "×" is C3 97, giving (0x03 << 6) | 0x17 = 0xD7; "ا" is D8 A7, giving 0x627.
        if ((a & 0xE0) == 0xC0 && (b & 0xC0) == 0x80) cp = ((a & 0x1Fu) << 6) | (b & 0x3Fu);
        if ((cp >= 0x621 && cp <= 0x63A) || (cp >= 0x640 && cp <= 0x64A) || cp == 0xD7) return true;
    }
    return false;
}

void ShowErrorBox(const std::string& Msg) { MsgBoxes().Error(HasArabicText(Msg) ? " خطأ " : " Error ", Msg); }

void ShowErrorBoxAbort(const std::string& Msg)
{
    ShowErrorBox(Msg);
    data::abortAction();
}

void SelectYesBox(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer)
{
    MsgBoxes().Question(HasArabicText(Msg) ? " تنبيه " : " Alert ", Msg, DefaultYes, std::move(Answer));
}

void SureBox(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer)
{
    bool arabic = HasArabicText(Msg);
    // The question gets a line break and "Are you sure ?" (or its Arabic form) added after the
    // message.
    MsgBoxes().Question(arabic ? " تنبيه " : " Alert ", Msg + "\r\n" + (arabic ? "هل أنت متأكد ؟" : "Are you sure ?"),
                        DefaultYes, std::move(Answer));
}

void ShowError(const std::string& Msg)
{
    std::string lower;
    for (char c : Msg) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Any letter case of "operation aborted" is dropped silently, so an abort's own message is not
    // shown as an error.
    if (lower == "operation aborted") return;
    MsgBoxes().Error(LibRightToLeft() ? "خطأ" : "Error", Msg);
}

void ShowErrorAbort(const std::string& Msg)
{
    ShowError(Msg);
    data::abortAction();
}

void SelectYes(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer)
{
    MsgBoxes().Question(LibRightToLeft() ? "تنبيه" : "Alert", Msg, DefaultYes, std::move(Answer));
}

namespace {
const char* Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64Encode(const std::string& S)
{
    std::string out;
    size_t i = 0;
    // Each full group of three bytes becomes four characters, six bits each from the top.
    for (; i + 2 < S.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(S[i]) << 16) | (static_cast<unsigned char>(S[i + 1]) << 8) |
                     static_cast<unsigned char>(S[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += Alphabet[(v >> k) & 63];
    }
    // Leftover bytes: "M" encodes as "TQ==" and "Ma" as "TWE=".
    if (size_t rest = S.size() - i) {
        unsigned v = static_cast<unsigned char>(S[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(S[i + 1]) << 8;
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += rest == 2 ? Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(const std::string& S)
{
    // Any length that is not a multiple of four throws before decoding.
    if (S.size() % 4 != 0) throw std::runtime_error("Base64: Incorrect string format");
    auto value = [](char c) -> unsigned {
        if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
        if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 26);
        if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0' + 52);
        // '+' gives 62; every other character falls to 63, which covers '/'.
        return c == '+' ? 62u : 63u;
    };
    std::string out;
    for (size_t i = 0; i < S.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = S[i + static_cast<size_t>(k)];
            if (c == '=') ++pad;
            v = (v << 6) | (c == '=' ? 0 : value(c));
        }
        out += static_cast<char>((v >> 16) & 255);
        // The pad count decides how many bytes the group gives: "TQ==" gives one byte, "TWE=" two.
        if (pad < 2) out += static_cast<char>((v >> 8) & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return out;
}

}  // namespace libboxes
