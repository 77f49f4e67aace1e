#pragma once
// Comment removal for the SQL scripts the database set-up runs.

#include <string>
#include <string_view>

// Removes the comments of an SQL script, in two passes:
//  1. every block from "/*" to the first "*/" after it (both marks included), again and again from
//     the start of the text, until a "/*" has no "*/" after it;
//  2. from every "//" up to, not including, the next CR or LF (or to the end of the text).
// Quotes are not looked at: a "//" or "/*" inside a string literal is removed like a comment, so
// scripts that go through here keep such texts out of their literals.
std::string StripSQLComments(std::string_view Script);
