#pragma once
// What a report reads its rows from. The report engine knows nothing of the program's datasets:
// the program adapts its dataset to this interface, and tests use MemoryDataSource.
//
// The engine calls first() before it walks a data band over the source (and once when the report
// starts, so that fields used outside data bands show the first row), then value() for the fields
// the template uses and next() until eof(). A detail band walks its source again for every row of
// its master band; an adapter that keeps master and detail linked restricts the detail rows in
// first() to those of the master's current row.
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/Value.h"

namespace report {

class DataSource {
public:
  virtual ~DataSource() = default;
  virtual void first() = 0;
  virtual void next() = 0;
  virtual bool eof() const = 0;
  // The index of a field, letter case ignored; -1 when the source has no such field.
  virtual int fieldIndex(std::string_view name) const = 0;
  // The value of a field of the current row.
  virtual Value value(int index) const = 0;
};

// Rows held in memory: a list of field names and rows of values in that order.
class MemoryDataSource : public DataSource {
public:
  MemoryDataSource() = default;
  explicit MemoryDataSource(std::vector<std::string> fields,
                            std::vector<std::vector<Value>> rows = {});

  void addRow(std::vector<Value> row);  // shorter rows are filled with nulls
  size_t rowCount() const { return rows_.size(); }

  void first() override { pos_ = 0; }
  void next() override { ++pos_; }
  bool eof() const override { return pos_ >= rows_.size(); }
  int fieldIndex(std::string_view name) const override;
  Value value(int index) const override;

private:
  std::vector<std::string> fields_;
  std::vector<std::vector<Value>> rows_;
  size_t pos_ = 0;
};

// Letter case ignored for ASCII letters (field, variable, band and function names).
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace report
