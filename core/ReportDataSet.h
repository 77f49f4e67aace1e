#pragma once
// A forms' dataset as a report's data source. The report walks the dataset itself (first, next),
// so a screen's handlers that read the dataset's current row while the report is prepared see the
// row being printed; when the adapter goes, the dataset returns to the record it was on.
//
//   TReportDataSet db(Q1);
//   rep.addDataSource("db", db);
//   rep.prepare();
#include <vector>

#include "platform/data/Dataset.h"
#include "platform/report/DataSource.h"

class TReportDataSet : public report::DataSource {
public:
  explicit TReportDataSet(data::Dataset& DataSet);
  ~TReportDataSet() override;
  TReportDataSet(const TReportDataSet&) = delete;
  TReportDataSet& operator=(const TReportDataSet&) = delete;

  void first() override;
  void next() override;
  bool eof() const override;
  int fieldIndex(std::string_view name) const override;
  report::Value value(int index) const override;

private:
  data::Dataset& FDataSet;
  data::Dataset::Bookmark FStart = 0;
  bool FMoved = false;
};

// A value of the data layer as a report reads it: empty and null give Null, currency stays exact
// money, a date-time keeps its day count.
report::Value ToReportValue(const data::Value& Value);
