/*
 * Reads dataset fields and loose values without letting errors out. Each conversion runs inside
 * Safe, so any exception becomes the neutral result. Texts pass through CoreText's trim and strict
 * integer parsing. Money typed as text goes through TextToCurr, which accepts a comma as decimal
 * point.
 */
#include "core/FieldReaders.h"

#include <cmath>
#include <limits>

#include "core/CoreText.h"
#include "library/T11.h"

namespace {

// Runs Read; any exception gives Neutral. The readers' promise is that nothing escapes them.
template <class T, class F>
T Safe(F&& Read, T Neutral) {
  try {
    return Read();
  } catch (...) {
    return Neutral;
  }
}

int ToInt32(int64_t Value) {
  // Out-of-range values give 0 rather than a wrapped number: 3000000000 reads as 0, not as a
  // negative value.
  if (Value < std::numeric_limits<int>::min() || Value > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(Value);
}

// A number typed as text ('.' or ',' as the decimal point) to four decimals; 0 when it is none.
data::Currency TextToCurr(const std::string& Text) {
  std::string normal = core_text::Trim(Text);
  for (auto& c : normal)
    if (c == ',') c = '.';
  if (auto exact = data::Currency::parse(normal)) return *exact;
  char* end = nullptr;
  // When the exact parse fails, strtod tries. Leftover characters, empty text, infinity or NaN
  // give 0; otherwise the double is converted.
  const double value = std::strtod(normal.c_str(), &end);
  if (normal.empty() || *end || !std::isfinite(value)) return {};
  return data::Currency::fromDouble(value);
}

}  // namespace

int FieldAsInt(const data::Field* Field, bool UseOldValue) {
  if (!Field) return 0;
  return Safe(
      [&] {
        if (UseOldValue) {
          const auto old = Field->oldValue();
          if (old.isNullOrEmpty()) return 0;
          // The old value is read through its text, so "12.0" gives 0 while " 12 " gives 12.
          const auto value = core_text::ToInt(core_text::Trim(old.asString()));
          return value ? ToInt32(*value) : 0;
        }
        // The current value goes through asInteger instead, so it follows the field's own
        // conversion.
        return Field->isNull() ? 0 : ToInt32(Field->asInteger());
      },
      0);
}

int VarAsInt(const data::Value& Value) {
  const auto value = core_text::ToInt(core_text::Trim(VarAsStrOr0(Value)));
  return value ? ToInt32(*value) : 0;
}

std::string FieldAsIntStr(const data::Field* Field) {
  if (!Field) return "0";
  return Safe([&] { return Field->isNull() ? std::string("0") : std::to_string(Field->asInteger()); },
              std::string("0"));
}

std::string FieldAsStr(const data::Field* Field) {
  if (!Field) return {};
  return Safe([&] { return Field->isNull() ? std::string() : core_text::Trim(Field->asString()); },
              std::string());
}

std::string FieldAsStrOr0(const data::Field* Field) {
  if (!Field) return "0";
  return Safe(
      [&] {
        const auto text = Field->isNull() ? std::string() : Field->asString();
        return core_text::IsBlank(text) ? std::string("0") : text;
      },
      std::string("0"));
}

std::string VarAsStrOr0(const data::Value& Value) {
  return Safe(
      [&] {
        const auto text = Value.isNullOrEmpty() ? std::string() : VarToText(Value);
        return core_text::IsBlank(text) ? std::string("0") : text;
      },
      std::string("0"));
}

bool FieldAsBool(const data::Field* Field) {
  if (!Field) return false;
  return Safe([&] { return !Field->isNull() && Field->asBoolean(); }, false);
}

bool FieldVariantAsBool(const data::Field* Field) {
  if (!Field) return false;
  return Safe(
      [&] {
        const auto value = Field->value();
        if (value.isNullOrEmpty()) return false;
        // A text value is first checked for "TRUE"/"FALSE" in any case. Any other text falls to
        // asBoolean; if that throws, Safe gives false.
        if (value.type() == data::ValueType::Text) {
          const auto upper = core_text::UpperAscii(core_text::Trim(value.text()));
          if (upper == "TRUE") return true;
          if (upper == "FALSE") return false;
        }
        return value.asBoolean();
      },
      false);
}

bool VarAsBool(const data::Value& Value) {
  // "yes" and a blank value (read as "0") give false as well.
  return core_text::UpperAscii(core_text::Trim(VarAsStrOr0(Value))) == "TRUE";
}

data::Currency FieldAsCurr(const data::Field* Field, bool UseOldValue) {
  if (!Field) return {};
  return Safe(
      [&] {
        if (UseOldValue) {
          const auto old = Field->oldValue();
          // Old values are parsed from text, so a comma decimal point is accepted here but not for
          // the current value, which uses asCurrency.
          return old.isNullOrEmpty() ? data::Currency() : TextToCurr(VarToText(old));
        }
        return Field->isNull() ? data::Currency() : Field->asCurrency();
      },
      data::Currency());
}

data::Currency VarAsCurr(const data::Value& Value) {
  return Safe(
      [&] {
        if (Value.isNullOrEmpty()) return data::Currency();
        // Numbers convert directly; only other types go through their text.
        if (Value.isNumber()) return Value.asCurrency();
        return TextToCurr(VarToText(Value));
      },
      data::Currency());
}

std::string FieldCurrToStr(const data::Field* Field) {
  // The null check runs inside Safe with true as its fallback, so a field that throws on isNull
  // also gives "0".
  if (!Field || Safe([&] { return Field->isNull(); }, true)) return "0";
  return FieldAsCurr(Field, false).toString();
}

std::string VarCurrToStr(const data::Value& Value) { return VarAsCurr(Value).toString(); }
