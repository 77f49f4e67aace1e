#pragma once
// Expressions of report templates: the text between square brackets in a text object, the values
// of report variables, band conditions and the sources of pictures.
//
//   literals     12  1.5  'text' ('' inside for one quote)  True  False  Null
//   names        FirmName  <FirmName>  Page#  TotalPages#  Line#  Date  Time
//   fields       db."Field name"  db.Field  <db."Field name">
//   operators    + - * /  div mod  = <> < > <= >=  and or not  (  )
//   functions    IIF(cond, a, b)  SUM(expr[, Band])  COUNT([Band])  and the caller's functions
//
// "+" joins texts when either side is a text. Names and functions ignore letter case.
#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/Value.h"

namespace report {

// Every failure of the report engine: a template that cannot be read, an expression that cannot
// be parsed or evaluated, a missing dataset. The text names the template and the object.
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct Expr;

// Owns an expression tree; copying a template copies its trees.
class ExprPtr {
public:
  ExprPtr() = default;
  ExprPtr(std::nullptr_t) {}
  ExprPtr(std::unique_ptr<Expr> p) : p_(std::move(p)) {}
  ExprPtr(const ExprPtr& o);
  ExprPtr& operator=(const ExprPtr& o);
  ExprPtr(ExprPtr&&) noexcept = default;
  ExprPtr& operator=(ExprPtr&&) noexcept = default;
  ~ExprPtr();

  Expr& operator*() const { return *p_; }
  Expr* operator->() const { return p_.get(); }
  Expr* get() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }

private:
  std::unique_ptr<Expr> p_;
};

struct Expr {
  enum class Kind { Literal, Name, Field, Call, Aggregate, Unary, Binary };
  Kind kind = Kind::Literal;
  Value literal;                // Literal
  std::string name;             // Name, Call and Aggregate: the name; Field: dataset
  std::string field;            // Field: the field; Aggregate: the band; Unary, Binary: operator
  std::vector<ExprPtr> args;    // operands and arguments
  int slot = -1;  // Field: index in the report's field table; Aggregate: aggregate index
};

inline ExprPtr::ExprPtr(const ExprPtr& o) : p_(o.p_ ? std::make_unique<Expr>(*o.p_) : nullptr) {}
inline ExprPtr& ExprPtr::operator=(const ExprPtr& o) {
  if (this != &o) p_ = o.p_ ? std::make_unique<Expr>(*o.p_) : nullptr;
  return *this;
}
inline ExprPtr::~ExprPtr() = default;

// Parses one expression; throws Error ("... at position n") on a syntax error.
ExprPtr parseExpression(std::string_view text);

// What an expression needs from the report while it is evaluated.
class EvalContext {
public:
  virtual ~EvalContext() = default;
  virtual Value name(const Expr& node) = 0;       // variables and system values
  virtual Value field(const Expr& node) = 0;
  virtual Value aggregate(const Expr& node) = 0;
  virtual Value call(const Expr& node, std::span<const Value> args) = 0;  // caller's functions
};

// Evaluates a parsed expression; throws Error on a failure (division by zero, unknown function).
Value evaluate(const Expr& e, EvalContext& ctx);
// The operators on values: "+" of two values (texts join), and the order of two values (-1, 0, 1).
Value addValues(const Value& a, const Value& b);
int compareValues(const Value& a, const Value& b);

// Walks every node of a tree (children before their parent).
template <class F>
void forEachNode(Expr& e, F&& f) {
  for (auto& a : e.args) forEachNode(*a, f);
  f(e);
}

// A text with expressions in square brackets, split into literal text and expressions.
struct TextPart {
  std::string text;    // literal text, or the expression's source
  ExprPtr expr;        // null for literal text
};
// Splits a text; brackets inside quoted strings and nested brackets belong to the expression.
// Throws Error for an unclosed bracket or an expression that cannot be parsed.
std::vector<TextPart> parseTextWithExpressions(std::string_view text);
bool usesName(const std::vector<TextPart>& parts, std::string_view name);
bool usesName(const Expr& e, std::string_view name);

// A text as an expression literal: 'text' with every quote doubled.
std::string quoted(std::string_view text);

}  // namespace report
