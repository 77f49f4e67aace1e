#pragma once
// The component library's procedural unit T11: texts, numbers, tokens, the letter-hex form, ini
// files, the path globals, files, the library log, running a program, and the integer dates
// (YYYYMMDD, Gregorian or Hijri) and times (HHMM).
//
// Texts are UTF-8. Where a routine is defined on 16-bit characters (the letter-hex form) it works
// on the UTF-16 code units of the text, so values stored by earlier versions decode identically.
#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Currency.h"
#include "platform/data/DateTime.h"
#include "platform/data/FormatSettings.h"
#include "platform/data/Value.h"

namespace data {
class Field;
}

// ---------------------------------------------------------------------------------------------
// Application text direction

// The text direction of the whole process (left to right unless set).
// The library's language-picking routines follow LibRightToLeft (MsgBoxes.h): the language of the
// session on this thread, and this direction only where there is no session.
void SetAppRightToLeft(bool RightToLeft);
bool AppRightToLeft();

// The Arabic text when LibRightToLeft (the session's language, else the application's
// direction), else the English one.
std::string BiDiText(const std::string& Arabic, const std::string& English);

// ---------------------------------------------------------------------------------------------
// Path globals and the unit's start and end

// Folder of the program with a trailing '/'; AppPath + "Reports/"; the program path with the
// extension ".ini" / ".LOG"; the program's file name without folder and extension.
extern std::string AppPath;
extern std::string ReportsPath;
extern std::string IniFile;
extern std::string ExeName;
extern std::string LogFile;
// Blanks written before each library log line.
extern int LogIndent;

// The running program's full path (from /proc/self/exe).
std::string ProgramFileName();
// Sets the path globals from the program's full path. Called at start-up; a later call with the
// same path writes nothing, so sessions that call it again race with no reader. Also seeds the
// C random generator from the clock. The keyboard layouts of the desktop program have no
// counterpart here: a browser keeps its own.
void InitT11Paths(const std::string& ProgramPath);
// Empties the path globals (program end).
void FinalizeT11();

// A path as this system writes it: every '\' of an old stored value turned into '/'.
std::string FixPathDelimiters(std::string_view Path);
// The path with a trailing '/' (after FixPathDelimiters); the empty text stays empty.
std::string IncludeTrailingPathDelimiter(std::string_view Path);
// The path (after FixPathDelimiters) with each folder or file name that does not exist as written
// replaced by the existing entry whose name differs only in letter case ("Imgs" finds "imgs"),
// the first in name order when several do. Names found in no case stay as written, so the result
// also tells where a new file of that name goes.
std::string ResolvePathCase(std::string_view Path);

// ---------------------------------------------------------------------------------------------
// UTF-8 and UTF-16

// Invalid UTF-8 bytes become U+FFFD; unpaired surrogates become U+FFFD on the way back.
std::u16string Utf8ToUtf16(std::string_view Text);
std::string Utf16ToUtf8(std::u16string_view Text);

// ---------------------------------------------------------------------------------------------
// Texts and numbers

// A set of 8-bit characters (code points 0..255). A character above 255 is never a member.
class TSysCharSet {
public:
    TSysCharSet() = default;
    TSysCharSet(std::initializer_list<char> Chars);
    explicit TSysCharSet(std::string_view Chars);
    bool Contains(char32_t C) const { return C < 256 && FBits[C]; }

private:
    std::bitset<256> FBits;
};

// The variant conversions of the library take these simple values. "TRUE"/"FALSE" for a Boolean;
// numbers in decimal; texts unchanged (UTF-8 holds every character, so the old round trip through
// a narrow code page, which turned characters it could not hold into "?", loses nothing here).
std::string VarToText(bool Value);
std::string VarToText(int Value);
std::string VarToText(int64_t Value);
std::string VarToText(double Value);
std::string VarToText(data::Currency Value);
std::string VarToText(const std::string& Value);
std::string VarToText(const char* Value);
// A database value: as above; a date-time in the default format settings' "c" form; empty gives
// the empty text. Null is no text: data::ConversionError (callers test for null first).
std::string VarToText(const data::Value& Value);

// A when the condition holds, else B; both are evaluated by the caller.
template <class T>
T IIf(bool Condition, const T& A, const T& B)
{
    return Condition ? A : B;
}
inline std::string IIf(bool Condition, const char* A, const char* B) { return Condition ? A : B; }
// Values of different kinds meet as database values.
inline data::Value IIf(bool Condition, const data::Value& A, const data::Value& B)
{
    return Condition ? A : B;
}

// True when the text without leading and trailing blanks and control characters is empty.
bool IsBlank(std::string_view S);
// The field's text; the empty text when reading it fails in any way.
std::string FieldText(const data::Field& Field);
bool IsFieldBlank(const data::Field& Field);
// True when the text is "TRUE" in any letter case.
bool TextIsTrue(std::string_view S);
// A 32-bit integer: leading blanks, a sign, decimal digits or a "$"/"0x" hexadecimal prefix;
// 0 for anything else (trailing characters, overflow, the empty text).
int StrToIntZ(std::string_view S);
// A number read with the format settings' decimal separator; 0 when the text is no number.
double StrToFloatZ(std::string_view S, const data::FormatSettings& Settings);
// Decimal text padded on the left with "0" to Width (at most 15) when Width > 0; never cut;
// zeros go before a minus sign (width 3 and -5 give "0-5").
std::string IntToStrZ(int Width, int64_t Value);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first occurrence of OldPattern, every occurrence with rfReplaceAll; rfIgnoreCase
// compares by Unicode case folding. An empty pattern changes nothing.
std::string ReplaceText(const std::string& S, const std::string& OldPattern,
                        const std::string& NewPattern, unsigned Flags = 0);

// The number of maximal runs of characters that are no delimiters.
int WordCount(std::string_view S, const TSysCharSet& Delims);
// Token := empty; drops one leading delimiter of S; then moves characters from the front of S to
// Token up to the next delimiter, which stays at the front of S ("a;;b" gives a, "", b).
void ExtractToken(std::string& S, const TSysCharSet& Delims, std::string& Token);
int ExtractIntToken(std::string& S, const TSysCharSet& Delims);
bool ExtractBoolToken(std::string& S, const TSysCharSet& Delims);
// Appends a blank to Text when it is not blank, then Word (the blank comes even for an empty word).
void AppendWord(const std::string& Word, std::string& Text);

// Colours as the forms layer keeps them: red in the low byte, then green, then blue.
using TColor = uint32_t;
// Each of red, green and blue moved by Amount and clamped to 0..255 (a negative amount darkens).
TColor LightenColor(TColor Color, int Amount);

// Brings a server-side window to the front: the desktop program's forms had windows of their own,
// a browser session has none, so nothing is ever found here.
bool ActivateFormByName(const std::string& Name);

// English words for the whole part of an amount of 0 .. 999,999,999,999 (rounded to cents first),
// with the blanks that empty words leave ("Two Hundreds  " for 200). Out of that range (negative
// or too large) the empty text: no words are better than wrong ones.
std::string AmountToWords(data::Currency Amount);
extern const std::array<const char*, 20> UnitNumberWords;
extern const std::array<const char*, 10> TensWords;
extern const std::array<const char*, 4> ScaleWords;

// Each UTF-16 unit c as the two letters 'A' + c % 16 and 'A' + c / 16 (low half first). Units
// above 255 carry the second letter beyond "P" (a character of its own, 'A' + c / 16), which
// DecodeLetterHex reverses, so any text, Arabic included, comes back unchanged.
std::string EncodeLetterHex(const std::string& S);
// Reads pairs of characters back into UTF-16 units; a pair that gives no unit (a character below
// 'A') and a last unpaired character are dropped.
std::string DecodeLetterHex(const std::string& S);

// ---------------------------------------------------------------------------------------------
// Ini files

// The value of ReadIni's default and WriteIni's value as text: texts unchanged, numbers in
// decimal, a Boolean as "True"/"False".
class TIniText {
public:
    TIniText(const std::string& S) : FText(S) {}
    TIniText(const char* S) : FText(S ? S : "") {}
    TIniText(std::string_view S) : FText(S) {}
    TIniText(bool B) : FText(B ? "True" : "False") {}
    TIniText(int I) : FText(std::to_string(I)) {}
    TIniText(int64_t I) : FText(std::to_string(I)) {}
    TIniText(double D);
    // Null and empty give the empty text.
    TIniText(const data::Value& V);
    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

// An ini file with the semantics of Windows' profile files: section and key names match without
// regard to letter case, the first section and key of a name win, values are trimmed and lose one
// pair of enclosing quotes, lines starting with ';' or '#' are comments, a missing file or key
// gives the default. Each call reads the file afresh (no cache). A write keeps every other line,
// comment and line ending, creates the file when missing and replaces it atomically (a temporary
// file renamed over it), so a crash never leaves half a file. Files are UTF-8; a UTF-8 byte order
// mark is kept, a UTF-16 file is read and written back as UTF-8.
class TIniFile {
public:
    explicit TIniFile(std::string FileName);
    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const;
    // StrToIntZ-like reading (decimal or hexadecimal); the default for anything else.
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
    // A number other than 0 is true; the default when the value is no number.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
    bool SectionExists(const std::string& Section) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;
    std::vector<std::string> ReadSections() const;
    // The keys of a section, in file order.
    std::vector<std::string> ReadSection(const std::string& Section) const;
    // "key=value" lines of a section, in file order.
    std::vector<std::string> ReadSectionValues(const std::string& Section) const;

    // Section, key and value must not hold line breaks, a key no '=' and a section no ']':
    // std::invalid_argument otherwise. I/O failures throw std::system_error.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    // Written as "1" or "0".
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    void DeleteKey(const std::string& Section, const std::string& Ident);
    void EraseSection(const std::string& Section);

private:
    std::string FFileName;
};

// One key of the program's ini file (IniFile), read or written on every call.
std::string ReadIni(const std::string& Section, const std::string& Key, const TIniText& Default);
void WriteIni(const std::string& Section, const std::string& Key, const TIniText& Value);

// ---------------------------------------------------------------------------------------------
// Files, the log, programs

// CRC-32 (the zlib and ZIP one) of the file's bytes. When the file cannot be opened or read, the
// error is shown (ShowError) and the register as it stood is returned (0xFFFFFFFF when nothing
// was read).
uint32_t FileCRC32(const std::string& FileName);

// Appends one line to a text file, creating it when missing. Lines from all threads go through
// one writer and each is written in one piece, so they never interleave. Throws std::system_error
// on any I/O failure.
void AppendTextLine(const std::string& FileName, const std::string& Line);
// LogIndent blanks, the text and a line end, appended to LogFile.
void AppendLogLine(const std::string& Text);

// Runs the program file (a path; '\' read as '/') with the parameters (split at blanks; double
// quotes group, \" is a quote) in the server's environment and current folder, passing on no
// other open file but standard input, output and error. With Wait, blocks until the program ends
// and gives its exit code; -1 when it cannot be started, ends by a signal, or Wait is not set
// (the program then runs on and is reaped when it ends). The 8.3 short name of the desktop
// system has no counterpart here: the path is used as it is.
int RunAndWait(const std::string& FileName, const std::string& Params, bool Wait);

// ---------------------------------------------------------------------------------------------
// Integer dates and times

// Index of the name tables' rows: the English row for left to right, the Arabic one for right to left.
enum TNameRow { nrEnglish = 0, nrArabic = 1 };
// Saturday first, index 1..7 (0 is empty).
extern const std::array<std::array<const char*, 8>, 2> DayNames;
// Month 1..12 (0 is empty).
extern const std::array<std::array<const char*, 13>, 2> GregMonthNames;
extern const std::array<std::array<const char*, 13>, 2> HijriMonthNames;

int EncodeYMD(int Year, int Month, int Day);
void DecodeYMD(int YMD, int& Year, int& Month, int& Day);
int YMDYear(int YMD);
int YMDMonth(int YMD);
int YMDDay(int YMD);
void SetYMDDay(int& YMD, int Day);
// The Gregorian YMD of the value's day; 0 for a value of 0 or less or one that is no date.
int DateToYMD(data::DateTime Value);
// The date-time of a Gregorian YMD; 0 when it is no real Gregorian date.
data::DateTime YMDToDate(int YMD);
// Day, month and year tokens (delimiters - . / : \) through StrToIntZ; no validation.
int TextToYMD(const std::string& S);
// YMD >= 1, year 1900..2099 or 1300..1499, month 1..12, day 1..31 (not checked against the month).
bool IsValidYMD(int YMD);
bool IsHijriYMD(int YMD);
// The tabular Hijri calendar, converted in place.
void GregorianToHijri(int& Day, int& Month, int& Year);
void HijriToGregorian(int& Day, int& Month, int& Year);
// A Hijri value to Gregorian, any other value to Hijri.
int ToggleCalendarYMD(int YMD);
// "Fri. 15 March, 2024": weekday, day, month name, year, in the language of LibRightToLeft.
std::string YMDToLongText(int YMD);
// The days of the date's month in its own calendar.
int DaysInYMDMonth(int YMD);
// Moved by days / Gregorian months (day clamped to the month's end) / years of 12 months; a Hijri
// value moves through its Gregorian date. 0 for a value that is no date.
int IncYMDDays(int YMD, int Days);
int IncYMDMonths(int YMD, int Months);
int IncYMDYears(int YMD, int Years);

void DecodeHHMM(int HHMM, int& Hour, int& Minute);
int HHMMToMinutes(int HHMM);
// Hour x 100 + minute of the value's time of day; 0 when it is no date-time.
int TimeToHHMM(data::DateTime Value);
// hour:minute:00.000; 0 when the hour is above 23 or the minute above 59.
data::DateTime HHMMToTime(int HHMM);
