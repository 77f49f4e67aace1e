#pragma once
// Readers of field and variant values that never raise: each catches every conversion error and
// gives its neutral value (0, the empty text, "0" or False). A missing field (nullptr, as
// Dataset::findField gives for a column a query lacks) reads as its neutral value too.
#include <string>

#include "platform/data/Currency.h"
#include "platform/data/Field.h"
#include "platform/data/Value.h"

// The integer value (0 when null); with UseOldValue the value the record had when read, through
// its text (0 when that is no integer).
int FieldAsInt(const data::Field* Field, bool UseOldValue = false);
// The trimmed text of VarAsStrOr0 as an integer; 0 when it is none.
int VarAsInt(const data::Value& Value);
// Decimal text of the integer value; "0" when null.
std::string FieldAsIntStr(const data::Field* Field);
// The text, trimmed; empty when null.
std::string FieldAsStr(const data::Field* Field);
// The text, untrimmed; "0" when blank.
std::string FieldAsStrOr0(const data::Field* Field);
// The value's text (flags "TRUE"/"FALSE"), untrimmed; "0" when blank.
std::string VarAsStrOr0(const data::Value& Value);
// The Boolean value; False when null.
bool FieldAsBool(const data::Field* Field);
// The value converted to a Boolean (numbers: non-zero; texts "True"/"False"); False when null.
bool FieldVariantAsBool(const data::Field* Field);
// True only for the text "TRUE" (trimmed, any case); "1" included, anything else is False.
bool VarAsBool(const data::Value& Value);
// The money value (0 when null); with UseOldValue the old value's text read as a number.
data::Currency FieldAsCurr(const data::Field* Field, bool UseOldValue = false);
// The value's text read as a number, to four decimals.
data::Currency VarAsCurr(const data::Value& Value);
// FieldAsCurr as text; "0" when null.
std::string FieldCurrToStr(const data::Field* Field);
// VarAsCurr as text.
std::string VarCurrToStr(const data::Value& Value);

inline int FieldAsInt(const data::Field& Field, bool UseOldValue = false) {
  return FieldAsInt(&Field, UseOldValue);
}
inline std::string FieldAsIntStr(const data::Field& Field) { return FieldAsIntStr(&Field); }
inline std::string FieldAsStr(const data::Field& Field) { return FieldAsStr(&Field); }
inline std::string FieldAsStrOr0(const data::Field& Field) { return FieldAsStrOr0(&Field); }
inline bool FieldAsBool(const data::Field& Field) { return FieldAsBool(&Field); }
inline bool FieldVariantAsBool(const data::Field& Field) { return FieldVariantAsBool(&Field); }
inline data::Currency FieldAsCurr(const data::Field& Field, bool UseOldValue = false) {
  return FieldAsCurr(&Field, UseOldValue);
}
inline std::string FieldCurrToStr(const data::Field& Field) { return FieldCurrToStr(&Field); }
