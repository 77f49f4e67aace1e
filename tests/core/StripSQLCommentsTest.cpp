#include "core/StripSQLComments.h"

#include <gtest/gtest.h>

namespace {

struct StripCase {
    const char* script;
    const char* expected;
};

class StripSQLCommentsCases : public testing::TestWithParam<StripCase> {};

TEST_P(StripSQLCommentsCases, RemovesBlockThenLineComments)
{
    EXPECT_EQ(StripSQLComments(GetParam().script), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StripSQLCommentsCases,
    testing::Values(
        StripCase{"", ""},
        StripCase{"select 1", "select 1"},
        StripCase{"a /* x */b /* y\r\n z */c", "a b c"},
        // A "*/" before any "/*" stays; so does an opening mark that is never closed.
        StripCase{"a */ b /* c", "a */ b /* c"},
        StripCase{"x */ /* y */ z", "x */  z"},
        // A block whose removal joins two slashes into a new line comment.
        StripCase{"a//\r\nb", "a\r\nb"},
        StripCase{"a/* */ /b\nc", "a /b\nc"},
        StripCase{"a /**/b", "a b"},
        StripCase{"/*/ x */y", "y"},
        // Line comments end before CR or LF; the last one may have no line end.
        StripCase{"a // one\r\nb // two\nc // three", "a \r\nb \nc "},
        StripCase{"a\n//", "a\n"},
        // Quotes are not treated differently.
        StripCase{"insert into t values ('http://x');", "insert into t values ('http:"},
        StripCase{"select '/* not */' from t", "select '' from t"}));

} // namespace
