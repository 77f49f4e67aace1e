#pragma once
// A small streaming JSON writer for the answers to the browser. It writes straight into one
// string, so building an answer costs no tree of nodes; keys and values are escaped as JSON needs.
#include <cstdint>
#include <string>
#include <string_view>

namespace web {

class JsonWriter {
public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view k);
  JsonWriter& value(std::string_view s);
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(bool b);
  JsonWriter& value(int v) { return value(static_cast<int64_t>(v)); }
  JsonWriter& value(int64_t v);
  JsonWriter& value(double v);
  JsonWriter& null();
  // A value that is already JSON text (written by another JsonWriter).
  JsonWriter& raw(std::string_view json);

  template <class T>
  JsonWriter& field(std::string_view k, const T& v) { key(k); return value(v); }

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }
  void reserve(size_t n) { out_.reserve(n); }

  static void escape(std::string& out, std::string_view s);

private:
  void separate();
  std::string out_;
  bool needComma_ = false;
};

}  // namespace web
