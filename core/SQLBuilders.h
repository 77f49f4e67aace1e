#pragma once
// Small shared functions that compose the Where parts of SQL texts from what a user typed, and
// convert integer dates, times, numbers and flags to and from text. Builders that take typed text
// check it first: what reaches the SQL text is only digits, separators and the caller's own
// field name.
#include <cstdint>
#include <string>

#include "platform/data/Currency.h"
#include "platform/data/DateTime.h"

// Appends "(Cond)" to Where, joined by " And " (UseAnd) or " Or " when Where is not blank; a blank
// Cond changes nothing.
void AddCondition(const std::string& Cond, std::string& Where, bool UseAnd);
// "(P.Year_id=Year) And (P.Month_id=Month)", P being Alias + "." or nothing for a blank alias.
void YearMonthFilter(int16_t Year, int16_t Month, const std::string& Alias, std::string& Filter);
// "1,5-7" on F gives "(F = 1) Or (F Between 5 And 7)". Items are separated by blanks or commas;
// empty items are skipped. Blank input, or anything but digits, "-", blanks and commas, or an
// item that is not a number or a range of two numbers, shows "No numbers." and aborts.
void NumbersToSQLRange(const std::string& Numbers, const std::string& FieldName, std::string& Cond);
// "1, 2" on F gives "(F In (1,2))"; only digits, blanks and commas are allowed ("No numbers." and
// abort otherwise); empty items are skipped; no number at all gives an empty Cond.
void NumbersToSQLIn(const std::string& Numbers, const std::string& FieldName, std::string& Cond);
// One date ("d-m-y", any of blank - . / : \ between) gives "F = ymd"; two dates separated by
// blanks give "F Between ymd1 And ymd2" in the order typed. Blank text or more than two dates
// show their message and abort.
void DateRangeToSQL(const std::string& DatesText, const std::string& FieldName, std::string& Cond);
// First := A - B when A > B, else 0; Second := B - A when B > A, else 0.
void SplitDebitCredit(data::Currency& First, data::Currency& Second, data::Currency A,
                      data::Currency B);

std::string BoolTo01(bool Value);
// Decimal text left-padded with "0" to (Width mod 16) characters when Width is above 0; longer
// texts are not cut.
std::string IntToStrPad(int64_t Value, int Width);
// True only when the text is exactly the decimal form of a 32-bit integer ("12", "-5"; not "012",
// "+12", " 12", "1.0").
bool IsIntegerStr(const std::string& Text);
// A YYYYMMDD integer as "dd-mm-yyyy".
std::string DateIntToStr(int Date);
// "yyyy-mm-dd" when RightToLeft, else "dd-mm-yyyy".
std::string DateIntToStrBiDi(int Date, bool RightToLeft);
// Day, month and year tokens (separated by any of blank - . / : \) as year*10000 + month*100 +
// day, without validation; a token that is no number counts 0, a result beyond the integer range
// gives 0.
int DMYTextToYMD(const std::string& Text);
// The time of day of a count of minutes; 0 when it is 1440 or more.
data::DateTime MinutesToTime(uint16_t Minutes);
// hour*10000 + minute*100 + second of the time of day; 0 when the value is no time.
int TimeToInt(data::DateTime Time);
// The day of the month; 0 when the value is no date.
int DayOfDate(data::DateTime Date);
// The 16 bytes of a new GUID as 32 upper-case hexadecimal digits.
std::string NewGuidHexDigits();
// The letter-hex form of the component library (two letters "A".."P" per character, low half
// first): the stored user names of customers.
std::string EncodeToLetters(const std::string& Text);
// A new GUID's 32 hexadecimal digits followed by Ext: a file name for an uploaded file.
std::string GuidFileName(const std::string& Ext);
