/*
 * Holds the T60 unit's shared procedures. InitT60 must run first to fill the path globals; until
 * it has, WriteErrorLog falls back to the library log. The error boxes and questions pick an
 * Arabic or an English title by scanning the message for Arabic letters, and questions hand their
 * answer to a callback instead of returning it. Base64, token splitting and the integer date and
 * time conversions keep no state; token splitting and the Arabic test walk UTF-8 text one code
 * point at a time, so a multi-byte character is never split.
 */
#include "library/T60.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "library/MsgBoxes.h"
#include "library/T11Text.h"
#include "platform/data/Abort.h"

const char* const T60Version = "v7.2013-10-25";
std::string T60AppPath;
std::string T60IniFile;
std::string T60LogFile;

void InitT60(const std::string& ProgramPath)
{
    // The clock count is narrowed to unsigned to fit srand's seed type.
    std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The path's delimiters are fixed before parsing so parent_path can split it:
    // "/srv/app/prog.exe" gives T60AppPath "/srv/app/", T60IniFile "/srv/app/prog.ini" and
    // T60LogFile "/srv/app/prog.LOG"; a path with no extension gets one added.
    const std::filesystem::path program(FixPathDelimiters(ProgramPath));
    T60AppPath = IncludeTrailingPathDelimiter(program.parent_path().string());
    T60IniFile = std::filesystem::path(program).replace_extension(".ini").string();
    T60LogFile = std::filesystem::path(program).replace_extension(".LOG").string();
}

// --- boxes ---

void ShowErrorBox(const std::string& Msg)
{
    MsgBoxes().Error(HasArabicText(Msg) ? " خطأ " : " Error ", Msg);
}

void ShowErrorBoxAbort(const std::string& Msg)
{
    ShowErrorBox(Msg);
    data::abortAction();
}

void ShowErrorBoxAE(const std::string& TextA, const std::string& TextE, bool RightToLeft)
{
    ShowErrorBox(RightToLeft ? TextA : TextE);
}

void ShowErrorBoxAbortAE(const std::string& TextA, const std::string& TextE, bool RightToLeft)
{
    ShowErrorBoxAbort(RightToLeft ? TextA : TextE);
}

namespace {

void AskBox(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer, bool AppendQuestion)
{
    const bool arabic = HasArabicText(Msg);
    std::string text = Msg;
    if (AppendQuestion) text += std::string("\r\n") + (arabic ? "هل أنت متأكد ؟" : "Are you sure ?");
    // The caller's callback is moved into the box's own callback and is called only when it holds
    // a function, so an empty Answer is allowed.
    MsgBoxes().Question(arabic ? " تنبيه " : " Alert ", text, DefaultYes, [Answer = std::move(Answer)](bool yes) {
        if (Answer) Answer(yes);
    });
}

}  // namespace

void SureBox(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer)
{
    AskBox(Msg, DefaultYes, std::move(Answer), true);
}

void SelectYesBox(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer)
{
    AskBox(Msg, DefaultYes, std::move(Answer), false);
}

bool HasArabicText(const std::string& S)
{
    // The Arabic letters of code page 1256 (bytes 193-223, 225, 227-230, 236, 237) are U+0621 to
    // U+063A and U+0640 to U+064A; its byte 215 is the multiplication sign U+00D7.
    for (size_t i = 0; i < S.size();) {
        char32_t c;
        // Advances by the character's byte length; an invalid byte decodes as U+FFFD, which never
        // matches.
        i += t11text::NextCodePoint(S, i, c);
        if ((c >= 0x621 && c <= 0x63A) || (c >= 0x640 && c <= 0x64A) || c == 0xD7) return true;
    }
    return false;
}

// --- Base64 ---

namespace {
const char* const Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return unsigned(c - 'A');
    if (c >= 'a' && c <= 'z') return unsigned(c - 'a' + 26);
    if (c >= '0' && c <= '9') return unsigned(c - '0' + 52);
    if (c == '+') return 62;
    return 63;  // '/' and every other character
}
}  // namespace

std::string Base64Encode(const std::string& S)
{
    std::string out;
    // Four output characters for each started group of three bytes, so 4 bytes reserve 8.
    out.reserve((S.size() + 2) / 3 * 4);
    for (size_t i = 0; i < S.size(); i += 3) {
        const size_t n = std::min<size_t>(3, S.size() - i);
        unsigned v = 0;
        // Packs up to three bytes into 24 bits and zero-fills a short last group: "M" (0x4D) gives
        // 0x4D0000, whose first 6-bit pieces 19 and 16 are "TQ", then "==" for the two missing
        // bytes.
        for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(S[i + k]) : 0u);
        out += Base64Alphabet[(v >> 18) & 63];
        out += Base64Alphabet[(v >> 12) & 63];
        out += n > 1 ? Base64Alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? Base64Alphabet[v & 63] : '=';
    }
    return out;
}

std::string Base64Decode(const std::string& S)
{
    // Only the length is checked; characters go through Base64Value without any check.
    if (S.size() % 4 != 0) throw EBase64();
    std::string out;
    out.reserve(S.size() / 4 * 3);
    for (size_t i = 0; i < S.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = S[i + k];
            if (c == '=') ++pad;
            // A '=' adds six zero bits and is counted wherever it stands in the group.
            v = (v << 6) | (c == '=' ? 0u : Base64Value(c));
        }
        // The pad count decides how many of the three bytes are real: "TQ==" has two pads and
        // yields only the byte 0x4D.
        out += static_cast<char>((v >> 16) & 0xFF);
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

// --- tokens ---

void NextToken(std::string& S, const TSysCharSet& Delims, std::string& Token)
{
    Token.clear();
    size_t i = 0;
    char32_t c;
    while (i < S.size()) {
        const size_t len = t11text::NextCodePoint(S, i, c);
        if (!Delims.Contains(c)) break;
        i += len;
    }
    size_t start = i;
    while (i < S.size()) {
        const size_t len = t11text::NextCodePoint(S, i, c);
        if (Delims.Contains(c)) break;
        i += len;
    }
    // With S ",,ab,c" and ',' as the delimiter, Token becomes "ab" and S becomes ",c"; text made
    // only of delimiters gives an empty Token and an emptied S.
    Token = S.substr(start, i - start);
    S.erase(0, i);
}

int CountTokens(const std::string& S, const TSysCharSet& Delims) { return WordCount(S, Delims); }

// --- dates and times ---

int T60DateToInt(data::DateTime Value)
{
    int y, m, d;
    if (!data::decodeDate(Value, y, m, d)) return 0;
    return y * 10000 + m * 100 + d;
}

data::DateTime T60IntToDate(int YMD)
{
    data::DateTime out = 0;
    // YMD / 10000 is the year, the next two digits the month and the last two the day; a month of
    // 13 makes the encode fail and gives 0.
    return data::tryEncodeDate(YMD / 10000, YMD % 10000 / 100, YMD % 100, out) ? out : 0;
}

int T60TimeToInt(data::DateTime Value)
{
    int h, n, s, ms;
    if (!data::decodeTime(Value, h, n, s, ms)) return 0;
    // Seconds and milliseconds are dropped: 14:35:59 gives 1435.
    return h * 100 + n;
}

data::DateTime T60IntToTime(int HHMM)
{
    data::DateTime out = 0;
    // 1435 gives 14:35:00; 1275 fails on minute 75 and gives 0.
    return data::tryEncodeTime(HHMM / 100, HHMM % 100, 0, 0, out) ? out : 0;
}

// --- log ---

void WriteErrorLog(const std::string& Line)
{
    // Before the unit's start-up has run, the library log (the same file) stands in.
    AppendTextLine(T60LogFile.empty() ? LogFile : T60LogFile, Line);
}
