#pragma once
// Small lexical tools on SQL texts. They know where the text is SQL code and where it is a string
// literal ('...' with '' inside, E'...' with backslash escapes), a quoted name ("..."), a
// comment (-- to the end of the line, /* ... */) or a dollar-quoted body ($$...$$, $tag$...$tag$),
// so that a ';' or a '?' inside a literal, a name or a comment is never taken for SQL.

#include <string>
#include <string_view>
#include <vector>

namespace data::sql {

// The statements of a script, cut at each ';' in SQL code. The pieces are returned as they stand
// (not trimmed); blank pieces are kept, callers skip them.
std::vector<std::string_view> splitStatements(std::string_view script);

// The number of '?' parameter markers in SQL code.
int countPlaceholders(std::string_view sql);

// The text with its '?' parameter markers numbered $1, $2, ... (PostgreSQL's markers).
std::string numberPlaceholders(std::string_view sql);

// Removes a schema prefix ("dbo.") written before a name in SQL code, letter case ignored:
// "select dbo.IntToDateStr(d) from dbo.Cust" gives "select IntToDateStr(d) from Cust". Returns
// false, leaving `out` untouched, when the text has no such prefix.
bool stripSchemaPrefix(std::string_view sql, std::string_view schema, std::string& out);

// A text as an SQL string literal: in single quotes, each quote doubled. The one way user text may
// enter SQL when it cannot be bound as a parameter.
std::string quoteText(std::string_view text);

}  // namespace data::sql
