/*
 * Report forwards to its Impl, which keeps variables, data sources and functions in maps keyed by
 * lower-case ASCII name, so lookups ignore letter case. ReportContext evaluates expressions
 * against that state: the resolver first, then the variables, then system values. Calls that
 * change the template, variables or sources clear isPrepared. prepare() rebuilds the pages through
 * layoutReport and keeps none if it throws.
 */
#include <cmath>
#include <cstdio>

#include "platform/report/ReportImpl.h"

namespace report {

// Only A to Z change; the bytes of UTF-8 letters are left alone, so non-ASCII names still differ
// by case.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

void Report::Impl::setExpression(std::string_view name, std::string_view expression) {
  Variable v;
  v.name = std::string(name);
  v.source = std::string(expression);
  auto blank = expression.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (blank) {
    v.value = Value();  // an empty variable is null
  } else {
    try {
      v.expr = parseExpression(expression);
    } catch (const Error& e) {
      // A text put between quotes without doubling its own quotes ('Bob's Gym') is that text.
      if (expression.size() >= 2 && expression.front() == '\'' && expression.back() == '\'')
        v.value = Value(std::string(expression.substr(1, expression.size() - 2)));
      else
        v.error = e.what();
    }
  }
  // Replaces any earlier variable of the same name in any letter case, including one set by
  // setValue. A parse error is kept in v.error and thrown only when the variable is read.
  variables[lowerAscii(name)] = std::move(v);
  isPrepared = false;
}

void Report::Impl::warn(const std::string& line) {
  warnings.push_back(line);
  if (log) log(line);
  else std::fprintf(stderr, "report: %s\n", line.c_str());
}

// ---------------------------------------------------------------------------------------------

Value ReportContext::name(const Expr& node) {
  if (r_.resolver)
    if (auto v = r_.resolver(node.name)) return *v;
  auto it = r_.variables.find(lowerAscii(node.name));
  if (it != r_.variables.end()) {
    const Report::Impl::Variable& var = it->second;
    if (!var.error.empty())
      throw Error("variable '" + var.name + "' holds '" + var.source + "', which is no expression: " + var.error);
    if (!var.expr) return var.value;
    // Counts nested variable reads on this context. A cycle such as a reading b reading a stops
    // with this error once 33 reads are nested, and so does any honest chain that deep.
    if (depth_ > 32) throw Error("variable '" + var.name + "' refers to itself");
    ++depth_;
    try {
      Value v = evaluate(*var.expr, *this);
      --depth_;
      return v;
    } catch (...) {
      --depth_;
      throw;
    }
  }
  if (auto v = systemValue(node.name)) return *v;
  throw Error("unknown variable '" + node.name + "'");
}

std::optional<Value> ReportContext::systemValue(std::string_view name) {
  if (equalsNoCase(name, "Date")) {
    DateTime now = nowLocal();
    // The whole days of now are the date and the fraction is the time of day. For example, days
    // 45000.75 gives Date 45000 and Time 0.75.
    return Value::dateTime(std::floor(now.days));
  }
  if (equalsNoCase(name, "Time")) {
    DateTime now = nowLocal();
    return Value::dateTime(now.days - std::floor(now.days));
  }
  return std::nullopt;
}

Value ReportContext::field(const Expr& node) {
  auto it = r_.sources.find(lowerAscii(node.name));
  if (it == r_.sources.end()) throw Error("there is no dataset '" + node.name + "'");
  DataSource* src = it->second.second;
  int index = src->fieldIndex(node.field);
  if (index < 0) throw Error("dataset '" + node.name + "' has no field '" + node.field + "'");
  // A source at its end gives null for a field that exists, instead of reading a row.
  return src->eof() ? Value() : src->value(index);
}

Value ReportContext::aggregate(const Expr& node) {
  // This context knows no prepared report, so every aggregate fails here, as it does in calc().
  throw Error(node.name + " is only for text objects of a prepared report");
}

Value ReportContext::call(const Expr& node, std::span<const Value> args) {
  auto it = r_.functions.find(lowerAscii(node.name));
  if (it == r_.functions.end()) throw Error("unknown function '" + node.name + "'");
  try {
    return it->second(args);
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error("function '" + node.name + "' failed: " + e.what());
  }
}

// ---------------------------------------------------------------------------------------------

Report::Report() : impl_(std::make_unique<Impl>()) {}
Report::~Report() = default;

// The template's own variables replace those of the template before; a template that cannot be
// read leaves the report empty.
template <class Read>
static void load(Report::Impl& impl, Read read) {
  // The template is reset before read() runs, so a read that throws leaves an empty one. Variables
  // set before loading are dropped too, while sources, functions, the resolver and the log sink
  // stay.
  impl.tmpl = Template{};
  impl.variables.clear();
  impl.pages.clear();
  impl.isPrepared = false;
  impl.tmpl = read();
  // Template variables go through setExpression, the same path as setVariable.
  for (const auto& v : impl.tmpl.variables) impl.setExpression(v.name, v.expression);
}

void Report::loadFromFile(const std::string& path) {
  load(*impl_, [&] { return readTemplateFile(path); });
}

void Report::loadFromXml(std::string_view xml, const std::string& name) {
  load(*impl_, [&] { return readTemplateXml(xml, name); });
}

Template& Report::model() {
  // The caller may change the template through the returned reference, so pages made from the old
  // one are dropped.
  impl_->isPrepared = false;
  impl_->pages.clear();
  return impl_->tmpl;
}
const Template& Report::model() const { return impl_->tmpl; }
const std::string& Report::fileName() const { return impl_->tmpl.fileName; }

void Report::setVariable(std::string_view name, std::string_view expression) {
  impl_->setExpression(name, expression);
}

void Report::setValue(std::string_view name, Value value) {
  Impl::Variable v;
  v.name = std::string(name);
  v.value = std::move(value);
  impl_->variables[lowerAscii(name)] = std::move(v);
  impl_->isPrepared = false;
}

bool Report::hasVariable(std::string_view name) const {
  return impl_->variables.count(lowerAscii(name)) > 0;
}

void Report::addDataSource(std::string_view name, DataSource& source) {
  // Keeps the name as given beside the pointer; a later source under the same name in any letter
  // case replaces it.
  impl_->sources[lowerAscii(name)] = {std::string(name), &source};
  impl_->isPrepared = false;
}

void Report::registerFunction(std::string_view name, Function f) {
  impl_->functions[lowerAscii(name)] = std::move(f);
}

void Report::setValueResolver(ValueResolver r) { impl_->resolver = std::move(r); }
void Report::setLogSink(LogSink sink) { impl_->log = std::move(sink); }

Value Report::calc(std::string_view expression) {
  ExprPtr e = parseExpression(expression);
  // A fresh context, so the nesting depth starts at zero for each call.
  ReportContext ctx(*impl_);
  return evaluate(*e, ctx);
}

void Report::prepare() {
  impl_->pages.clear();
  impl_->warnings.clear();
  impl_->isPrepared = false;
  try {
    // pages is cleared on failure so that a partial layout is never kept; warnings from the failed
    // run stay.
    layoutReport(*impl_);
  } catch (...) {
    impl_->pages.clear();
    throw;
  }
  impl_->isPrepared = true;
}

bool Report::prepared() const { return impl_->isPrepared; }
int Report::pageCount() const { return impl_->isPrepared ? int(impl_->pages.size()) : 0; }
const std::vector<std::string>& Report::warnings() const { return impl_->warnings; }

std::vector<PlacedObject> Report::placedObjects() const {
  std::vector<PlacedObject> out;
  if (!impl_->isPrepared) return out;
  for (size_t p = 0; p < impl_->pages.size(); ++p) {
    for (const PreparedItem& it : impl_->pages[p].items) {
      PlacedObject o;
      o.page = int(p) + 1;
      o.band = it.band->name;
      o.object = it.object->name;
      o.type = it.object->type;
      o.left = it.x;
      o.top = it.y;
      o.width = it.w;
      o.height = it.h;
      o.text = it.text;
      // A picture or QR object counts as empty when layout gave it no decoded picture or code.
      o.empty = (o.type == Object::Type::Picture && !it.picture) || (o.type == Object::Type::Qr && !it.qr);
      out.push_back(std::move(o));
    }
  }
  return out;
}

}  // namespace report
