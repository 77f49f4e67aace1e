/*
 * In-memory rows for the report engine, and the ASCII case-insensitive name comparison it uses for
 * field lookup.
 */
#include "platform/report/DataSource.h"

namespace report {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only ASCII A to Z fold, so bytes of non-ASCII letters must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

MemoryDataSource::MemoryDataSource(std::vector<std::string> fields,
                                   std::vector<std::vector<Value>> rows)
    : fields_(std::move(fields)) {
  for (auto& r : rows) addRow(std::move(r));
}

void MemoryDataSource::addRow(std::vector<Value> row) {
  // Padding or cutting every row to the field count lets value() index any valid field without
  // checking the row's length.
  row.resize(fields_.size());
  rows_.push_back(std::move(row));
}

int MemoryDataSource::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (equalsNoCase(fields_[i], name)) return int(i);
  return -1;
}

Value MemoryDataSource::value(int index) const {
  // Past the last row, or for fieldIndex's -1, an empty Value is returned instead of throwing.
  if (eof() || index < 0 || size_t(index) >= fields_.size()) return {};
  return rows_[pos_][size_t(index)];
}

}  // namespace report
