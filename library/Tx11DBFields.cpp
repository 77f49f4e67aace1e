/*
 * Dataset fields that store a date as the integer YYYYMMDD and a time as HHMM, parse typed text
 * into those integers and format them back. Every date parser splits the text into day, month and
 * year tokens and hands them to CheckedDate, which checks ranges and builds the integer. The T11
 * fields raise errors in the session's language, while the T60 fields always raise them in
 * English. The T11 setText overrides show "Incorrect number." and clear the field on unusable
 * input instead of storing it.
 */
#include "library/Tx11DBFields.h"

#include <cstdio>

#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "library/MsgBoxes.h"
#include "library/T11.h"
#include "platform/data/Dataset.h"

namespace {

// Characters an edit bound to a date field may take: digits plus every date delimiter.
const char32_t* DateChars = U"0123456789-./:\\";
const TSysCharSet DateDelims{'-', '.', '/', ':', '\\'};
const TSysCharSet TimeDelims{'.', ':'};

// The platform's database error, in the language of the library's texts.
[[noreturn]] void DbError(const char* english, const char* arabic, bool alwaysEnglish = false)
{
    // With alwaysEnglish set, as the T60 fields pass it, the English text is used even in an
    // Arabic session.
    throw data::DatasetError(!alwaysEnglish && LibRightToLeft() ? arabic : english);
}

[[noreturn]] void InvalidDate(bool t60 = false) { DbError("Invalid date value.", "قيمة التاريخ غير صحيحة.", t60); }

[[noreturn]] void InvalidTime(bool t60 = false) { DbError("Invalid Time value.", "قيمة الوقت غير صحيحة.", t60); }

// The platform's integer conversion: the whole token must be a decimal number.
bool TryTokenToInt(const std::string& token, long long& value)
{
    if (token.empty()) return false;
    // An optional sign comes first; a token that is only a sign is refused.
    size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
    if (i == token.size()) return false;
    value = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') return false;
        value = value * 10 + (token[i] - '0');
        // Refused as soon as the magnitude passes 1000000000, so a long digit string cannot
        // overflow; "+007" gives 7.
        if (value > 1000000000LL) return false;
    }
    if (token[0] == '-') value = -value;
    return true;
}

long long TokenToInt(const std::string& token)
{
    long long v = 0;
    if (!TryTokenToInt(token, v)) throw data::ConversionError("'" + token + "' is not a valid integer value");
    return v;
}

bool IsRealGregorianDate(int year, int month, int day) { return day <= data::daysInMonth(year, month); }

// Day, month and year checked as both generations check them; the Hijri error differs by a point.
int CheckedDate(long long day, long long month, long long year, bool t60)
{
    // Tokens are 16-bit unsigned numbers; a larger one is refused rather than wrapped around
    // (67436 would otherwise be taken as the year 1900).
    if (day < 0 || month < 0 || year < 0 || day > 65535 || month > 65535 || year > 65535) InvalidDate(t60);
    if (day < 1 || day > 31 || month < 1 || month > 12) InvalidDate(t60);
    // Years 1900 to 2100 are checked against the real month length, so 29-2-2023 fails; years 1300
    // to 1500 only need a day of at most 30; any other year fails.
    if (year >= 1900 && year <= 2100) {
        if (!IsRealGregorianDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day))) InvalidDate(t60);
    } else if (year >= 1300 && year <= 1500) {
        if (day > 30) {
            if (t60) throw data::DatasetError("Invalid Hijri date");
            DbError("Invalid Hijri date.", "قيمة التاريخ الهجري غير صحيحة.");
        }
    } else {
        InvalidDate(t60);
    }
    // Day 5, month 3, year 2024 give 20240305.
    return static_cast<int>(year * 10000 + month * 100 + day);
}

std::string DateText(const data::Value& v)
{
    if (v.isNullOrEmpty()) return "";
    int64_t ymd = v.asInteger();
    char buf[48];
    // 20240305 is shown as "5-3-2024": day and month without padding, the year with four digits.
    std::snprintf(buf, sizeof buf, "%d-%d-%04d", static_cast<int>(ymd % 100), static_cast<int>(ymd / 100 % 100),
                  static_cast<int>(ymd / 10000));
    return buf;
}

std::string Time24Text(const data::Value& v)
{
    if (v.isNullOrEmpty()) return "";
    int64_t hhmm = v.asInteger();
    char buf[32];
    // 905 is shown as "09:05".
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(hhmm / 100), static_cast<int>(hhmm % 100));
    return buf;
}

// The T60 token rules (unit T60): leading delimiters skipped, the token runs to the next delimiter.
std::string NextToken(std::string& s, const TSysCharSet& delims)
{
    std::string token;
    ::NextToken(s, delims, token);
    return token;
}

void IncorrectNumber()
{
    ShowError(LibRightToLeft() ? "الرقم غير صحيح." : "Incorrect number.");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the generations share

TxIntDateField::TxIntDateField(std::string FieldName) : Field(std::move(FieldName), data::FieldType::Integer)
{
    validChars = DateChars;
}

std::string TxIntDateField::asString() const { return DateText(getData()); }

void TxIntDateField::setAsVariant(const data::Value& V)
{
    if (V.isNullOrEmpty()) clear();
    else setAsInteger(V.asInteger());
}

TxIntTimeField::TxIntTimeField(std::string FieldName) : Field(std::move(FieldName), data::FieldType::SmallInt)
{
    validChars = U"0123456789.:";
}

std::string TxIntTimeField::asString() const { return Time24Text(getData()); }

void TxIntTimeField::setAsVariant(const data::Value& V)
{
    if (V.isNullOrEmpty()) clear();
    else setAsInteger(V.asInteger());
}

int TxIntTimeField::AsMinIndex() const
{
    if (isNull()) return 0;
    int64_t v = asInteger();
    // Minute of the day: 1345 gives 13 * 60 + 45 = 825; NULL gives 0.
    return static_cast<int>(v / 100 * 60 + v % 100);
}

// The inverse: 825 minutes give 13 * 100 + 45 = 1345.
void TxIntTimeField::SetAsMinIndex(int Minutes) { setAsInteger(Minutes / 60 * 100 + Minutes % 60); }

// ---------------------------------------------------------------------------------------------
// Tx11DateField

int Tx11DateField::ParseDate(const std::string& S)
{
    // Exactly three tokens are needed, so "5-3" and "5-3-2024-1" both fail.
    if (WordCount(S, DateDelims) != 3) InvalidDate();
    std::string rest = S, token;
    ExtractToken(rest, DateDelims, token);
    long long day = TokenToInt(token);
    ExtractToken(rest, DateDelims, token);
    long long month = TokenToInt(token);
    ExtractToken(rest, DateDelims, token);
    long long year = TokenToInt(token);
    return CheckedDate(day, month, year, false);
}

void Tx11DateField::setAsString(const std::string& S)
{
    if (S.empty()) clear();
    else setAsInteger(ParseDate(S));
}

void Tx11DateField::setText(const std::string& S)
{
    if (S.empty()) {
        // Empty text shows the message and clears the field instead of throwing.
        IncorrectNumber();
        clear();
        return;
    }
    // A bad date throws here, before setAsString stores anything.
    ParseDate(S);
    setAsString(S);
}

data::DateTime Tx11DateField::asDateTime() const { return isNull() ? 0.0 : YMDToDate(static_cast<int>(asInteger())); }

void Tx11DateField::setAsDateTime(data::DateTime D) { setAsInteger(DateToYMD(D)); }


// ---------------------------------------------------------------------------------------------
// Tx11TimeField

std::string Tx11TimeField::asString() const
{
    data::Value v = getData();
    if (Format24 || v.isNullOrEmpty()) return Time24Text(v);
    int64_t hhmm = v.asInteger();
    int hour = static_cast<int>(hhmm / 100), minute = static_cast<int>(hhmm % 100);
    bool rtl = LibRightToLeft();
    // 12-hour display: 1305 becomes "01:05 pm", 0 becomes "12:00 am" and 1200 becomes "12:00 pm".
    const char* marker = hour > 11 ? (rtl ? " م" : " pm") : (rtl ? " ص" : " am");
    if (hour > 11) hour -= 12;
    if (hour == 0) hour = 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
    return buf + std::string(marker);
}

void Tx11TimeField::setAsString(const std::string& S)
{
    if (S.empty()) {
        clear();
        return;
    }
    long long hour = 0, minute = 0;
    // In 24-hour mode both tokens must be plain integers, so "9.5" gives 905.
    if (Format24) {
        std::string rest = S, token;
        ExtractToken(rest, TimeDelims, token);
        bool ok = TryTokenToInt(token, hour);
        ExtractToken(rest, TimeDelims, token);
        ok = ok && TryTokenToInt(token, minute);
        if (!ok) throw data::ConversionError("'" + S + "' is not a valid time");
    } else {
        // Otherwise '.' counts as ':' and the platform time parser, with the dataset's settings
        // when there is one, reads the text, am/pm included.
        std::string text = S;
        for (char& c : text)
            if (c == '.') c = ':';
        data::FormatSettings fs = dataSet() ? dataSet()->formatSettings : data::FormatSettings::defaults();
        fs.timeSeparator = ':';
        auto t = data::tryStrToTime(text, fs);
        if (!t) throw data::ConversionError("'" + S + "' is not a valid time");
        int h, m, s, ms;
        data::decodeTime(*t, h, m, s, ms);
        hour = h, minute = m;
    }
    // A negative part is as wrong as one out of range: it would store a time that is none.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) InvalidTime();
    setAsInteger(hour * 100 + minute);
}

void Tx11TimeField::setText(const std::string& S)
{
    std::string text = S;
    for (char& c : text)
        if (c == '.') c = ':';
    data::FormatSettings fs = dataSet() ? dataSet()->formatSettings : data::FormatSettings::defaults();
    fs.timeSeparator = ':';
    // The check uses the 12-hour parser whatever Format24 says; text it rejects clears the field
    // after the message.
    if (!data::tryStrToTime(text, fs)) {
        IncorrectNumber();
        clear();
        return;
    }
    setAsString(S);
}

data::DateTime Tx11TimeField::asDateTime() const { return isNull() ? 0.0 : HHMMToTime(static_cast<int>(asInteger())); }

void Tx11TimeField::setAsDateTime(data::DateTime D) { setAsInteger(TimeToHHMM(D)); }


bool Tx11TimeField::isValidChar(char32_t C) const
{
    if (C == '.' || C == ':' || (C >= '0' && C <= '9')) return true;
    if (Format24) return false;
    // In 12-hour mode the am/pm marker letters are also allowed, Arabic or Latin by the session's
    // language.
    if (LibRightToLeft()) return C == U'ص' || C == U'م';
    return C == 'A' || C == 'M' || C == 'P' || C == 'a' || C == 'm' || C == 'p';
}


// ---------------------------------------------------------------------------------------------
// Tx60DateField

void Tx60DateField::setAsString(const std::string& S)
{
    if (S.empty()) {
        clear();
        return;
    }
    // Unlike Tx11DateField, tokens follow the T60 rules and every error is in English.
    if (CountTokens(S, DateDelims) != 3) InvalidDate(true);
    std::string rest = S;
    long long day = TokenToInt(NextToken(rest, DateDelims));
    long long month = TokenToInt(NextToken(rest, DateDelims));
    long long year = TokenToInt(NextToken(rest, DateDelims));
    setAsInteger(CheckedDate(day, month, year, true));
}

data::DateTime Tx60DateField::asDateTime() const
{
    if (isNull()) return 0.0;
    int64_t v = asInteger();
    data::DateTime d = 0;
    // A stored value that does not form a real calendar date gives 0.0 instead of an error.
    if (!data::tryEncodeDate(static_cast<int>(v / 10000), static_cast<int>(v % 10000 / 100), static_cast<int>(v % 100), d))
        return 0.0;
    return d;
}

void Tx60DateField::setAsDateTime(data::DateTime D)
{
    // The T60 conversion: the day 0 itself is 30 December 1899, not "no date".
    int y, m, d;
    setAsInteger(data::decodeDate(D, y, m, d) ? y * 10000 + m * 100 + d : 0);
}


// ---------------------------------------------------------------------------------------------
// Tx60TimeField

void Tx60TimeField::setAsString(const std::string& S)
{
    if (S.empty()) {
        clear();
        return;
    }
    // A missing or non-numeric part counts as 0; further text is ignored.
    std::string rest = S;
    long long hour = 0, minute = 0;
    // A token that is not an integer counts as 0, so "7" stores 700 and "x:30" stores 30.
    if (!TryTokenToInt(NextToken(rest, TimeDelims), hour)) hour = 0;
    if (!TryTokenToInt(NextToken(rest, TimeDelims), minute)) minute = 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) InvalidTime(true);
    setAsInteger(hour * 100 + minute);
}

data::DateTime Tx60TimeField::asDateTime() const
{
    if (isNull()) return 0.0;
    int64_t v = asInteger();
    data::DateTime t = 0;
    if (!data::tryEncodeTime(static_cast<int>(v / 100), static_cast<int>(v % 100), 0, 0, t)) return 0.0;
    return t;
}

void Tx60TimeField::setAsDateTime(data::DateTime D)
{
    int h, m, s, ms;
    // A value decodeTime refuses stores 0, which reads as 00:00.
    setAsInteger(data::decodeTime(D, h, m, s, ms) ? h * 100 + m : 0);
}

