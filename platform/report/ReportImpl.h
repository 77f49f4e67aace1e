#pragma once
// Inside of report::Report, shared by Report.cpp, Layout.cpp and PdfExport.cpp (internal to
// platform/report).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/Picture.h"
#include "platform/report/Report.h"

namespace report {

struct PreparedItem {
  const Object* object = nullptr;
  const Band* band = nullptr;
  double x = 0, y = 0, w = 0, h = 0;  // px on the paper
  std::string text;
  std::shared_ptr<Picture> picture;
  std::shared_ptr<QrCode> qr;
};

struct PreparedPage {
  double width = 0, height = 0;  // px
  std::vector<PreparedItem> items;
};

std::string lowerAscii(std::string_view s);

struct Report::Impl {
  struct Variable {
    std::string name;
    std::string source;   // the expression as set
    ExprPtr expr;         // parsed; null when the variable holds a plain value
    Value value;
    std::string error;    // why the expression could not be read
  };

  Template tmpl;
  std::map<std::string, Variable> variables;  // by lower-case name
  std::map<std::string, std::pair<std::string, DataSource*>> sources;  // lower-case name
  std::map<std::string, Function> functions;  // lower-case name
  ValueResolver resolver;
  LogSink log;

  std::vector<PreparedPage> pages;
  bool isPrepared = false;
  std::vector<std::string> warnings;

  void setExpression(std::string_view name, std::string_view expression);
  void warn(const std::string& line);
};

// Evaluates expressions against a report: the resolver, then the variables, then the values the
// layout knows (page and line numbers); fields straight from the sources' current rows.
class ReportContext : public EvalContext {
public:
  explicit ReportContext(Report::Impl& r) : r_(r) {}
  Value name(const Expr& node) override;
  Value field(const Expr& node) override;
  Value aggregate(const Expr& node) override;
  Value call(const Expr& node, std::span<const Value> args) override;

protected:
  // A value of the layout (Page#, Line#, ...) or nothing.
  virtual std::optional<Value> systemValue(std::string_view name);
  Report::Impl& r_;

private:
  int depth_ = 0;  // variables reading variables
};

// Lays the template out into r.pages (Layout.cpp). Throws Error.
void layoutReport(Report::Impl& r);

}  // namespace report
