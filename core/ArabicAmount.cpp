/*
 * Spells the whole part of a non-negative currency amount in Arabic words with the riyal word
 * forms, up to 999,999,999,999. The amount is rounded to two decimals, and its integer part is
 * padded to twelve digits and split into four three-digit groups. ArabicGroupWords turns each
 * group into words with the scale word form its count needs. JoinGroup then puts each higher group
 * in front of the text built so far, with the conjunction. Negative or larger amounts give an
 * empty text.
 */
#include "core/ArabicAmount.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* kRiyal = "ريال";
constexpr const char* kRiyalDual = "ريالان";
constexpr const char* kRiyalPlural = "ريالات";
constexpr const char* kRiyalAccusative = "ريالاً";

// Scale words per group (index 1..3): one, two, plural, after eleven and more, alone.
struct ScaleWords {
  const char* one;
  const char* two;
  const char* plural;
  const char* accusative;
  const char* alone;
};
// Indexed by group. Group 0 is the units group, whose words come from the riyal constants instead,
// so its row is empty.
constexpr ScaleWords kScales[4] = {
    {"", "", "", "", ""},
    {"ألف", "ألفان", "آلاف", "ألفاً", "ألف"},
    {"مليون", "مليونان", "ملايين", "مليوناً", "مليون"},
    {"مليار", "ملياران", "مليارات", "ملياراً", "مليار"},
};

// Indexed by digit; index 0 is empty because a zero digit adds no word.
constexpr const char* kUnits[10] = {"",     "واحد", "إثنان", "ثلاثة", "أربعة",
                                    "خمسة", "ستة",  "سبعة",  "ثمانية", "تسعة"};
constexpr const char* kTens[10] = {"",      "عشرة",   "عشرون", "ثلاثون", "أربعون",
                                   "خمسون", "ستون",   "سبعون", "ثمانون", "تسعون"};
constexpr const char* kHundreds[10] = {"",         "مائة",    "مائتان",   "ثلاثمائة", "أربعمائة",
                                       "خمسمائة",  "ستمائة",  "سبعمائة",  "ثمانمائة", "تسعمائة"};
constexpr const char* kAnd = "و";

std::string Plural(int group) { return group == 0 ? kRiyalPlural : kScales[group].plural; }

// Joins the words of a higher group (scale word forms given) in front of the text built so far.
void JoinGroup(std::string& text, const std::string& words, int lastTwo, const char* accusative,
               const char* alone) {
  // When the lower groups already gave text, a count of eleven or more adds the accusative scale
  // word, which ArabicGroupWords leaves out for those counts. A smaller count already carries its
  // scale form in words, and an empty group adds nothing.
  if (!text.empty()) {
    if (lastTwo > 10)
      text = words + " " + accusative + " " + kAnd + text;
    else if (!words.empty())
      text = words + " " + kAnd + text;
  } else if (lastTwo < 11) {
    // Nothing lies below this group, so the currency word follows, in the accusative after eleven
    // and more. For example, 15,000 gives the teen words, the bare thousand word and the
    // accusative riyal.
    text = words + " " + kRiyal;
  } else {
    text = words + " " + alone + " " + kRiyalAccusative;
  }
}

}  // namespace

void ArabicGroupWords(const std::string& Digits, int Group, int& LastTwo, std::string& Words) {
  // Missing digits read as 0, though AmountToArabicWords always passes exactly three.
  const int h = Digits.size() > 0 ? Digits[0] - '0' : 0;
  const int t = Digits.size() > 1 ? Digits[1] - '0' : 0;
  const int u = Digits.size() > 2 ? Digits[2] - '0' : 0;
  // LastTwo is set even for an all-zero group, where it is 0; JoinGroup uses it to pick the scale
  // word form.
  LastTwo = t * 10 + u;
  Words.clear();
  if (h == 0 && t == 0 && u == 0) return;

  std::string w;
  // Counts 1 and 2 use the singular and dual nouns themselves, and group 0 adds the one-word after
  // the singular riyal. Counts 3 to 9 use the digit word and the plural. A count of 0 leaves w
  // empty for the hundreds branch.
  if (t == 0) {
    if (u == 1)
      w = Group == 0 ? std::string(kRiyal) + " " + kUnits[1] : kScales[Group].one;
    else if (u == 2)
      w = Group == 0 ? kRiyalDual : kScales[Group].two;
    else if (u >= 3)
      w = std::string(kUnits[u]) + " " + Plural(Group);
  } else if (u == 0 && t == 1) {
    // Ten takes the plural, like 3 to 9.
    w = std::string(kTens[1]) + " " + Plural(Group);
  } else if (u == 0) {
    // Round tens from 20 to 90, and the mixed counts below, carry no scale word in higher groups;
    // JoinGroup adds its accusative form.
    w = kTens[t];
    if (Group == 0) w += std::string(" ") + kRiyalAccusative;
  } else if (t == 1) {
    // 11 to 19: the teen word, "عشر" and a trailing blank.
    const char* teen = u == 1 ? "أحد" : u == 2 ? "إثنا" : kUnits[u];
    w = std::string(teen) + " عشر ";
    if (Group == 0) w += std::string(" ") + kRiyalAccusative;
  } else {
    // Units come before tens, joined by the conjunction. For example, 34 gives the four word, the
    // conjunction and the thirty word.
    w = std::string(kUnits[u]) + " " + kAnd + kTens[t];
    if (Group == 0) w += std::string(" ") + kRiyalAccusative;
  }

  // Hundreds lead, with the conjunction before the rest. A round hundred gets the bare scale word,
  // so 200 in group 1 gives the two-hundred word and then the thousand word.
  if (h != 0) {
    if (!w.empty())
      Words = std::string(kHundreds[h]) + " " + kAnd + w;
    else
      Words = std::string(kHundreds[h]) + " " + (Group == 0 ? kRiyal : kScales[Group].alone);
  } else {
    Words = w;
  }
}

void AmountToArabicWords(std::string& Text, data::Currency Amount) {
  Text.clear();
  // Two decimals as printed (half away from zero), then the twelve integer digits.
  const int64_t raw = Amount.raw();
  if (raw < 0) return;
  // A raw value of 12,345,678 gives (12,345,678 + 50) / 100 = 123,457 cents and a whole part of
  // 1,234. The fraction is not spelled.
  const int64_t cents = (raw + 50) / 100;
  const int64_t whole = cents / 100;
  if (whole > 999'999'999'999LL) return;
  char digits[13];
  // 1,234 becomes "000000001234". Group g takes the three digits at offset (3 - g) * 3, so group 0
  // is "234" and group 1 is "001".
  std::snprintf(digits, sizeof digits, "%012lld", static_cast<long long>(whole));

  std::string w[4];
  int l[4];
  for (int group = 0; group < 4; ++group)
    ArabicGroupWords(std::string(digits + (3 - group) * 3, 3), group, l[group], w[group]);

  Text = w[0];
  JoinGroup(Text, w[1], l[1], kScales[1].accusative, kScales[1].alone);
  // When groups 0 and 1 are both empty, JoinGroup leaves a blank and the bare currency word in
  // Text. Clearing it lets the next nonzero group add the currency word itself, and the same reset
  // follows after group 2.
  if (w[0].empty() && w[1].empty()) Text.clear();
  JoinGroup(Text, w[2], l[2], kScales[2].accusative, kScales[2].alone);
  if (w[0].empty() && w[1].empty() && w[2].empty()) Text.clear();
  JoinGroup(Text, w[3], l[3], kScales[3].accusative, kScales[3].alone);
}

std::string AmountToArabicWords(data::Currency Amount) {
  std::string text;
  AmountToArabicWords(text, Amount);
  return text;
}
