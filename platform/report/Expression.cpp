/*
 * Parses expression text into Expr trees and evaluates them against an EvalContext. Parser reads
 * one token ahead, and each precedence level calls the next tighter one down to parsePrimary. The
 * expectOperand_ flag is set before every advance and decides whether '<' opens a reference or is
 * an operator. evaluate hands names, fields, aggregates and foreign calls to the context and
 * computes operators itself through arithmetic and compare. parseTextWithExpressions cuts template
 * text at brackets and parses each bracketed part.
 */
#include "platform/report/Expression.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/report/DataSource.h"

namespace report {

namespace {

// pos is a 0-based offset that fail() reports 1-based; for String and QuotedName, text holds the
// content with doubled quotes already collapsed.
struct Token {
  enum Kind { End, Number, String, QuotedName, Ident, Ref, Op } kind = End;
  std::string text;
  size_t pos = 0;
};

// Bytes from 0x80 up count as letters, so a UTF-8 name lexes as one identifier.
bool isIdentStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool isIdentChar(unsigned char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

class Parser {
public:
  // Reading the first token here keeps tok_ always holding the current lookahead.
  explicit Parser(std::string_view s) : s_(s) { advance(); }

  ExprPtr parseAll() {
    ExprPtr e = parseOr();
    // Leftover input, such as the ')' in 'a)' or the 'b' in 'a b', is an error rather than being
    // ignored.
    if (tok_.kind != Token::End) fail("unexpected '" + tok_.text + "'");
    return e;
  }

private:
  [[noreturn]] void fail(const std::string& what) const {
    throw Error(what + " at position " + std::to_string(tok_.pos + 1));
  }

  // Reads the next token. A '<' where an operand is expected starts a reference <name> or
  // <dataset."field">; elsewhere it is an operator.
  void advance() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
    tok_ = Token{};
    tok_.pos = i_;
    if (i_ >= s_.size()) return;
    unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (c >= '0' && c <= '9') {
      size_t b = i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
      // A fraction needs a digit after the dot: '1.5' is one number, while '1.' gives the integer
      // 1 and then a '.' operator. No sign or exponent is read; '-' becomes unary minus.
      if (i_ + 1 < s_.size() && s_[i_] == '.' && std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
        ++i_;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
      }
      tok_.kind = Token::Number;
      tok_.text = std::string(s_.substr(b, i_ - b));
      return;
    }
    if (c == '\'' || c == '"') {
      char q = char(c);
      std::string out;
      ++i_;
      for (;;) {
        if (i_ >= s_.size()) {
          // tok_.pos still points at the opening quote, so the error names where the text began.
          tok_.text = std::string(1, q);
          fail(q == '\'' ? "unclosed text" : "unclosed field name");
        }
        if (s_[i_] == q) {
          // A doubled quote stands for one quote: 'it''s' gives it's.
          if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
            out += q;
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        out += s_[i_++];
      }
      // Double quotes give a field name, which parsePrimary accepts only after 'db.'.
      tok_.kind = q == '\'' ? Token::String : Token::QuotedName;
      tok_.text = std::move(out);
      return;
    }
    // Trailing '#' characters belong to the name, so Page# and Line# are single identifiers.
    if (isIdentStart(c)) {
      size_t b = i_;
      while (i_ < s_.size() && isIdentChar(static_cast<unsigned char>(s_[i_]))) ++i_;
      while (i_ < s_.size() && s_[i_] == '#') ++i_;
      tok_.kind = Token::Ident;
      tok_.text = std::string(s_.substr(b, i_ - b));
      return;
    }
    // In 'x = <Total>' the '<' follows '=' and opens a reference; in '<Total> < 3' the second '<'
    // follows an operand and is a comparison.
    if (c == '<' && expectOperand_) {
      size_t close = s_.find('>', i_ + 1);
      if (close == std::string_view::npos) {
        tok_.text = "<";
        fail("unclosed '<'");
      }
      tok_.kind = Token::Ref;
      tok_.text = std::string(s_.substr(i_ + 1, close - i_ - 1));
      i_ = close + 1;
      return;
    }
    // Two-character operators are tried first so that '<=' is not lexed as '<' followed by '='.
    static const char* twoChar[] = {"<>", "<=", ">="};
    for (const char* op : twoChar) {
      if (s_.substr(i_, 2) == op) {
        tok_.kind = Token::Op;
        tok_.text = op;
        i_ += 2;
        return;
      }
    }
    if (std::string_view("+-*/=<>(),.").find(char(c)) != std::string_view::npos) {
      tok_.kind = Token::Op;
      tok_.text = std::string(1, char(c));
      ++i_;
      return;
    }
    tok_.text = std::string(1, char(c));
    fail("unexpected character '" + tok_.text + "'");
  }

  bool isOp(const char* op) const { return tok_.kind == Token::Op && tok_.text == op; }
  bool isWord(const char* w) const { return tok_.kind == Token::Ident && equalsNoCase(tok_.text, w); }
  void expectOp(const char* op) {
    if (!isOp(op)) fail(std::string("expected '") + op + "'");
    // A closing ')' ends an operand, so a '<' after it is read as a comparison.
    operandNext(false);
  }
  // Moves on; whether the following token is read as an operand decides what '<' means.
  void operandNext(bool operand) {
    expectOperand_ = operand;
    advance();
  }

  static ExprPtr node(Expr::Kind k) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    return e;
  }
  static ExprPtr binary(std::string op, ExprPtr a, ExprPtr b) {
    auto e = node(Expr::Kind::Binary);
    e->field = std::move(op);
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
  }

  ExprPtr parseOr() {
    ExprPtr e = parseAnd();
    // Left-associative: 'a or b or c' becomes (a or b) or c; keywords match in any letter case.
    while (isWord("or")) {
      operandNext(true);
      e = binary("or", std::move(e), parseAnd());
    }
    return e;
  }
  ExprPtr parseAnd() {
    ExprPtr e = parseNot();
    while (isWord("and")) {
      operandNext(true);
      e = binary("and", std::move(e), parseNot());
    }
    return e;
  }
  ExprPtr parseNot() {
    // not binds looser than comparisons: 'not a = b' means not (a = b).
    if (isWord("not")) {
      operandNext(true);
      auto e = node(Expr::Kind::Unary);
      e->field = "not";
      e->args.push_back(parseNot());
      return e;
    }
    return parseComparison();
  }
  ExprPtr parseComparison() {
    ExprPtr e = parseAdditive();
    // Comparisons chain left to right, so 'a < b < c' compares the boolean a < b with c.
    while (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">=")) {
      std::string op = tok_.text;
      operandNext(true);
      e = binary(op, std::move(e), parseAdditive());
    }
    return e;
  }
  ExprPtr parseAdditive() {
    ExprPtr e = parseMultiplicative();
    while (isOp("+") || isOp("-")) {
      std::string op = tok_.text;
      operandNext(true);
      e = binary(op, std::move(e), parseMultiplicative());
    }
    return e;
  }
  ExprPtr parseMultiplicative() {
    ExprPtr e = parseUnary();
    while (isOp("*") || isOp("/") || isWord("div") || isWord("mod")) {
      std::string op = tok_.text;
      // div and mod are lowercased so that evaluate's arithmetic sees a single spelling.
      for (auto& ch : op) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      operandNext(true);
      e = binary(op, std::move(e), parseUnary());
    }
    return e;
  }
  ExprPtr parseUnary() {
    // Signs bind tighter than '*': '-a * b' is (-a) * b. A unary '+' adds no node.
    if (isOp("-") || isOp("+")) {
      bool neg = tok_.text == "-";
      operandNext(true);
      ExprPtr operand = parseUnary();
      if (!neg) return operand;
      auto e = node(Expr::Kind::Unary);
      e->field = "-";
      e->args.push_back(std::move(operand));
      return e;
    }
    return parsePrimary();
  }

  static ExprPtr reference(std::string ds, std::string field, bool isField) {
    if (!isField) {
      auto e = node(Expr::Kind::Name);
      e->name = std::move(ds);
      return e;
    }
    auto e = node(Expr::Kind::Field);
    e->name = std::move(ds);
    e->field = std::move(field);
    return e;
  }

  ExprPtr parsePrimary() {
    if (tok_.kind == Token::Number) {
      auto e = node(Expr::Kind::Literal);
      const std::string& t = tok_.text;
      // A whole number beyond int64, such as 99999999999999999999, makes from_chars fail and is
      // kept as a double.
      if (t.find('.') == std::string::npos) {
        int64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec == std::errc()) e->literal = Value(v);
        else e->literal = Value(std::stod(t));
      } else {
        double d = 0;
        std::from_chars(t.data(), t.data() + t.size(), d);
        e->literal = Value(d);
      }
      operandNext(false);
      return e;
    }
    if (tok_.kind == Token::String) {
      auto e = node(Expr::Kind::Literal);
      e->literal = Value(tok_.text);
      operandNext(false);
      return e;
    }
    if (tok_.kind == Token::Ref) {
      // <name> or <dataset."field"> or <dataset.field>
      std::string t = tok_.text;
      operandNext(false);
      // The quoted form is tried first so a field name with dots stays whole: for t = db."F", q is
      // 2 and substr(4, 1) gives F.
      auto q = t.find(".\"");
      if (q != std::string::npos && t.size() >= q + 3 && t.back() == '"')
        return reference(t.substr(0, q), t.substr(q + 2, t.size() - q - 3), true);
      auto dot = t.find('.');
      if (dot != std::string::npos) return reference(t.substr(0, dot), t.substr(dot + 1), true);
      return reference(t, {}, false);
    }
    if (isOp("(")) {
      operandNext(true);
      ExprPtr e = parseOr();
      expectOp(")");
      return e;
    }
    if (tok_.kind == Token::Ident) {
      std::string name = tok_.text;
      operandNext(false);
      // True, False, Null and Nil are keywords in any case; Null and Nil give a Literal holding a
      // default Value.
      if (equalsNoCase(name, "true") || equalsNoCase(name, "false")) {
        auto e = node(Expr::Kind::Literal);
        e->literal = Value(equalsNoCase(name, "true"));
        return e;
      }
      if (equalsNoCase(name, "null") || equalsNoCase(name, "nil")) return node(Expr::Kind::Literal);
      // The dataset part is always a bare identifier; the field after the dot may be bare or
      // double-quoted.
      if (isOp(".")) {
        operandNext(false);
        if (tok_.kind != Token::QuotedName && tok_.kind != Token::Ident)
          fail("expected a field name after '" + name + ".'");
        std::string field = tok_.text;
        operandNext(false);
        return reference(name, field, true);
      }
      if (isOp("(")) return parseCall(std::move(name));
      return reference(name, {}, false);
    }
    if (tok_.kind == Token::End) fail("expression ends too early");
    fail("unexpected '" + tok_.text + "'");
  }

  ExprPtr parseCall(std::string name) {
    operandNext(true);  // past '('
    // Only SUM and COUNT become Aggregate nodes with upper-cased names; other calls keep their
    // spelling for the context to match.
    bool aggregate = equalsNoCase(name, "SUM") || equalsNoCase(name, "COUNT");
    auto e = node(aggregate ? Expr::Kind::Aggregate : Expr::Kind::Call);
    e->name = name;
    for (char& ch : e->name)
      if (aggregate) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (!isOp(")")) {
      for (;;) {
        e->args.push_back(parseOr());
        if (isOp(",")) {
          operandNext(true);
          continue;
        }
        break;
      }
    }
    expectOp(")");
    // Checking the count here lets evaluate index IIF's three arguments without checks.
    if (equalsNoCase(name, "IIF") && e->args.size() != 3) fail("IIF takes three arguments");
    if (aggregate) {
      // SUM(expr[, Band]) and COUNT([Band]): the band is given by its name.
      size_t bandArg = e->name == "SUM" ? 1 : 0;
      if (e->name == "SUM" && e->args.empty()) fail("SUM needs a value");
      if (e->args.size() > bandArg + 1) fail(e->name + " takes too many arguments");
      // The band is the last argument. SUM(x, Detail) moves Detail into field and keeps only x;
      // COUNT(Detail) leaves args empty; COUNT() leaves field empty.
      if (e->args.size() == bandArg + 1) {
        const Expr& b = *e->args[bandArg];
        if (b.kind != Expr::Kind::Name) fail(e->name + ": the band must be given by its name");
        e->field = b.name;
        e->args.pop_back();
      }
    }
    return e;
  }

  std::string_view s_;
  size_t i_ = 0;
  bool expectOperand_ = true;
  Token tok_;
};

// ---------------------------------------------------------------------------------------------
// Arithmetic

bool isIntegral(const Value& v) {
  // Null counts as integral and reads as 0 through intOf; booleans read as 0 or 1.
  return v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Bool || v.isNull();
}
int64_t intOf(const Value& v) {
  if (v.kind() == Value::Kind::Integer) return v.asInteger();
  if (v.kind() == Value::Kind::Bool) return v.asBool() ? 1 : 0;
  return 0;
}
bool isMoneyLike(const Value& v) { return v.kind() == Value::Kind::Money || isIntegral(v); }
// Money raw values count ten-thousandths, so an integer is scaled by 10000. Overflow is reported
// through the flag instead of being thrown.
int64_t moneyRawOf(const Value& v, bool& overflow) {
  if (v.kind() == Value::Kind::Money) return v.asMoney().raw;
  int64_t r = 0;
  if (__builtin_mul_overflow(intOf(v), int64_t(10000), &r)) overflow = true;
  return r;
}

Value arithmetic(const std::string& op, const Value& a, const Value& b) {
  using K = Value::Kind;
  // '+' with a text on either side joins both sides as texts; every other use of a text or of
  // bytes throws.
  if (op == "+" && (a.kind() == K::Text || b.kind() == K::Text)) return Value(a.toText() + b.toText());
  if (a.kind() == K::Text || b.kind() == K::Text || a.kind() == K::Bytes || b.kind() == K::Bytes)
    throw Error("cannot compute '" + op + "' with a text");
  if (op == "div" || op == "mod") {
    // Floats are truncated toward zero and C++ integer rules apply: 7 div 2 is 3, and -7 mod 2 is
    // -1.
    int64_t x = a.kind() == K::Float ? int64_t(a.asFloat()) : isIntegral(a) ? intOf(a) : int64_t(a.toDouble());
    int64_t y = b.kind() == K::Float ? int64_t(b.asFloat()) : isIntegral(b) ? intOf(b) : int64_t(b.toDouble());
    if (y == 0) throw Error("division by zero");
    return Value(op == "div" ? x / y : x % y);
  }
  // '/' always gives a float: 7 / 2 is 3.5.
  if (op == "/") {
    double y = b.toDouble();
    if (y == 0) throw Error("division by zero");
    return Value(a.toDouble() / y);
  }
  // Date arithmetic: a date-time plus or minus days stays a date-time.
  if (a.kind() == K::DateTime && b.kind() != K::DateTime && (op == "+" || op == "-"))
    return Value::dateTime(op == "+" ? a.toDouble() + b.toDouble() : a.toDouble() - b.toDouble());
  if (isIntegral(a) && isIntegral(b)) {
    int64_t x = intOf(a), y = intOf(b), r = 0;
    bool ovf = op == "+" ? __builtin_add_overflow(x, y, &r)
             : op == "-" ? __builtin_sub_overflow(x, y, &r)
                         : __builtin_mul_overflow(x, y, &r);
    // On int64 overflow the result is dropped, and the operation falls through to the double
    // computation at the end.
    if (!ovf) return Value(r);
  } else if (isMoneyLike(a) && isMoneyLike(b)) {
    // Money stays exact with money and whole numbers; a product is rounded to four decimals,
    // halves to even.
    bool ovf = false;
    int64_t r = 0;
    if (op == "*") {
      // The product has eight decimals and is kept in 128 bits. Dividing by 10000 returns to four
      // decimals, rounding half to even: raw 15 times raw 5000 is 75000, giving q 7 and rem 5000;
      // q is odd, so the result is 8.
      if (a.kind() == K::Money && b.kind() == K::Money) {
        __int128 p = __int128(a.asMoney().raw) * b.asMoney().raw;
        __int128 q = p / 10000, rem = p % 10000;
        if (rem < 0) rem = -rem;
        if (rem > 5000 || (rem == 5000 && (q % 2 != 0))) q += p < 0 ? -1 : 1;
        if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min()) ovf = true;
        else r = int64_t(q);
      } else {
        // Money times a whole number needs no rescaling: raw 25000 (2.5) times 3 is raw 75000
        // (7.5).
        int64_t m = a.kind() == K::Money ? a.asMoney().raw : b.asMoney().raw;
        int64_t n = a.kind() == K::Money ? intOf(b) : intOf(a);
        ovf = __builtin_mul_overflow(m, n, &r);
      }
    } else {
      // One flag collects overflow from scaling either side and from the sum.
      int64_t x = moneyRawOf(a, ovf), y = moneyRawOf(b, ovf);
      if (!ovf) ovf = op == "+" ? __builtin_add_overflow(x, y, &r) : __builtin_sub_overflow(x, y, &r);
    }
    if (!ovf) return Value::money(r);
  }
  // Only '+', '-' and '*' reach this point: floats, mixed types and overflowed cases are computed
  // in doubles.
  double x = a.toDouble(), y = b.toDouble();
  return Value(op == "+" ? x + y : op == "-" ? x - y : x * y);
}

// -1, 0 or 1. Numbers compare as numbers (a text holding a number too); null is 0 beside a
// number and '' beside a text; everything else compares as text.
int compare(const Value& a, const Value& b) {
  using K = Value::Kind;
  // from_chars accepts no leading blanks or '+' and must consume the whole string, so ' 12', '+12'
  // and '12abc' stay texts.
  auto numericText = [](const Value& v) {
    if (v.kind() != K::Text) return false;
    const std::string& s = v.asText();
    double d;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
  };
  // A numeric text or a null is read as a number only when the other side is numeric itself.
  bool an = a.isNumeric() || (a.isNull() && b.isNumeric()) || (numericText(a) && b.isNumeric());
  bool bn = b.isNumeric() || (b.isNull() && a.isNumeric()) || (numericText(b) && a.isNumeric());
  if (an && bn) {
    // Two money values compare exactly by their raw counts; money beside an integer or a float
    // compares as doubles.
    if (a.kind() == K::Money && b.kind() == K::Money)
      return a.asMoney().raw < b.asMoney().raw ? -1 : a.asMoney().raw > b.asMoney().raw;
    if (isIntegral(a) && isIntegral(b)) return intOf(a) < intOf(b) ? -1 : intOf(a) > intOf(b);
    double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y;
  }
  // The fallback compares bytes, so it is case-sensitive.
  int c = a.toText().compare(b.toText());
  return c < 0 ? -1 : c > 0;
}

}  // namespace

ExprPtr parseExpression(std::string_view text) { return Parser(text).parseAll(); }

Value addValues(const Value& a, const Value& b) { return arithmetic("+", a, b); }
int compareValues(const Value& a, const Value& b) { return compare(a, b); }

// Literals and operators are computed here; everything that needs report state goes to ctx.
Value evaluate(const Expr& e, EvalContext& ctx) {
  switch (e.kind) {
    case Expr::Kind::Literal: return e.literal;
    case Expr::Kind::Name: return ctx.name(e);
    case Expr::Kind::Field: return ctx.field(e);
    case Expr::Kind::Aggregate: return ctx.aggregate(e);
    case Expr::Kind::Call: {
      // Only the chosen branch is evaluated, so IIF(n = 0, 0, x / n) never divides by zero.
      if (equalsNoCase(e.name, "IIF"))
        return evaluate(*e.args[0], ctx).truthy() ? evaluate(*e.args[1], ctx) : evaluate(*e.args[2], ctx);
      std::vector<Value> args;
      args.reserve(e.args.size());
      for (const auto& a : e.args) args.push_back(evaluate(*a, ctx));
      return ctx.call(e, args);
    }
    case Expr::Kind::Unary: {
      Value v = evaluate(*e.args[0], ctx);
      if (e.field == "not") return Value(!v.truthy());
      // Negation is 0 - v and follows arithmetic's rules: -null gives integer 0, and negated money
      // stays money.
      return arithmetic("-", Value(int64_t(0)), v);
    }
    case Expr::Kind::Binary: {
      const std::string& op = e.field;
      // The right side is evaluated only when needed, and the result is always a boolean.
      if (op == "and") return Value(evaluate(*e.args[0], ctx).truthy() && evaluate(*e.args[1], ctx).truthy());
      if (op == "or") return Value(evaluate(*e.args[0], ctx).truthy() || evaluate(*e.args[1], ctx).truthy());
      Value a = evaluate(*e.args[0], ctx);
      Value b = evaluate(*e.args[1], ctx);
      if (op == "=") return Value(compare(a, b) == 0);
      if (op == "<>") return Value(compare(a, b) != 0);
      if (op == "<") return Value(compare(a, b) < 0);
      if (op == ">") return Value(compare(a, b) > 0);
      if (op == "<=") return Value(compare(a, b) <= 0);
      if (op == ">=") return Value(compare(a, b) >= 0);
      return arithmetic(op, a, b);
    }
  }
  return {};
}

// Text outside brackets gathers byte by byte into literal parts; each bracket becomes one part
// holding its source and its tree. 'Total: [SUM(x)] EUR' gives three parts.
std::vector<TextPart> parseTextWithExpressions(std::string_view text) {
  std::vector<TextPart> parts;
  std::string literal;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      literal += text[i++];
      continue;
    }
    // Find the matching ']' outside quoted strings, counting nested brackets.
    size_t j = i + 1;
    int depth = 1;
    char quote = 0;
    for (; j < text.size(); ++j) {
      char c = text[j];
      // Brackets inside quotes do not count. A doubled quote closes and then reopens the quote, so
      // 'it''s' scans correctly.
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']' && --depth == 0) {
        break;
      }
    }
    if (j >= text.size())
      throw Error("'[' at position " + std::to_string(i + 1) + " is not closed");
    std::string_view src = text.substr(i + 1, j - i - 1);
    ExprPtr expr;
    try {
      expr = parseExpression(src);
    } catch (const Error& err) {
      // The source is prefixed to the error: '[]' gives "expression []: expression ends too early
      // at position 1".
      throw Error("expression [" + std::string(src) + "]: " + err.what());
    }
    // A pending literal is flushed first so parts keep text order; two adjacent expressions get no
    // empty literal between them.
    if (!literal.empty()) parts.push_back({std::move(literal), nullptr});
    literal.clear();
    parts.push_back({std::string(src), std::move(expr)});
    i = j + 1;
  }
  if (!literal.empty()) parts.push_back({std::move(literal), nullptr});
  return parts;
}

// Only Name nodes match; a Field from a dataset of that name, or a call of that name, does not.
bool usesName(const Expr& e, std::string_view name) {
  if (e.kind == Expr::Kind::Name && equalsNoCase(e.name, name)) return true;
  for (const auto& a : e.args)
    if (usesName(*a, name)) return true;
  return false;
}

bool usesName(const std::vector<TextPart>& parts, std::string_view name) {
  for (const auto& p : parts)
    if (p.expr && usesName(*p.expr, name)) return true;
  return false;
}

// it's becomes 'it''s', which the lexer reads back as the same single text literal.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace report
