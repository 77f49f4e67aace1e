/*
 * Appends JSON tokens to one string. A single needComma_ flag records whether the last thing
 * written was a complete value, so separate() puts a comma before the next value, key or opening
 * bracket. Callers must pair begin and end calls and write a key before each object member
 * themselves, because nothing checks the nesting.
 */
#include "platform/web/Json.h"

#include <cmath>
#include <cstdio>

namespace web {

void JsonWriter::separate() {
  if (needComma_) out_ += ',';
  needComma_ = false;
}

JsonWriter& JsonWriter::beginObject() { separate(); out_ += '{'; return *this; }
JsonWriter& JsonWriter::endObject() { out_ += '}'; needComma_ = true; return *this; }
JsonWriter& JsonWriter::beginArray() { separate(); out_ += '['; return *this; }
JsonWriter& JsonWriter::endArray() { out_ += ']'; needComma_ = true; return *this; }

JsonWriter& JsonWriter::key(std::string_view k) {
  separate();
  out_ += '"';
  escape(out_, k);
  // A key leaves needComma_ false, so the value that follows comes right after the colon with no
  // comma.
  out_ += "\":";
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
  separate();
  out_ += '"';
  escape(out_, s);
  out_ += '"';
  needComma_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(bool b) {
  separate();
  out_ += b ? "true" : "false";
  needComma_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(int64_t v) {
  separate();
  out_ += std::to_string(v);
  needComma_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(double v) {
  separate();
  if (std::isfinite(v)) {
    char buf[32];
    // %.17g gives enough digits for a double to read back as the same value. NaN and the
    // infinities, which JSON cannot spell, become null.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out_ += buf;
  } else {
    out_ += "null";
  }
  needComma_ = true;
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  needComma_ = true;
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  separate();
  out_ += json;
  needComma_ = true;
  return *this;
}

void JsonWriter::escape(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

}  // namespace web
