#pragma once
// Text helpers the core services share.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core_text {

// The tokens of Text as ExtractToken takes them one after another: one leading delimiter is
// skipped, then a token runs up to the next delimiter (so two delimiters in a row give an empty
// token). Delims is a set of single-byte characters; the text is read by characters.
std::vector<std::string> Tokens(std::string_view Text, std::string_view Delims);

std::string UpperAscii(std::string Text);
std::string Trim(std::string_view Text);
// The library's IsBlank.
bool IsBlank(std::string_view Text);

// The whole text as a decimal integer (optional leading '-'); nothing otherwise.
std::optional<long long> ToInt(std::string_view Text);

// Every occurrence of From replaced by To, From compared ignoring ASCII case.
std::string ReplaceAllNoCase(std::string_view Text, std::string_view From, std::string_view To);

}  // namespace core_text
