#pragma once
// Text helpers shared by the T11 sources (not part of the unit's interface).
#include <string>
#include <string_view>

namespace t11text {

// Decodes the character at Pos (Pos < S.size()) into C and gives its length in bytes; an invalid
// byte is one character U+FFFD.
size_t NextCodePoint(std::string_view S, size_t Pos, char32_t& C);
void AppendUtf8(std::string& Out, char32_t C);
// The text's code points with Unicode simple case folding.
std::u32string FoldCase(std::string_view S);
bool SameTextNoCase(std::string_view A, std::string_view B);
// The platform's general number text ("1.5", "1E20").
std::string FloatToText(double Value);

}  // namespace t11text

namespace t11text {
// The platform's integer reading (see StrToIntZ); false for anything that is no integer.
bool TryStrToInt(std::string_view S, int& Value);
}  // namespace t11text
