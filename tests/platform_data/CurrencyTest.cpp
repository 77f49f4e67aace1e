/*
 * Checks a fixed-point money type stored as a whole count of ten-thousandths. The tests cover
 * parsing and printing text, conversion to and from double, arithmetic with half-to-even rounding,
 * ordering, and the errors raised on overflow and on division by zero. Values are built through
 * the helper c or fromRaw and compared as raw counts or whole values, so every expected number is
 * exact.
 */
#include "platform/data/Currency.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using data::Currency;

namespace {
// Dereferences the parse result without checking it, so it may only be given literals the tests
// already know to be valid.
Currency c(const char* text) { return *Currency::parse(text); }
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
}  // namespace

// The raw count is the value times 10000. For example, "123.4567" is 1234567 and "12.50" is
// 125000, and printing drops trailing zeros. Rounding looks at every digit past the fourth:
// "0.00005" is an exact half and goes to even 0, "0.00015" goes to 2, and any nonzero digit after
// a 5 rounds up.
TEST(Currency, ParseAndText) {
  struct Case { const char* text; int64_t raw; const char* shown; };
  const Case cases[] = {
      {"123.4567", 1234567, "123.4567"}, {"-0.5", -5000, "-0.5"},     {"12.50", 125000, "12.5"},
      {"-3", -30000, "-3"},              {"0.0001", 1, "0.0001"},      {".5", 5000, "0.5"},
      {"5.", 50000, "5"},                {"+7", 70000, "7"},           {"-0", 0, "0"},
      {"0.00005", 0, "0"},               {"0.00015", 2, "0.0002"},     {"0.000050001", 1, "0.0001"},
      {"-2.00025", -20002, "-2.0002"},   {"1.234449999", 12344, "1.2344"},
      {"0.00005000000000000000000001", 1, "0.0001"},
      {"922337203685477.5807", kMax, "922337203685477.5807"},
      {"-922337203685477.5808", kMin, "-922337203685477.5808"},
  };
  for (const auto& x : cases) {
    const auto v = Currency::parse(x.text);
    ASSERT_TRUE(v) << x.text;
    EXPECT_EQ(v->raw(), x.raw) << x.text;
    EXPECT_EQ(v->toString(), x.shown) << x.text;
  }
  // The last three entries are one step past each int64 limit and a number far beyond them; text
  // past the limits must be refused rather than wrapped.
  for (const char* bad : {"", "-", ".", "1e5", " 1", "1 ", "1,5", "1.2.3", "abc", "--1",
                          "922337203685477.5808", "-922337203685477.5809", "99999999999999999999999999999999999999999"})
    EXPECT_FALSE(Currency::parse(bad)) << bad;
}

// Rounding follows the decimal the double was written as, not its binary value. For example,
// 2.00005 gives 20000 (half to even) even though the nearest double is not an exact half.
TEST(Currency, FromDoubleRoundsTheMeantDecimalHalfToEven) {
  struct Case { double value; int64_t raw; };
  const Case cases[] = {
      {1.5, 15000},      {0.1, 1000},         {-0.1, -1000},  {2.00005, 20000}, {2.00015, 20002},
      {-2.00005, -20000}, {1.23456789, 12346}, {0.00004999, 0}, {1e-300, 0},      {123456.7891, 1234567891},
      {922337203685477.0, 9223372036854770000},
  };
  for (const auto& x : cases) EXPECT_EQ(Currency::fromDouble(x.value).raw(), x.raw) << x.value;
  // 1e15 times 10000 is 1e19, which is above int64's limit of about 9.22e18. The range check also
  // catches infinity and NaN.
  for (double bad : {1e15, -1e15, 1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(Currency::fromDouble(bad), std::overflow_error) << bad;
  EXPECT_DOUBLE_EQ(c("123.4567").toDouble(), 123.4567);
}

TEST(Currency, Arithmetic) {
  EXPECT_EQ(c("1.5") + c("2.25"), c("3.75"));
  EXPECT_EQ(c("1.5") - c("2.25"), c("-0.75"));
  EXPECT_EQ(-c("1.5"), c("-1.5"));
  // The product of two raw counts is rescaled by 10000. For 1.5 times 1.5, 15000 × 15000 / 10000 =
  // 22500, which is 2.25.
  EXPECT_EQ(c("1.5") * c("1.5"), c("2.25"));
  EXPECT_EQ(c("0.0001") * c("0.5"), c("0"));        // 0.00005: half to even
  EXPECT_EQ(c("0.0003") * c("0.5"), c("0.0002"));   // 0.00015: half to even
  EXPECT_EQ(c("-0.0003") * c("0.5"), c("-0.0002"));
  EXPECT_EQ(c("12.3456") * 3, c("37.0368"));
  EXPECT_EQ(3 * c("12.3456"), c("37.0368"));
  EXPECT_EQ(c("100") * 0.15, c("15"));
  EXPECT_EQ(c("0.001") * 0.05, c("0"));             // 0.00005 exactly as meant
  EXPECT_EQ(c("0.003") * 0.05, c("0.0002"));
  // 100000 / 3 is 33333.33, which rounds to 33333. The half cases below (1/2 raw becomes 0, 3/2
  // raw becomes 2) go to even.
  EXPECT_EQ(c("10") / 3, c("3.3333"));
  EXPECT_EQ(c("-10") / 3, c("-3.3333"));
  EXPECT_EQ(c("0.0001") / 2, c("0"));
  EXPECT_EQ(c("0.0003") / 2, c("0.0002"));
  EXPECT_EQ(c("-0.0003") / 2, c("-0.0002"));
  EXPECT_EQ(c("10") / 4.0, c("2.5"));
  EXPECT_EQ(c("1") / 0.3, c("3.3333"));
  EXPECT_EQ(c("1") / 1e25, c("0"));
  // 0.0001 divided by this double is about 0.81000000737, which rounds at the fourth decimal to
  // 0.8100.
  EXPECT_EQ(c("0.0001") / 0.00012345678901234567, c("0.8100"));
  // Default construction is zero. The chain gives 0 + 5 − 1.25 = 3.75, then × 2 = 7.5, then ÷ 3 =
  // 2.5.
  Currency total;
  total += c("5");
  total -= c("1.25");
  total *= c("2");
  total /= int64_t(3);
  EXPECT_EQ(total, c("2.5"));
}

TEST(Currency, ComparisonsAndTotalOrder) {
  EXPECT_LT(c("-1"), c("0.0001"));
  EXPECT_GT(c("2"), c("1.9999"));
  EXPECT_EQ(c("1.50"), c("1.5"));
  EXPECT_NE(c("1.5"), c("1.5001"));
  EXPECT_EQ(Currency(), c("0"));
  EXPECT_EQ(Currency::fromInt(-42), c("-42"));
  // The static_assert only compiles if fromRaw and raw are both constexpr.
  static_assert(Currency::fromRaw(5).raw() == 5);
}

TEST(Currency, OverflowThrowsAndDivisionByZeroIsRefused) {
  const Currency max = Currency::fromRaw(kMax), min = Currency::fromRaw(kMin);
  EXPECT_THROW(max + Currency::fromRaw(1), std::overflow_error);
  EXPECT_THROW(min - Currency::fromRaw(1), std::overflow_error);
  EXPECT_THROW(-min, std::overflow_error);
  EXPECT_THROW(max * 2, std::overflow_error);
  EXPECT_THROW(max * c("1.0001"), std::overflow_error);
  EXPECT_THROW(max * 1.5, std::overflow_error);
  EXPECT_THROW(c("1") * 1e30, std::overflow_error);
  EXPECT_THROW(c("1000") / 1e-20, std::overflow_error);
  // kMax/10000 + 1 whole units need a raw count above kMax.
  EXPECT_THROW(Currency::fromInt(kMax / 10000 + 1), std::overflow_error);
  EXPECT_THROW(c("1") / 0, std::domain_error);
  EXPECT_THROW(c("1") / 0.0, std::domain_error);
  EXPECT_EQ(min.toString(), "-922337203685477.5808");
  // −kMax fits in an int64, but negating kMin does not, so only the second division overflows.
  EXPECT_EQ(max / -1, Currency::fromRaw(-kMax));
  EXPECT_THROW(min / -1, std::overflow_error);
}
