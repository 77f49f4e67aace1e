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

// A decimal text ("-12.34567") as Currency, rounded to four decimals half to even; nothing when
// the text is no plain decimal number or does not fit.
std::optional<Currency> decimalToCurrency(std::string_view text);

// The declared length in a type name such as "varchar(50)"; 0 when there is none.
int declaredLength(std::string_view typeName);

}  // namespace data::detail
