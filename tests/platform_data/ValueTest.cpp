/*
 * Checks the variant Value type: empty versus null, conversion between integer, float, currency,
 * boolean, text, date-time and bytes, the exact message of a refused conversion, date-time as a
 * separate type, and byte-exact storage of text and bytes.
 */
#include <gtest/gtest.h>

#include "platform/data/Error.h"
#include "platform/data/Value.h"

using data::Currency;
using data::Value;
using data::ValueType;

namespace {

TEST(Value, EmptyAndNullAreApartButReadAsNothing) {
  Value empty, null = Value::null();
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.isNull());
  EXPECT_TRUE(null.isNull());
  // Empty and null differ under equality, yet every reader below turns both into zero, false or
  // empty text.
  EXPECT_NE(empty, null);
  for (const Value& v : {empty, null}) {
    EXPECT_EQ(v.asInteger(), 0);
    EXPECT_EQ(v.asFloat(), 0.0);
    EXPECT_EQ(v.asCurrency(), Currency{});
    EXPECT_FALSE(v.asBoolean());
    EXPECT_EQ(v.asString(), "");
    EXPECT_EQ(v.asDateTime(), 0.0);
  }
}

TEST(Value, ConvertsBetweenTypes) {
  struct Case {
    Value v;
    int64_t integer;
    double floating;
    int64_t currencyRaw;
    bool boolean;
    const char* text;
  };
  // A float or currency read as an integer rounds half to even, so 2.5 gives 2 and 3.5 gives 4.
  // Text is trimmed for numbers but asString returns it as stored, and the float 0.1 + 0.2 prints
  // as "0.3".
  const Case cases[] = {
      {Value(true), 1, 1.0, 10000, true, "True"},
      {Value(false), 0, 0.0, 0, false, "False"},
      {Value(42), 42, 42.0, 420000, true, "42"},
      {Value(-7LL), -7, -7.0, -70000, true, "-7"},
      {Value(42.0), 42, 42.0, 420000, true, "42"},
      {Value(2.5), 2, 2.5, 25000, true, "2.5"},  // half to even
      {Value(3.5), 4, 3.5, 35000, true, "3.5"},
      {Value(0.1 + 0.2), 0, 0.1 + 0.2, 3000, true, "0.3"},
      {Value(Currency::fromRaw(123456)), 12, 12.3456, 123456, true, "12.3456"},
      {Value(Currency::fromRaw(25000)), 2, 2.5, 25000, true, "2.5"},
      {Value(" 17 "), 17, 17.0, 170000, true, " 17 "},
      {Value("12.5"), 12, 12.5, 125000, true, "12.5"},
      {Value("0"), 0, 0.0, 0, false, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.v));
    EXPECT_EQ(c.v.asInteger(), c.integer);
    EXPECT_DOUBLE_EQ(c.v.asFloat(), c.floating);
    EXPECT_EQ(c.v.asCurrency().raw(), c.currencyRaw);
    EXPECT_EQ(c.v.asBoolean(), c.boolean);
    EXPECT_EQ(c.v.asString(), c.text);
  }
  EXPECT_TRUE(Value("TRUE").asBoolean());
  EXPECT_FALSE(Value("false").asBoolean());
}

TEST(Value, WrongTypesThrowAClearError) {
  try {
    Value("abc").asInteger();
    FAIL() << "no error";
  } catch (const data::ConversionError& e) {
    // The message names the source type and the source text as well as the target.
    EXPECT_STREQ(e.what(), "Could not convert Text 'abc' to an integer.");
  }
  // Empty text is refused, unlike an empty Value, which reads as 0.
  EXPECT_THROW(Value("").asFloat(), data::ConversionError);
  EXPECT_THROW(Value("1,5").asCurrency(), data::ConversionError);
  EXPECT_THROW(Value("yes please").asBoolean(), data::ConversionError);
  EXPECT_THROW(Value(1e30).asInteger(), data::ConversionError);
  EXPECT_THROW(Value(1e30).asCurrency(), data::ConversionError);
  EXPECT_THROW(Value(data::Bytes{1, 2}).asInteger(), data::ConversionError);
  EXPECT_THROW(Value(true).asDateTime(), data::ConversionError);
}

TEST(Value, DateTimesAreTheirOwnType) {
  Value dt = Value::fromDateTime(45366.5);  // 2024-03-15 12:00
  EXPECT_EQ(dt.type(), ValueType::DateTime);
  // A date-time does not equal a float holding the same number, because equality also compares the
  // type.
  EXPECT_NE(dt, Value(45366.5));
  EXPECT_EQ(dt.asString(), "2024-03-15 12:00:00");
  EXPECT_EQ(Value("2024-03-15 12:00").asDateTime(), 45366.5);
  EXPECT_EQ(Value(45366).asDateTime(), 45366.0);
}

TEST(Value, TextKeepsUtf8AndBytesKeepEveryByte) {
  Value arabic("نادي صحي; 'O''Brien'");
  EXPECT_EQ(arabic.asString(), "نادي صحي; 'O''Brien'");
  data::Bytes b{0, 255, 10, 0};
  EXPECT_EQ(Value(b).asBytes(), b);
  // The size includes the zero bytes, so they are not taken as the end of the text.
  EXPECT_EQ(Value(b).asString().size(), 4u);
}

}  // namespace
