#pragma once
// The two engines' connections, made by data::connect(). Internal to the data layer.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/data/Connection.h"

namespace data::detail {

std::unique_ptr<Connection> openSqlite(const ConnectionParams& params);
std::unique_ptr<Connection> openPostgres(const ConnectionParams& params);

// The category of a value type: texts, numbers, and the rest.
TypeCategory categoryOf(ValueType type);

// ASCII letters compared without regard to case (SQL names, keys, "True").
inline bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The declared length in a type name such as "varchar(50)"; 0 when there is none.
int declaredLength(std::string_view typeName);

}  // namespace data::detail
