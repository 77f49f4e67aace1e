#pragma once
// A report: a template with its variables, data sources and functions, prepared into pages and
// exported to PDF. The way a screen prints: load the template, set variables and data sources,
// prepare, export.
//
//   report::Report rep;
//   rep.loadFromFile(folder + "Checkin_List.fr3");         // throws report::Error
//   rep.setValue("_CurDay", dayText);                       // or setVariable(name, expression)
//   rep.addDataSource("db", rows);
//   rep.prepare();                                          // throws report::Error
//   if (auto r = rep.exportPdf(path); !r) show(r.error);
//
// A Report is used by one thread at a time; separate reports may be prepared and exported on
// separate threads at once.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/DataSource.h"
#include "platform/report/Expression.h"
#include "platform/report/Template.h"
#include "platform/report/Value.h"

namespace report {

// A function a template may call, e.g. Time2Str(db."Check_time", True).
using Function = std::function<Value(std::span<const Value> args)>;
// Asked first for every name an expression reads while the report is prepared; returns a value
// to use, or nothing to let the report's variables answer.
using ValueResolver = std::function<std::optional<Value>(std::string_view name)>;
// Where the report writes what it skips (a missing picture) while printing goes on.
using LogSink = std::function<void(const std::string& line)>;

struct ExportResult {
  bool ok = false;
  std::string error;
  explicit operator bool() const { return ok; }
};

// One object as it was placed on a prepared page, for callers and tests that check a layout.
// Positions in px from the paper's top left corner.
struct PlacedObject {
  int page = 0;  // 1-based
  std::string band;
  std::string object;
  Object::Type type = Object::Type::Text;
  double left = 0, top = 0, width = 0, height = 0;
  std::string text;  // texts and QR codes: the text as printed
  bool empty = false;  // a picture or QR code with nothing to show
};

class Report {
public:
  Report();
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Reads a template; throws Error naming the file (and the line and object) when it cannot.
  // After a failure the report holds an empty template and prints nothing.
  void loadFromFile(const std::string& path);
  void loadFromXml(std::string_view xml, const std::string& name);
  // The loaded model, for passes such as mirrorLayout(). Changing it drops a prepared report.
  Template& model();
  const Template& model() const;
  const std::string& fileName() const;

  // Sets a variable to an expression, as templates hold them: "'Club'" is a text, "1" a number,
  // "<db.\"Name\">" a field. A text in quotes that holds unpaired quotes of its own ("'Bob's'")
  // reads as the text between the outer quotes, so that a value with an apostrophe never breaks.
  void setVariable(std::string_view name, std::string_view expression);
  // Sets a variable to a plain value (no expression is read from it).
  void setValue(std::string_view name, Value value);
  bool hasVariable(std::string_view name) const;

  // The source stays owned by the caller and must outlive prepare(). Names ignore letter case.
  void addDataSource(std::string_view name, DataSource& source);
  void registerFunction(std::string_view name, Function f);
  void setValueResolver(ValueResolver r);
  void setLogSink(LogSink sink);

  // Evaluates an expression with the report's variables, functions and the sources' current rows.
  Value calc(std::string_view expression);

  // Lays the template out into pages. Throws Error naming the template and the object when a
  // dataset is missing or an expression fails; then nothing is prepared.
  void prepare();
  bool prepared() const;
  int pageCount() const;
  std::vector<PlacedObject> placedObjects() const;
  // What printing skipped, as also written to the log sink.
  const std::vector<std::string>& warnings() const;

  // Writes the prepared pages to a PDF file: into a temporary file beside it, renamed over the
  // path only when the document is complete. Never leaves a partial file at the path.
  ExportResult exportPdf(const std::string& path) const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace report
