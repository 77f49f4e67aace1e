/*
 * Byte-level string helpers: splitting through the library's ExtractToken, ASCII upper-casing,
 * trimming, strict integer parsing and case-insensitive replacing.
 */
#include "core/CoreText.h"

#include <charconv>

#include "library/T11.h"

namespace core_text {

std::vector<std::string> Tokens(std::string_view Text, std::string_view Delims) {
  std::vector<std::string> tokens;
  const TSysCharSet delims(Delims);
  // ExtractToken shortens rest on each pass; the loop ends when rest is empty, so an empty Text
  // gives no tokens.
  for (std::string rest(Text), token; !rest.empty();) {
    ExtractToken(rest, delims, token);
    tokens.push_back(token);
  }
  return tokens;
}

std::string UpperAscii(std::string Text) {
  for (auto& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Text;
}

std::string Trim(std::string_view Text) {
  std::size_t b = 0, e = Text.size();
  while (b < e && static_cast<unsigned char>(Text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(Text[e - 1]) <= ' ') --e;
  return std::string(Text.substr(b, e - b));
}

bool IsBlank(std::string_view Text) { return ::IsBlank(Text); }

std::optional<long long> ToInt(std::string_view Text) {
  long long value = 0;
  const auto* end = Text.data() + Text.size();
  auto [ptr, ec] = std::from_chars(Text.data(), end, value);
  // Rejects empty text and any other character, so "12a", " 12" and "+12" fail, as do values
  // beyond long long.
  if (Text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string ReplaceAllNoCase(std::string_view Text, std::string_view From, std::string_view To) {
  if (From.empty()) return std::string(Text);
  // Upper-casing ASCII keeps byte positions, so offsets found in the upper-cased copies cut the
  // original Text at the same places.
  const auto upperText = UpperAscii(std::string(Text));
  const auto upperFrom = UpperAscii(std::string(From));
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto hit = upperText.find(upperFrom, pos);
    if (hit == std::string::npos) break;
    out.append(Text.substr(pos, hit - pos));
    out.append(To);
    pos = hit + From.size();
  }
  out.append(Text.substr(pos));
  return out;
}

}  // namespace core_text
