#pragma once
// Interim stand-ins for the T60 boxes and Base64 (ShowErrorBox, ShowErrorBoxAbort, SelectYesBox,
// SureBox, Base64Encode, Base64Decode) until the unit T60 provides them; they go through the
// library's message boxes interface.
#include <functional>
#include <string>

namespace libboxes {
void ShowErrorBox(const std::string& Msg);
[[noreturn]] void ShowErrorBoxAbort(const std::string& Msg);
void SelectYesBox(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer);
void SureBox(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer);
// T11 generation: title "Error" / "خطأ" by the library's direction.
void ShowError(const std::string& Msg);
[[noreturn]] void ShowErrorAbort(const std::string& Msg);
void SelectYes(const std::string& Msg, bool DefaultYes, std::function<void(bool)> Answer);
bool HasArabicText(const std::string& S);
std::string Base64Encode(const std::string& S);
std::string Base64Decode(const std::string& S);
}  // namespace libboxes
using namespace libboxes;
