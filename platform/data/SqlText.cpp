/*
 * Scans PostgreSQL SQL text, telling code apart from strings, quoted names, comments and
 * dollar-quoted bodies. skipQuoted finds where such a region ends, and forEachCode walks the text
 * jumping over those regions. As a result, splitting at ';', counting and numbering '?'
 * placeholders and stripping a schema prefix all act on code alone. splitStatements returns views
 * into its input, which must outlive them.
 */
#include "platform/data/SqlText.h"

namespace data::sql {

namespace {

// Bytes from 0x80 up count as identifier letters, so UTF-8 names scan as words.
bool isIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
// Digits and '$' may continue an identifier but not start one, which is what keeps "$1" from
// reading as a dollar-quote tag.
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Where a quoted region (string, quoted name, comment, dollar-quoted body) that starts at `i` ends
// (the index just after it); `i` itself when no such region starts there. An unclosed region runs
// to the end of the text.
size_t skipQuoted(std::string_view s, size_t i) {
  const size_t n = s.size();
  const char c = s[i];
  // An E string or a dollar quote starts a region only when it is not the continuation of a word:
  // the e of "code'x'" and the $ of "price$x$" are code.
  const bool afterIdent = i > 0 && isIdentChar(s[i - 1]);
  if (c == '\'' || c == '"') {
    for (size_t j = i + 1; j < n; ++j) {
      if (s[j] == c) {
        // A doubled quote stands for one quote inside the region, so 'it''s' ends after the final
        // quote.
        if (j + 1 < n && s[j + 1] == c) {
          ++j;  // doubled quote inside
          continue;
        }
        return j + 1;
      }
    }
    return n;
  }
  if ((c == 'E' || c == 'e') && !afterIdent && i + 1 < n && s[i + 1] == '\'') {
    for (size_t j = i + 2; j < n; ++j) {
      // In an E string a backslash skips the next character, so E'a\'b' ends after b'.
      if (s[j] == '\\') {
        ++j;
      } else if (s[j] == '\'') {
        if (j + 1 < n && s[j + 1] == '\'') {
          ++j;
          continue;
        }
        return j + 1;
      }
    }
    return n;
  }
  if (c == '-' && i + 1 < n && s[i + 1] == '-') {
    size_t e = s.find('\n', i + 2);
    return e == std::string_view::npos ? n : e + 1;
  }
  if (c == '/' && i + 1 < n && s[i + 1] == '*') {
    int depth = 1;
    for (size_t j = i + 2; j < n; ++j) {
      if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') {
        ++depth;
        ++j;
      } else if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') {
        ++j;
        if (--depth == 0) return j + 1;
      }
    }
    return n;
  }
  if (c == '$' && !afterIdent) {
    size_t j = i + 1;
    // A tag is $$ or $name$, and the body runs to the next identical tag. For "$1" the scan stops
    // at the digit, no '$' follows, and i is returned, so the text is treated as code.
    if (j < n && isIdentStart(s[j])) {
      while (j < n && isIdentChar(s[j]) && s[j] != '$') ++j;
    }
    if (j < n && s[j] == '$') {
      std::string_view tag = s.substr(i, j - i + 1);
      size_t e = s.find(tag, j + 1);
      return e == std::string_view::npos ? n : e + tag.size();
    }
  }
  return i;
}

// Calls f(i) for every index of the text that is SQL code.
template <class F>
void forEachCode(std::string_view s, F f) {
  for (size_t i = 0; i < s.size();) {
    size_t j = skipQuoted(s, i);
    if (j != i) {
      i = j;
      continue;
    }
    // f is never called with an index inside a skipped region.
    f(i);
    ++i;
  }
}

bool startsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
  // at must not pass the end of s; the subtraction is unsigned.
  if (s.size() - at < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    char a = s[at + k], b = prefix[k];
    // Only ASCII letters are folded to lower case.
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// Each ';' in code ends a statement, and the text after the last one is returned too. "a;b;"
// therefore gives "a", "b" and "", and empty input gives one empty view. The pieces are not
// trimmed.
std::vector<std::string_view> splitStatements(std::string_view script) {
  std::vector<std::string_view> out;
  size_t start = 0;
  forEachCode(script, [&](size_t i) {
    if (script[i] == ';') {
      out.push_back(script.substr(start, i - start));
      start = i + 1;
    }
  });
  out.push_back(script.substr(start));
  return out;
}

int countPlaceholders(std::string_view sql) {
  int count = 0;
  forEachCode(sql, [&](size_t i) { count += sql[i] == '?'; });
  return count;
}

// Placeholders are numbered in order of appearance, and those in quotes stay: "a = ? AND b = '?'"
// becomes "a = $1 AND b = '?'".
std::string numberPlaceholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  size_t copied = 0;
  int number = 0;
  forEachCode(sql, [&](size_t i) {
    if (sql[i] != '?') return;
    out.append(sql.substr(copied, i - copied));
    out += '$';
    out += std::to_string(++number);
    copied = i + 1;
  });
  out.append(sql.substr(copied));
  return out;
}

// Removes "schema." before names in code, ignoring case. The text before the prefix must not end
// in an identifier character or '.', and the text after it must start a name or a quoted name.
// With "public", "public.t" becomes "t", while "mypublic.t", "x.public.t" and "public.1" stay.
// Returns false and leaves out unchanged when nothing is removed.
bool stripSchemaPrefix(std::string_view sql, std::string_view schema, std::string& out) {
  std::string prefix = std::string(schema) + ".";
  // Most texts have no prefix at all: look before copying anything.
  bool any = false;
  for (size_t i = 0; !any && i + prefix.size() <= sql.size(); ++i)
    any = startsWithNoCase(sql, i, prefix);
  if (!any) return false;

  std::string result;
  result.reserve(sql.size());
  size_t copied = 0;
  bool changed = false;
  forEachCode(sql, [&](size_t i) {
    if (i < copied || !startsWithNoCase(sql, i, prefix)) return;
    if (i > 0 && (isIdentChar(sql[i - 1]) || sql[i - 1] == '.')) return;
    size_t next = i + prefix.size();
    if (next >= sql.size() || !(isIdentStart(sql[next]) || sql[next] == '"')) return;
    result.append(sql.substr(copied, i - copied));
    copied = next;
    changed = true;
  });
  if (!changed) return false;
  result.append(sql.substr(copied));
  out = std::move(result);
  return true;
}

// Wraps the text in single quotes and doubles each quote inside it, so it's becomes 'it''s'.
std::string quoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace data::sql
