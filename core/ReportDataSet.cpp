/*
 * Adapts a data-layer dataset to the report's data-source interface. Moving, end tests and field
 * lookups go straight to the dataset, and values are converted through ToReportValue. On its first
 * rewind the adapter remembers the user's record, and its destructor returns the dataset there.
 */
#include "core/ReportDataSet.h"

TReportDataSet::TReportDataSet(data::Dataset& DataSet) : FDataSet(DataSet) {}

TReportDataSet::~TReportDataSet() {
  // An adapter that was never rewound did not move the dataset, so nothing is restored.
  if (!FMoved) return;
  try {
    if (FDataSet.bookmarkValid(FStart)) FDataSet.gotoBookmark(FStart);
  } catch (...) {
    // Going back to the user's record is a courtesy; a dataset that refuses keeps its place.
  }
}

void TReportDataSet::first() {
  if (!FDataSet.active()) return;
  if (!FMoved) {
    // The bookmark is taken only on the first rewind; later passes of the report keep the user's
    // original record.
    FStart = FDataSet.bookmark();
    FMoved = true;
  }
  FDataSet.first();
}

void TReportDataSet::next() {
  if (FDataSet.active()) FDataSet.next();
}

// An inactive dataset counts as ended, so a report's loop over it runs zero times.
bool TReportDataSet::eof() const { return !FDataSet.active() || FDataSet.eof(); }

int TReportDataSet::fieldIndex(std::string_view name) const {
  for (int i = 0; i < FDataSet.fieldCount(); ++i)
    if (report::equalsNoCase(FDataSet.field(i).fieldName(), name)) return i;
  return -1;
}

report::Value TReportDataSet::value(int index) const {
  // An inactive dataset or an index out of range gives a Null value rather than failing.
  if (!FDataSet.active() || index < 0 || index >= FDataSet.fieldCount()) return {};
  return ToReportValue(FDataSet.field(index).value());
}

report::Value ToReportValue(const data::Value& Value) {
  switch (Value.type()) {
    case data::ValueType::Empty:
    case data::ValueType::Null: return {};
    case data::ValueType::Boolean: return report::Value(Value.boolean());
    case data::ValueType::Integer: return report::Value(Value.integer());
    case data::ValueType::Float: return report::Value(Value.floating());
    case data::ValueType::Currency: return report::Value::money(Value.currency().raw());
    case data::ValueType::Text: return report::Value(Value.text());
    case data::ValueType::DateTime: return report::Value::dateTime(Value.dateTime());
    case data::ValueType::Bytes: return report::Value(report::Bytes(Value.bytes()));
  }
  return {};
}
