#pragma once
// The Settings table kept in memory, for tests of the settings logic.
#include <map>
#include <utility>

#include "core/AppSettings.h"
#include "core/CoreText.h"

class MemorySettingsStore : public TSettingsStore {
public:
  std::optional<std::string> Find(const std::string& Name, int UserID) override {
    auto it = rows.find({UserID, core_text::UpperAscii(Name)});
    if (it == rows.end()) return std::nullopt;
    return it->second;
  }
  void Put(const std::string& Name, const std::string& Value, int UserID) override {
    rows[{UserID, core_text::UpperAscii(Name)}] = Value;
  }
  std::map<std::pair<int, std::string>, std::string> rows;
};
