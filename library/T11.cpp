// T11: application direction, path globals, UTF-16, texts and numbers, tokens, letter-hex,
// amounts in words.
#include "library/T11.h"

#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "library/MsgBoxes.h"
#include "library/T11Text.h"
#include "platform/data/Abort.h"
#include "platform/data/Error.h"
#include "platform/data/Field.h"

namespace {
// Atomic, so any thread may set or read the direction without taking the paths mutex.
std::atomic<bool> GAppRightToLeft{false};
// Taken only by InitT11Paths and FinalizeT11 around their writes; readers of the path globals do
// not take it.
std::mutex GPathsMutex;
}  // namespace

void SetAppRightToLeft(bool RightToLeft) { GAppRightToLeft = RightToLeft; }
bool AppRightToLeft() { return GAppRightToLeft; }

std::string BiDiText(const std::string& Arabic, const std::string& English)
{
    return LibRightToLeft() ? Arabic : English;
}

// ---------------------------------------------------------------------------------------------
// Paths

std::string AppPath;
std::string ReportsPath;
std::string IniFile;
std::string ExeName;
std::string LogFile;
int LogIndent = 0;

std::string ProgramFileName()
{
    std::string buf(4096, '\0');
    // readlink adds no terminating zero, so the buffer is cut to the returned byte count; a
    // failure or empty result gives the empty text.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return {};
    buf.resize(size_t(n));
    return buf;
}

void InitT11Paths(const std::string& ProgramPath)
{
    // Example: "C:\App\pos.exe" becomes "C:/App/pos.exe", folder "C:/App/", name "pos.exe", stem
    // "pos"; a path without '/' gives an empty folder, and only the last dot starts the extension.
    const std::string path = FixPathDelimiters(ProgramPath);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);

    std::lock_guard lock(GPathsMutex);
    // Compared under the lock; for an unchanged path nothing is written and the random generator
    // is not seeded again.
    if (AppPath == folder && ExeName == stem && IniFile == folder + stem + ".ini") return;
    std::srand(unsigned(std::time(nullptr)));
    AppPath = folder;
    ReportsPath = folder + "Reports/";
    IniFile = folder + stem + ".ini";
    ExeName = stem;
    LogFile = folder + stem + ".LOG";
}

void FinalizeT11()
{
    std::lock_guard lock(GPathsMutex);
    AppPath.clear();
    ReportsPath.clear();
    IniFile.clear();
    ExeName.clear();
    LogFile.clear();
}

std::string FixPathDelimiters(std::string_view Path)
{
    std::string out(Path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view Path)
{
    std::string out = FixPathDelimiters(Path);
    if (!out.empty() && out.back() != '/') out += '/';
    return out;
}

// ---------------------------------------------------------------------------------------------
// UTF-8 and UTF-16

namespace t11text {

// Decodes one UTF-8 character at Pos (which must be below S.size()) into C and returns its byte
// length; a bad lead byte, a truncated sequence or a bad continuation byte gives U+FFFD with
// length 1, so callers always advance and resume at the next byte.
size_t NextCodePoint(std::string_view S, size_t Pos, char32_t& C)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(S[i]); };
    const unsigned char c0 = b(Pos);
    C = 0xFFFD;
    if (c0 < 0x80) {
        C = c0;
        return 1;
    }
    // Lead bytes 0x80..0xC1 (continuation bytes and overlong two-byte leads) get length 0 and
    // become U+FFFD.
    int len = c0 >= 0xF0 && c0 <= 0xF4 ? 4 : c0 >= 0xE0 ? 3 : c0 >= 0xC2 && c0 < 0xE0 ? 2 : 0;
    if (len == 0 || Pos + len > S.size()) return 1;
    // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t cp = c0 & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        if ((b(Pos + i) & 0xC0) != 0x80) return 1;
        cp = (cp << 6) | (b(Pos + i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are no characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 1;
    C = cp;
    return size_t(len);
}

void AppendUtf8(std::string& Out, char32_t C)
{
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

// u_foldCase maps each code point to exactly one code point, so the result has one element per
// decoded character; ReplaceText relies on that alignment.
std::u32string FoldCase(std::string_view S)
{
    std::u32string out;
    out.reserve(S.size());
    for (size_t i = 0; i < S.size();) {
        char32_t c;
        i += NextCodePoint(S, i, c);
        out += char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
    }
    return out;
}

bool SameTextNoCase(std::string_view A, std::string_view B)
{
    // Byte-identical texts skip the folding.
    if (A.size() == B.size() && A == B) return true;
    return FoldCase(A) == FoldCase(B);
}

}  // namespace t11text

using namespace t11text;

std::u16string Utf8ToUtf16(std::string_view Text)
{
    std::u16string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        char32_t c;
        i += NextCodePoint(Text, i, c);
        // Example: U+1F600 minus 0x10000 is 0xF600, giving the units 0xD800 + 0x3D = 0xD83D and
        // 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        char32_t c = Text[i];
        // Only a high surrogate directly followed by a low one forms a pair; any other surrogate
        // unit becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
            Text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Texts and numbers

TSysCharSet::TSysCharSet(std::initializer_list<char> Chars)
{
    // The cast makes bytes 0x80..0xFF set bits 128..255 instead of indexing with a negative char.
    for (char c : Chars) FBits.set(static_cast<unsigned char>(c));
}

TSysCharSet::TSysCharSet(std::string_view Chars)
{
    for (char c : Chars) FBits.set(static_cast<unsigned char>(c));
}

namespace t11text {

// The general number form of the platform: up to 15 significant digits, scientific from 1E15 and
// below 1E-4, the exponent without '+' and leading zeros ("1E20", "1.5E-7").
std::string FloatToText(double Value)
{
    char buf[64];
    // "%.15G" chooses between fixed and exponent form by the C rules; the rest rewrites only the
    // exponent: "1E+20" becomes "1E20", "1.5E-07" becomes "1.5E-7".
    std::snprintf(buf, sizeof buf, "%.15G", Value);
    std::string s = buf;
    const size_t e = s.find('E');
    if (e == std::string::npos) return s;
    std::string exponent = s.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-') sign = "-";
        exponent.erase(0, 1);
    }
    // Strips leading zeros but keeps the last digit, so an exponent "00" stays "0".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return s.substr(0, e + 1) + sign + exponent;
}

}  // namespace t11text

std::string VarToText(bool Value) { return Value ? "TRUE" : "FALSE"; }
std::string VarToText(int Value) { return std::to_string(Value); }
std::string VarToText(int64_t Value) { return std::to_string(Value); }
std::string VarToText(double Value) { return FloatToText(Value); }
std::string VarToText(data::Currency Value) { return Value.toString(); }
std::string VarToText(const std::string& Value) { return Value; }
std::string VarToText(const char* Value) { return Value ? Value : ""; }

namespace {

// A value as text the way the platform turned a variant into a string.
std::string ValueText(const data::Value& V)
{
    switch (V.type()) {
    case data::ValueType::Float: return FloatToText(V.floating());
    case data::ValueType::DateTime: return data::dateTimeToStr(V.dateTime(), data::FormatSettings::defaults());
    default: return V.asString();  // "True"/"False", decimal numbers, texts; "" for empty and null
    }
}

}  // namespace

std::string VarToText(const data::Value& Value)
{
    if (Value.isNull()) throw data::ConversionError("Could not convert variant of type (Null) into type (String)");
    // Booleans go through VarToText(bool) for "TRUE"/"FALSE", whereas ValueText, which TIniText
    // uses, gives "True"/"False".
    if (Value.type() == data::ValueType::Boolean) return VarToText(Value.boolean());
    return ValueText(Value);
}

TIniText::TIniText(double D) : FText(FloatToText(D)) {}
// Calls ValueText directly, so a null value gives the empty text instead of the ConversionError of
// VarToText.
TIniText::TIniText(const data::Value& V) : FText(ValueText(V)) {}

bool IsBlank(std::string_view S)
{
    for (char c : S)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

std::string FieldText(const data::Field& Field)
{
    try {
        return Field.text();
    } catch (const data::SilentAbort&) {
        throw;  // an action ended on purpose is no read failure
    } catch (const std::exception&) {
        return {};
    }
}

bool IsFieldBlank(const data::Field& Field) { return IsBlank(FieldText(Field)); }

bool TextIsTrue(std::string_view S)
{
    static constexpr std::string_view kTrue = "TRUE";
    if (S.size() != kTrue.size()) return false;
    for (size_t i = 0; i < S.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(S[i])) != kTrue[i]) return false;
    return true;
}

bool t11text::TryStrToInt(std::string_view S, int& Value)
{
    size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    bool negative = false;
    // The sign comes before any hexadecimal prefix: "-$10" gives -16.
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
    const bool hex = i < S.size() && (S[i] == '$' || (S[i] == '0' && i + 1 < S.size() &&
                                                       (S[i + 1] == 'x' || S[i + 1] == 'X')));
    if (hex) i += S[i] == '$' ? 1 : 2;
    const int64_t base = hex ? 16 : 10;
    // Hexadecimal covers all 32 bits ($FFFFFFFF is -1); decimal the signed range.
    const int64_t limit = hex ? 0xFFFFFFFFLL : negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    // A sign or prefix with no digit after it fails.
    if (i == S.size()) return false;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        const int v = c >= '0' && c <= '9'            ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
        if (v < 0) return false;
        value = value * base + v;
        // Checked after each digit, so the int64_t accumulator never exceeds 16 * 0xFFFFFFFF + 15.
        if (value > limit) return false;
    }
    const uint32_t bits = uint32_t(value);
    Value = int32_t(negative ? 0u - bits : bits);
    return true;
}

int StrToIntZ(std::string_view S)
{
    int value = 0;
    return TryStrToInt(S, value) ? value : 0;
}

double StrToFloatZ(std::string_view S, const data::FormatSettings& Settings)
{
    return data::tryStrToFloat(S, Settings).value_or(0.0);
}

std::string IntToStrZ(int Width, int64_t Value)
{
    std::string s = std::to_string(Value);
    // Width capped at 15: width 5 and 42 give "00042", width 2 and 123 stay "123".
    const size_t width = size_t(std::min(Width, 15));
    if (Width > 0 && s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

std::string ReplaceText(const std::string& S, const std::string& OldPattern,
                        const std::string& NewPattern, unsigned Flags)
{
    // An empty pattern would match at every position.
    if (OldPattern.empty()) return S;
    const bool all = Flags & rfReplaceAll;
    std::string out;
    if (!(Flags & rfIgnoreCase)) {
        size_t from = 0;
        // Searching resumes after the matched text, so text coming from NewPattern is never
        // searched again and matches never overlap.
        for (size_t at; (at = S.find(OldPattern, from)) != std::string::npos;) {
            out.append(S, from, at - from);
            out += NewPattern;
            from = at + OldPattern.size();
            if (!all) break;
        }
        out.append(S, from);
        return out;
    }
    // Without regard to case: compare folded code points, copy the original bytes.
    const std::u32string pattern = FoldCase(OldPattern);
    std::vector<size_t> starts;  // byte offset of each code point of S, and S.size() at the end
    std::u32string folded;
    for (size_t i = 0; i < S.size();) {
        char32_t c;
        starts.push_back(i);
        i += NextCodePoint(S, i, c);
        folded += char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
    }
    starts.push_back(S.size());
    size_t fromCp = 0;
    // at and fromCp count code points; starts turns them into byte offsets so the original bytes
    // of S are copied, not the folded ones. Example: S "aBc", pattern "b": starts is {0,1,2,3},
    // the match at 1 copies byte 0, then NewPattern, then bytes from 2.
    for (size_t at; (at = folded.find(pattern, fromCp)) != std::u32string::npos;) {
        out.append(S, starts[fromCp], starts[at] - starts[fromCp]);
        out += NewPattern;
        fromCp = at + pattern.size();
        if (!all) break;
    }
    out.append(S, starts[fromCp]);
    return out;
}

int WordCount(std::string_view S, const TSysCharSet& Delims)
{
    int count = 0;
    bool inWord = false;
    for (size_t i = 0; i < S.size();) {
        char32_t c;
        i += NextCodePoint(S, i, c);
        // Characters above 255 are never delimiters. Example: "a,,b" with ',' counts 2.
        const bool delim = Delims.Contains(c);
        if (!delim && !inWord) ++count;
        inWord = !delim;
    }
    return count;
}

void ExtractToken(std::string& S, const TSysCharSet& Delims, std::string& Token)
{
    Token.clear();
    size_t i = 0;
    char32_t c;
    if (!S.empty()) {
        const size_t len = NextCodePoint(S, 0, c);
        if (Delims.Contains(c)) i = len;
    }
    const size_t start = i;
    while (i < S.size()) {
        const size_t len = NextCodePoint(S, i, c);
        if (Delims.Contains(c)) break;
        i += len;
    }
    Token.assign(S, start, i - start);
    // The stopping delimiter stays at the front of S; the next call drops it as its one leading
    // delimiter.
    S.erase(0, i);
}

int ExtractIntToken(std::string& S, const TSysCharSet& Delims)
{
    std::string token;
    ExtractToken(S, Delims, token);
    // A missing or malformed token reads as 0.
    return StrToIntZ(token);
}

bool ExtractBoolToken(std::string& S, const TSysCharSet& Delims)
{
    std::string token;
    ExtractToken(S, Delims, token);
    return TextIsTrue(token);
}

void AppendWord(const std::string& Word, std::string& Text)
{
    // Tested with IsBlank, not empty, so a Text of only blanks gets no separating blank.
    if (!IsBlank(Text)) Text += ' ';
    Text += Word;
}

TColor LightenColor(TColor Color, int Amount)
{
    TColor result = 0;
    // Three channels at shifts 0, 8 and 16; the top byte of Color is dropped. Example: 0x00FF8010
    // with 32 gives 0x00FFA030, the 0xFF channel clamped at 255.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int part = std::clamp(int((Color >> shift) & 0xFF) + Amount, 0, 255);
        result |= TColor(part) << shift;
    }
    return result;
}

bool ActivateFormByName(const std::string&) { return false; }

// ---------------------------------------------------------------------------------------------
// Amounts in words

// "Fourty" is the spelling receipts have always printed.
const std::array<const char*, 20> UnitNumberWords = {
    "",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const std::array<const char*, 10> TensWords = {"",      "",      "Twenty",  "Thirty", "Fourty",
                                               "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
const std::array<const char*, 4> ScaleWords = {"", "Thousand", "Million", "Billion"};

namespace {

// Example: "215" at scale 1 gives "Two Hundreds And Fifteen Thousands".
std::string GroupToWords(std::string_view Digits, int Scale)
{
    if (Digits == "000") return {};
    const int d1 = Digits[0] - '0', d2 = Digits[1] - '0', d3 = Digits[2] - '0';
    std::string w;
    if (d1 > 0) {
        w = std::string(UnitNumberWords[d1]) + " Hundred";
        if (d1 > 1) w += 's';
        if (d2 != 0 || d3 != 0) w += " And";
    }
    if (d2 == 0) {
        // For d3 = 0 the empty word still adds a blank, and the empty scale word at scale 0 adds
        // another: "200" gives "Two Hundreds  ".
        AppendWord(UnitNumberWords[d3], w);
    } else if (d2 == 1) {
        AppendWord(UnitNumberWords[10 + d3], w);
    } else {
        AppendWord(TensWords[d2], w);
        AppendWord(UnitNumberWords[d3], w);
    }
    AppendWord(ScaleWords[Scale], w);
    // Plural for any group value above 1: "001" gives "One Thousand", "002" gives "Two Thousands".
    if (Scale > 0 && d1 * 100 + d2 * 10 + d3 > 1) w += 's';
    return w;
}

}  // namespace

std::string AmountToWords(data::Currency Amount)
{
    // Rounded to cents; only the whole part is spoken.
    const int64_t cents = (Amount / int64_t(100)).raw();
    const int64_t whole = cents / 100;
    if (cents < 0 || whole > 999999999999LL) return {};
    // Padding to 12 digits yields four groups of three: billions, millions, thousands and units.
    const std::string digits = IntToStrZ(12, whole);
    const std::string_view g(digits);
    const std::string_view g3 = g.substr(0, 3), g2 = g.substr(3, 3), g1 = g.substr(6, 3),
                           g0 = g.substr(9, 3);
    std::string result = GroupToWords(g3, 3);
    // " And" is added only between two adjacent non-zero groups. Example: 1,002,000 gives "One
    // Million And Two Thousands " (the empty units group adds the last blank).
    if (g3 != "000" && g2 != "000") result += " And";
    AppendWord(GroupToWords(g2, 2), result);
    if (g2 != "000" && g1 != "000") result += " And";
    AppendWord(GroupToWords(g1, 1), result);
    if (g1 != "000" && g0 != "000") result += " And";
    AppendWord(GroupToWords(g0, 0), result);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Letter-hex

std::string EncodeLetterHex(const std::string& S)
{
    std::string out;
    // Works on UTF-16 units, so a character beyond U+FFFF becomes its two surrogate units.
    // Example: 'A' (0x41) gives "BE"; unit 0x0627 gives 'H' and then code point 163, written as
    // two UTF-8 bytes.
    for (char16_t unit : Utf8ToUtf16(S)) {
        AppendUtf8(out, char32_t('A' + unit % 16));
        AppendUtf8(out, char32_t('A' + unit / 16));
    }
    return out;
}

std::string DecodeLetterHex(const std::string& S)
{
    std::u16string units;
    char32_t first = 0;
    bool haveFirst = false;
    for (size_t i = 0; i < S.size();) {
        char32_t c;
        i += NextCodePoint(S, i, c);
        // Characters pair up in order: the first gives the low half, the second the high half.
        if (!haveFirst) {
            first = c;
            haveFirst = true;
            continue;
        }
        haveFirst = false;
        // Example: "BE" gives 1 + 16 * 4 = 65. A character below 'A' can make the unit negative,
        // and a large one can push it past 0xFFFF; such pairs are dropped.
        const int64_t unit = (int64_t(first) - 65) + 16 * (int64_t(c) - 65);
        if (unit >= 0 && unit <= 0xFFFF) units += char16_t(unit);
    }
    // Surrogate units left unpaired by the decoding become U+FFFD here.
    return Utf16ToUtf8(units);
}
