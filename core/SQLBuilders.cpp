/*
 * Builds Where fragments from typed numbers and dates, rejecting any disallowed character with an
 * abort before the text reaches SQL. It also provides integer and text conversions for dates,
 * times, padded numbers and flags, plus GUID texts for file names. The date-range builder relies
 * on DMYTextToYMD, and GuidFileName relies on NewGuidHexDigits.
 */
#include "core/SQLBuilders.h"

#include <cstdio>
#include <random>

#include "core/LangMessages.h"
#include "core/CoreText.h"
#include "library/T11.h"

using core_text::Tokens;

namespace {

[[noreturn]] void NoNumbers() {
  ShowMsgAbort(LangText("لاتوجد أرقام.", "No numbers."));
}

bool AllDigits(std::string_view Text) {
  if (Text.empty()) return false;
  for (char c : Text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Only the characters of Allowed (and digits) may appear in typed number lists.
void CheckNumberChars(const std::string& Numbers, std::string_view Allowed) {
  for (char c : Numbers)
    if ((c < '0' || c > '9') && Allowed.find(c) == std::string_view::npos) NoNumbers();
}

std::string TwoDigits(int Value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", Value);
  return buf;
}

std::string FourDigits(int Value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", Value);
  return buf;
}

}  // namespace

void AddCondition(const std::string& Cond, std::string& Where, bool UseAnd) {
  // A Where that holds only blanks counts as empty, so no joining word is added in front of the
  // first condition.
  if (core_text::IsBlank(Cond)) return;
  if (!core_text::IsBlank(Where)) Where += UseAnd ? " And " : " Or ";
  Where += "(" + Cond + ")";
}

void YearMonthFilter(int16_t Year, int16_t Month, const std::string& Alias, std::string& Filter) {
  const std::string p = core_text::IsBlank(Alias) ? "" : Alias + ".";
  Filter = "(" + p + "Year_id=" + std::to_string(Year) + ") And (" + p +
           "Month_id=" + std::to_string(Month) + ")";
}

void NumbersToSQLRange(const std::string& Numbers, const std::string& FieldName, std::string& Cond) {
  if (core_text::IsBlank(Numbers)) NoNumbers();
  // The dash is allowed only here; NumbersToSQLIn accepts just blanks and commas.
  CheckNumberChars(Numbers, " ,-");
  Cond.clear();
  // Example: "1,5-7" gives the items "1" and "5-7", producing "(F = 1) Or (F Between 5 And 7)".
  for (const auto& item : Tokens(Numbers, " ,")) {
    if (item.empty()) continue;
    std::string piece;
    const auto dash = item.find('-');
    if (dash == std::string::npos) {
      if (!AllDigits(item)) NoNumbers();
      piece = "(" + FieldName + " = " + item + ")";
    } else {
      const auto first = item.substr(0, dash);
      const auto second = item.substr(dash + 1);
      // Only the first dash splits the item: "5-" leaves an empty second part and "1-2-3" leaves
      // "2-3", and both abort.
      if (!AllDigits(first) || !AllDigits(second)) NoNumbers();
      piece = "(" + FieldName + " Between " + first + " And " + second + ")";
    }
    if (!Cond.empty()) Cond += " Or ";
    Cond += piece;
  }
  // Input made of separators only, such as " , ", yields no item and aborts.
  if (Cond.empty()) NoNumbers();
}

void NumbersToSQLIn(const std::string& Numbers, const std::string& FieldName, std::string& Cond) {
  CheckNumberChars(Numbers, " ,");
  std::string list;
  for (const auto& item : Tokens(Numbers, " ,")) {
    if (item.empty()) continue;
    if (!list.empty()) list += ",";
    list += item;
  }
  // Items pass through as typed; with no number at all, the condition is an empty string.
  Cond = list.empty() ? "" : "(" + FieldName + " In (" + list + "))";
}

void DateRangeToSQL(const std::string& DatesText, const std::string& FieldName, std::string& Cond) {
  if (core_text::IsBlank(DatesText))
    ShowMsgAbort(LangText("لم يتم إدخال التاريخ.", "No date(s) enetered."));
  std::vector<std::string> words;
  for (const auto& word : Tokens(core_text::Trim(DatesText), " "))
    if (!word.empty()) words.push_back(word);
  if (words.size() != 1 && words.size() != 2)
    ShowMsgAbort(LangText(
        "مجال التاريخ غير صحيح. يمكن فقط كتابة تاريخ واحد أو تاريخين يفصل بينهما مسافة.",
        "Incorrect date range. You can only enter one date or two dates separated by blank "
        "space."));
  // The dates keep their typed order, so "9-1-2 1-1-2" gives a Between whose low bound is the
  // larger value.
  if (words.size() == 1)
    Cond = FieldName + " = " + std::to_string(DMYTextToYMD(words[0]));
  else
    Cond = FieldName + " Between " + std::to_string(DMYTextToYMD(words[0])) + " And " +
           std::to_string(DMYTextToYMD(words[1]));
}

void SplitDebitCredit(data::Currency& First, data::Currency& Second, data::Currency A,
                      data::Currency B) {
  // At most one of the two outputs is non-zero; equal amounts give 0 for both.
  First = A > B ? A - B : data::Currency();
  Second = B > A ? B - A : data::Currency();
}

std::string BoolTo01(bool Value) { return Value ? "1" : "0"; }

std::string IntToStrPad(int64_t Value, int Width) {
  auto text = std::to_string(Value);
  if (Width > 0) {
    // Only Width mod 16 counts: a width of 18 pads to 2 characters, and a width of 16 does not pad
    // at all.
    const auto width = static_cast<std::size_t>(Width % 16);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
  }
  return text;
}

bool IsIntegerStr(const std::string& Text) {
  const auto value = core_text::ToInt(Text);
  // The round trip through std::to_string rejects leading zeros, a plus sign and blanks.
  return value && *value >= INT32_MIN && *value <= INT32_MAX && std::to_string(*value) == Text;
}

std::string DateIntToStr(int Date) {
  // Example: 123456 gives "56-34-0012"; the number is split by digits without checking that it is
  // a real date.
  return TwoDigits(Date % 100) + "-" + TwoDigits(Date / 100 % 100) + "-" + FourDigits(Date / 10000);
}

std::string DateIntToStrBiDi(int Date, bool RightToLeft) {
  if (!RightToLeft) return DateIntToStr(Date);
  return FourDigits(Date / 10000) + "-" + TwoDigits(Date / 100 % 100) + "-" + TwoDigits(Date % 100);
}

int DMYTextToYMD(const std::string& Text) {
  const auto tokens = Tokens(Text, " -./:\\");
  auto part = [&](std::size_t i) -> long long {
    if (i >= tokens.size()) return 0;
    const auto value = core_text::ToInt(tokens[i]);
    return value && *value >= INT32_MIN && *value <= INT32_MAX ? *value : 0;
  };
  // Example: "5-3-7" gives 7*10000 + 3*100 + 5 = 70305. Missing tokens count as 0, and a sum
  // outside the int range gives 0.
  const long long ymd = part(2) * 10000 + part(1) * 100 + part(0);
  return ymd >= INT32_MIN && ymd <= INT32_MAX ? static_cast<int>(ymd) : 0;
}

data::DateTime MinutesToTime(uint16_t Minutes) {
  data::DateTime time = 0;
  // From 1440 minutes on, the hour is 24 or more, so the encode fails and 0 is returned.
  if (!data::tryEncodeTime(Minutes / 60, Minutes % 60, 0, 0, time)) return 0;
  return time;
}

int TimeToInt(data::DateTime Time) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (!data::decodeTime(Time, h, m, s, ms)) return 0;
  return h * 10000 + m * 100 + s;
}

int DayOfDate(data::DateTime Date) {
  int y = 0, m = 0, d = 0;
  data::decodeDate(Date, y, m, d);
  return d;
}

std::string NewGuidHexDigits() {
  // Each thread seeds its own generator once, so threads share no generator state.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  unsigned char bytes[16];
  for (int i = 0; i < 16; i += 8) {
    const auto value = generator();
    for (int j = 0; j < 8; ++j) bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
  }
  bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);  // version 4, random
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    // Each byte becomes two upper-case hex digits, high half first, giving 32 characters in all.
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

std::string EncodeToLetters(const std::string& Text) { return EncodeLetterHex(Text); }

std::string GuidFileName(const std::string& Ext) { return NewGuidHexDigits() + Ext; }
