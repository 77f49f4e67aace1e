/*
 * Checks that a riyal amount becomes Arabic words: whole amounts up to twelve digits with any
 * fraction dropped, and no text below zero or from thirteen digits on. It also checks that
 * ArabicGroupWords writes one three-digit group and gives back its last two digits.
 */
#include <gtest/gtest.h>

#include "core/ArabicAmount.h"

namespace {

// Builds the Currency the converter takes; the fraction survives here, so cases such as 12.75 show
// that the converter drops it.
data::Currency Riyals(double value) { return data::Currency::fromDouble(value); }

TEST(ArabicAmount, WordsOfTheExamples) {
  const struct {
    double amount;
    const char* text;
  } cases[] = {
      {1, "ريال واحد"},
      {2, "ريالان"},
      {3, "ثلاثة ريالات"},
      {10, "عشرة ريالات"},
      {11, "أحد عشر  ريالاً"},
      {21, "واحد وعشرون ريالاً"},
      {100, "مائة ريال"},
      {125, "مائة وخمسة وعشرون ريالاً"},
      {1000, "ألف ريال"},
      {3005, "ثلاثة آلاف وخمسة ريالات"},
      {25003, "خمسة وعشرون ألفاً وثلاثة ريالات"},
      {5000000, "خمسة ملايين ريال"},
      {0, " ريال"},
      {0.4, " ريال"},
      {12.75, "إثنا عشر  ريالاً"},  // the fraction is dropped
      {1001, "ألف وريال واحد"},
      {2000000000, "ملياران ريال"},
      {999999999999.0, "تسعمائة وتسعة وتسعون ملياراً وتسعمائة وتسعة وتسعون مليوناً وتسعمائة "
                       "وتسعة وتسعون ألفاً وتسعمائة وتسعة وتسعون ريالاً"},
  };
  for (const auto& c : cases) EXPECT_EQ(AmountToArabicWords(Riyals(c.amount)), c.text) << c.amount;
}

TEST(ArabicAmount, OutsideTheTwelveDigitsGivesNoText) {
  EXPECT_EQ(AmountToArabicWords(Riyals(-5)), "");
  // 1e12 is the first thirteen-digit amount, one above the largest case of the table.
  EXPECT_EQ(AmountToArabicWords(Riyals(1e12)), "");
}

TEST(ArabicAmount, GroupWordsAndLastTwo) {
  int lastTwo = -1;
  std::string words = "x";
  // words is replaced, not appended to: the x is gone after an all-zero group, and each later call
  // holds only its own group.
  ArabicGroupWords("000", 1, lastTwo, words);
  EXPECT_EQ(words, "");
  EXPECT_EQ(lastTwo, 0);
  ArabicGroupWords("213", 2, lastTwo, words);
  EXPECT_EQ(words, "مائتان وثلاثة عشر ");
  EXPECT_EQ(lastTwo, 13);
  ArabicGroupWords("300", 1, lastTwo, words);
  EXPECT_EQ(words, "ثلاثمائة ألف");
}

}  // namespace
