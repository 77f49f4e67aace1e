#pragma once
// The component library's unit T60: the procedures the T60 generation of components shares:
// error boxes and questions, the test for Arabic text, Base64, token splitting, integer date and
// time conversions, the error log, and the unit's globals.
//
// The boxes go to the browser dialog of the session whose action raised them (the library's
// message boxes, MsgBoxes()); a question never blocks: its answer comes through a callback, and
// where nobody can answer (a worker thread, start-up) the answer is No at once.
#include <functional>
#include <stdexcept>
#include <string>

#include "library/T11.h"
#include "platform/data/DateTime.h"

// The library version label shown by the T60 components' About property.
extern const char* const T60Version;
// Folder of the program with a trailing '/'; the program path with ".ini" / ".LOG".
extern std::string T60AppPath;
extern std::string T60IniFile;
extern std::string T60LogFile;

// The unit's start-up: the globals from the program's full path, and the C random generator
// seeded from the clock. (The desktop program's keyboard layouts and hand cursor have no
// counterpart in a browser.)
void InitT60(const std::string& ProgramPath);

// An error box with the message; returns at once (the box appears in the browser).
// Title " خطأ " when the message holds Arabic letters, else " Error ".
void ShowErrorBox(const std::string& Msg);
// ShowErrorBox, then the silent abort that ends the current user action.
[[noreturn]] void ShowErrorBoxAbort(const std::string& Msg);
// ShowErrorBox of TextA when RightToLeft, else of TextE.
void ShowErrorBoxAE(const std::string& TextA, const std::string& TextE, bool RightToLeft);
[[noreturn]] void ShowErrorBoxAbortAE(const std::string& TextA, const std::string& TextE, bool RightToLeft);
// A Yes/No question with "Are you sure ?" (or its Arabic twin) on a new line after Msg; Answer
// gets true only for an explicit Yes. DefaultYes makes Yes the default button, else No.
void SureBox(const std::string& Msg, bool DefaultYes, std::function<void(bool Yes)> Answer);
// As SureBox without the appended question.
void SelectYesBox(const std::string& Msg, bool DefaultYes, std::function<void(bool Yes)> Answer);

// True when S holds an Arabic letter (hamza to yeh, with the tatweel) or the multiplication sign.
bool HasArabicText(const std::string& S);

// Base64 (RFC 4648) of the text's UTF-8 bytes.
std::string Base64Encode(const std::string& S);
// The inverse; a length that is not a multiple of 4 throws EBase64 "Base64: Incorrect string
// format". A character outside the alphabet (other than '=') counts as 63, like '/'.
std::string Base64Decode(const std::string& S);

class EBase64 : public std::runtime_error {
public:
    EBase64() : std::runtime_error("Base64: Incorrect string format") {}
};

// Token := empty; every delimiter at the front of S is dropped; then the characters up to the next
// delimiter move from S to Token; that delimiter stays at the front of S.
void NextToken(std::string& S, const TSysCharSet& Delims, std::string& Token);
// The number of maximal runs of characters that are no delimiters.
int CountTokens(const std::string& S, const TSysCharSet& Delims);

// Integer dates (year*10000 + month*100 + day) and times (hour*100 + minute) of the T60 fields.
// They never throw: a value that cannot be converted gives 0. Unlike the T11 conversion, the date
// value 0 gives 18991230, the platform's day 0.
int T60DateToInt(data::DateTime Value);
data::DateTime T60IntToDate(int YMD);
int T60TimeToInt(data::DateTime Value);
data::DateTime T60IntToTime(int HHMM);

// Appends Line to T60LogFile (one writer for all threads, shared with the library log).
// I/O failures throw std::system_error.
void WriteErrorLog(const std::string& Line);
