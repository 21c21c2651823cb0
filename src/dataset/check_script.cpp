/*
 * Checks a constraint by parsing and evaluating, in one pass, a small Pascal-like program of the
 * form program Name; begin bDpVar := expression end. and answering the Boolean it assigns. Next
 * keeps one token of lookahead in FTok. The recursive descent methods Expression, Simple, Term and
 * Factor compute number, string or Boolean values directly instead of building a tree, so each
 * type error is raised where it is met. Errors become ECheckScriptError with a 1-based position in
 * the text. CheckScriptProgram wraps a bare constraint into such a program.
 */
#include "dataset/check_script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <variant>

namespace orvane {
namespace {

// Expressions nest at most this deep, so a hostile constraint cannot exhaust the stack.
constexpr int kMaxDepth = 200;

using TValue = std::variant<double, std::string, bool>;

// End also marks the end of the text, and a token's kind decides which grammar rule may take it.
enum class TTok { End, Number, String, Ident, Symbol };

struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // identifiers lower-cased; symbols as written; strings unquoted
  double Number = 0;
  size_t Pos = 0;  // 1-based
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

const char* TypeName(const TValue& v) {
  return std::holds_alternative<double>(v) ? "number"
         : std::holds_alternative<bool>(v) ? "Boolean"
                                           : "string";
}

class TParser {
 public:
  explicit TParser(const std::string& text) : FText(text) { Next(); }

  bool Program() {
    ExpectWord("program");
    if (FTok.Kind != TTok::Ident) Fail("a program name expected");
    Next();
    ExpectSymbol(";");
    ExpectWord("begin");
    // The assignment target is matched without regard to case, like every identifier.
    if (FTok.Kind != TTok::Ident || FTok.Text != "bdpvar") Fail("'bDpVar' expected");
    Next();
    ExpectSymbol(":=");
    TValue v = Expression(0);
    // The semicolon before end is optional, so both bDpVar := x; end. and bDpVar := x end. parse.
    if (FTok.Kind == TTok::Symbol && FTok.Text == ";") Next();
    ExpectWord("end");
    ExpectSymbol(".");
    if (FTok.Kind != TTok::End) Fail("text after 'end.'");
    if (!std::holds_alternative<bool>(v))
      Fail(std::string("bDpVar is Boolean but the expression is a ") + TypeName(v), FAssignPos);
    return std::get<bool>(v);
  }

 private:
  [[noreturn]] void Fail(const std::string& what, size_t pos = 0) const {
    // A pos of 0 means the position of the current token.
    throw ECheckScriptError("Constraint error at position " + std::to_string(pos ? pos : FTok.Pos) +
                            ": " + what);
  }

  void ExpectWord(const char* word) {
    if (FTok.Kind != TTok::Ident || FTok.Text != word) Fail(std::string("'") + word + "' expected");
    Next();
  }
  void ExpectSymbol(const char* symbol) {
    if (FTok.Kind != TTok::Symbol || FTok.Text != symbol)
      Fail(std::string("'") + symbol + "' expected");
    Next();
  }
  bool IsSymbol(const char* s) const { return FTok.Kind == TTok::Symbol && FTok.Text == s; }
  bool IsWord(const char* s) const { return FTok.Kind == TTok::Ident && FTok.Text == s; }

  void Next() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    FTok = TToken();
    FTok.Pos = FPos + 1;
    if (FPos >= FText.size()) return;
    char c = FText[FPos];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t start = FPos;
      while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
      // A dot belongs to the number only when a digit follows it, so 1.5 is one number, while 3.
      // gives 3 and then the symbol dot. Numbers have no sign or exponent here, and a leading
      // minus is handled in Factor.
      if (FPos + 1 < FText.size() && FText[FPos] == '.' &&
          std::isdigit(static_cast<unsigned char>(FText[FPos + 1]))) {
        ++FPos;
        while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
      }
      FTok.Kind = TTok::Number;
      FTok.Number = std::strtod(FText.substr(start, FPos - start).c_str(), nullptr);
      return;
    }
    if (c == '\'') {
      std::string value;
      ++FPos;
      while (true) {
        if (FPos >= FText.size()) Fail("string not closed");
        if (FText[FPos] == '\'') {
          // A doubled quote stands for one quote, so 'it''s' reads as it's, which is the form
          // PascalQuoted writes.
          if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
            value += '\'';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        value += FText[FPos++];
      }
      FTok.Kind = TTok::String;
      FTok.Text = value;
      return;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = FPos;
      while (FPos < FText.size() &&
             (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_'))
        ++FPos;
      FTok.Kind = TTok::Ident;
      FTok.Text = Lower(FText.substr(start, FPos - start));
      return;
    }
    // Two-character symbols are tried first, so <= is not read as < followed by =.
    static const char* const kTwo[] = {":=", "<>", "<=", ">="};
    for (const char* two : kTwo) {
      if (FText.compare(FPos, 2, two) == 0) {
        FTok.Kind = TTok::Symbol;
        FTok.Text = two;
        FPos += 2;
        return;
      }
    }
    // Any other character, such as a comma or a bracket, stops the parse here.
    if (std::string("=<>+-*/();.").find(c) == std::string::npos)
      Fail(std::string("unexpected character '") + c + "'");
    FTok.Kind = TTok::Symbol;
    FTok.Text = std::string(1, c);
    ++FPos;
  }

  // expression := simple [relop simple]
  TValue Expression(int depth) {
    if (depth > kMaxDepth) Fail("expression nested too deeply");
    // Remembers where the assigned expression starts, for the type error that Program reports.
    if (depth == 0) FAssignPos = FTok.Pos;
    TValue left = Simple(depth);
    static const char* const kRel[] = {"=", "<>", "<", ">", "<=", ">="};
    // Only one comparison is taken, so in 1 < 2 < 3 the second < is left unread, and the parse
    // then fails while expecting end.
    for (const char* op : kRel) {
      if (!IsSymbol(op)) continue;
      size_t pos = FTok.Pos;
      Next();
      TValue right = Simple(depth);
      return Compare(left, right, op, pos);
    }
    return left;
  }

  // simple := [+|-] term {(+|-|or|xor) term}
  TValue Simple(int depth) {
    TValue v = Term(depth);
    // or and xor sit at the level of + and -, below the comparisons.
    while (IsSymbol("+") || IsSymbol("-") || IsWord("or") || IsWord("xor")) {
      std::string op = FTok.Text;
      size_t pos = FTok.Pos;
      Next();
      TValue r = Term(depth);
      v = Arith(v, r, op, pos);
    }
    return v;
  }

  // term := factor {(*|/|div|mod|and) factor}
  TValue Term(int depth) {
    TValue v = Factor(depth);
    // and binds tighter than the comparisons, so 1 < 2 and 3 < 4 first evaluates 2 and 3 and
    // fails. Each comparison needs its own parentheses.
    while (IsSymbol("*") || IsSymbol("/") || IsWord("div") || IsWord("mod") || IsWord("and")) {
      std::string op = FTok.Text;
      size_t pos = FTok.Pos;
      Next();
      TValue r = Factor(depth);
      v = Arith(v, r, op, pos);
    }
    return v;
  }

  // factor := number | string | true | false | not factor | -factor | +factor | ( expression )
  TValue Factor(int depth) {
    // Depth grows only through not, signs and parentheses, which are the only paths that recurse.
    if (depth > kMaxDepth) Fail("expression nested too deeply");
    size_t pos = FTok.Pos;
    switch (FTok.Kind) {
      case TTok::Number: {
        double n = FTok.Number;
        Next();
        return n;
      }
      case TTok::String: {
        std::string s = FTok.Text;
        Next();
        return s;
      }
      case TTok::Ident:
        if (IsWord("true") || IsWord("false")) {
          bool b = IsWord("true");
          Next();
          return b;
        }
        if (IsWord("not")) {
          Next();
          TValue v = Factor(depth + 1);
          if (!std::holds_alternative<bool>(v)) Fail("'not' needs a Boolean", pos);
          return !std::get<bool>(v);
        }
        // Any identifier other than true, false and not is rejected at this point.
        Fail("unknown identifier '" + FTok.Text + "'");
      case TTok::Symbol:
        if (IsSymbol("-") || IsSymbol("+")) {
          bool negative = IsSymbol("-");
          Next();
          TValue v = Factor(depth + 1);
          if (!std::holds_alternative<double>(v)) Fail("a sign needs a number", pos);
          return negative ? -std::get<double>(v) : std::get<double>(v);
        }
        if (IsSymbol("(")) {
          Next();
          TValue v = Expression(depth + 1);
          ExpectSymbol(")");
          return v;
        }
        Fail("'" + FTok.Text + "' not expected here");
      case TTok::End:
        Fail("the text ends inside the expression");
    }
    Fail("syntax error");
  }

  TValue Arith(const TValue& a, const TValue& b, const std::string& op, size_t pos) {
    if (op == "and" || op == "or" || op == "xor") {
      if (!std::holds_alternative<bool>(a) || !std::holds_alternative<bool>(b))
        Fail("'" + op + "' needs Booleans (put comparisons in parentheses)", pos);
      bool x = std::get<bool>(a), y = std::get<bool>(b);
      return op == "and" ? (x && y) : op == "or" ? (x || y) : (x != y);
    }
    // + also joins two strings, while a string added to a number fails below.
    if (op == "+" && std::holds_alternative<std::string>(a) &&
        std::holds_alternative<std::string>(b))
      return std::get<std::string>(a) + std::get<std::string>(b);
    if (!std::holds_alternative<double>(a) || !std::holds_alternative<double>(b))
      Fail("'" + op + "' needs numbers", pos);
    double x = std::get<double>(a), y = std::get<double>(b);
    if (op == "+") return x + y;
    if (op == "-") return x - y;
    if (op == "*") return x * y;
    if (op == "/") {
      if (y == 0) Fail("division by zero", pos);
      return x / y;
    }
    // div and mod take whole numbers only: 7 div 2 is 3, 7 mod 2 is 1, and 7.5 div 2 fails.
    if (x != std::trunc(x) || y != std::trunc(y)) Fail("'" + op + "' needs whole numbers", pos);
    if (y == 0) Fail("division by zero", pos);
    // div truncates toward zero and mod keeps the sign of the left side, so -7 div 2 is -3 and -7
    // mod 2 is -1.
    return op == "div" ? std::trunc(x / y) : std::fmod(x, y);
  }

  TValue Compare(const TValue& a, const TValue& b, const std::string& op, size_t pos) {
    // Both operands must have the same type, so 1 = '1' fails instead of converting either side.
    if (a.index() != b.index())
      Fail(std::string("cannot compare a ") + TypeName(a) + " with a " + TypeName(b), pos);
    int c = 0;
    if (std::holds_alternative<double>(a)) {
      double x = std::get<double>(a), y = std::get<double>(b);
      c = x < y ? -1 : x > y ? 1 : 0;
    } else if (std::holds_alternative<bool>(a)) {
      // false orders before true.
      c = static_cast<int>(std::get<bool>(a)) - static_cast<int>(std::get<bool>(b));
    } else {
      // Strings compare byte by byte, so case matters.
      int r = std::get<std::string>(a).compare(std::get<std::string>(b));
      c = r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    if (op == "=") return c == 0;
    if (op == "<>") return c != 0;
    if (op == "<") return c < 0;
    if (op == ">") return c > 0;
    if (op == "<=") return c <= 0;
    return c >= 0;
  }

  const std::string& FText;
  size_t FPos = 0;
  TToken FTok;
  size_t FAssignPos = 0;
};

}  // namespace

bool RunCheckScript(const std::string& program) {
  return TParser(program).Program();
}

std::string CheckScriptProgram(const std::string& constraint) {
  // The constraint is inserted as written, so any string literal inside it must already be quoted,
  // for example with PascalQuoted.
  return "program Check;\rbegin\r  bDpVar := " + constraint + ";\rend.";
}

std::string PascalQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace orvane
