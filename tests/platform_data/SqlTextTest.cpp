/*
 * Checks SQL text helpers that scan only the code parts of a script, skipping quoted strings,
 * quoted names, comments and dollar-quoted bodies. The helpers split a script at semicolons,
 * number '?' placeholders, strip a schema prefix, and quote a literal.
 */
#include <gtest/gtest.h>

#include "platform/data/SqlText.h"

namespace sql = data::sql;

namespace {

// Copies each view into a string so that results can be compared with vector literals.
std::vector<std::string> split(std::string_view script) {
  std::vector<std::string> out;
  for (auto piece : sql::splitStatements(script)) out.emplace_back(piece);
  return out;
}

TEST(SqlText, SplitsOnlyAtSemicolonsInCode) {
  using V = std::vector<std::string>;
  // Pieces are neither trimmed nor dropped: the empty piece between ";;" and the trailing " " both
  // stay.
  EXPECT_EQ(split("a;;b; "), (V{"a", "", "b", " "}));
  EXPECT_EQ(split("insert into t values ('x;y');select 1"),
            (V{"insert into t values ('x;y')", "select 1"}));
  EXPECT_EQ(split("select 'it''s;' ; x"), (V{"select 'it''s;' ", " x"}));
  EXPECT_EQ(split("select \"a;b\" from t"), (V{"select \"a;b\" from t"}));
  EXPECT_EQ(split("a -- no; cut\n;b"), (V{"a -- no; cut\n", "b"}));
  // Block comments nest, and a dollar quote ends only at the same tag, so "$$" inside "$body$"
  // does not close it. In E'' strings a backslash escapes the quote, and "$1" is a parameter, not
  // a dollar quote.
  EXPECT_EQ(split("a /* x; /* nested; */ y; */;b"), (V{"a /* x; /* nested; */ y; */", "b"}));
  EXPECT_EQ(split("create function f() returns int as $$ select 1; $$ language sql;x"),
            (V{"create function f() returns int as $$ select 1; $$ language sql", "x"}));
  EXPECT_EQ(split("as $body$ a; $$ b; $body$;x"), (V{"as $body$ a; $$ b; $body$", "x"}));
  EXPECT_EQ(split("select E'a\\'; b';c"), (V{"select E'a\\'; b'", "c"}));
  EXPECT_EQ(split("select $1;x"), (V{"select $1", "x"}));
  // An unclosed quote runs to the end: nothing after it is cut.
  EXPECT_EQ(split("select 'open; x"), (V{"select 'open; x"}));
}

TEST(SqlText, NumbersPlaceholdersInCodeOnly) {
  // Placeholders are numbered left to right in code only; a '?' inside quotes or a comment is left
  // alone.
  EXPECT_EQ(sql::numberPlaceholders("insert into t values (?, '?', ?) -- ?\n"),
            "insert into t values ($1, '?', $2) -- ?\n");
  EXPECT_EQ(sql::countPlaceholders("select ? from t where a = ? and b = '?'"), 2);
  EXPECT_EQ(sql::countPlaceholders("select 1"), 0);
}

TEST(SqlText, StripsTheSchemaPrefixBeforeNames) {
  // When nothing is stripped the function returns false and leaves out unchanged, as "untouched"
  // shows.
  std::string out = "untouched";
  EXPECT_FALSE(sql::stripSchemaPrefix("select a from t", "dbo", out));
  EXPECT_EQ(out, "untouched");
  // The prefix is matched without regard to case and only as a whole word before a dot. It is kept
  // inside quotes and comments, after another dot, and inside a longer name.
  ASSERT_TRUE(sql::stripSchemaPrefix(
      "select DBO.IntToDateStr(d), 'dbo.x', x.dbo.y, mydbo.z from dbo.Cust -- dbo.c", "dbo", out));
  EXPECT_EQ(out, "select IntToDateStr(d), 'dbo.x', x.dbo.y, mydbo.z from Cust -- dbo.c");
}

TEST(SqlText, QuotesTextByDoublingQuotes) {
  EXPECT_EQ(sql::quoteText("O'Brien; drop table x"), "'O''Brien; drop table x'");
  EXPECT_EQ(sql::quoteText(""), "''");
}

}  // namespace
