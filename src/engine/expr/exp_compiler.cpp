/*
 * Turns expression text into a node tree in two passes. The tokenizer reads the text into a flat
 * token list, alternating between an operand and an operator, and looks up field variables in the
 * handler's scope as it goes. The builder then makes one node per token, resolving calls against
 * the function registry and the scope, and folds the list into a single tree by binding operators
 * one precedence level at a time. Group and argument text is compiled by a recursive
 * CompileExpression one nesting level deeper, so every nested piece runs both passes anew. Both
 * the nesting depth and each node's height are bounded.
 */
#include "engine/expr/exp_compiler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"
#include "engine/expr/exp_handler.h"
#include "engine/expr/exp_scope.h"

namespace orvane {
namespace {

enum class TxbTokenKind : uint8_t {
  Operator,
  Group,
  Call,
  Field,
  TextLit,
  DateLit,
  NumLit,
  BoolLit
};

// One token of pass 1; only the members its Kind uses are set, and Op is read only for Operator
// tokens.
struct TxbExpToken {
  TxbTokenKind Kind = TxbTokenKind::Operator;
  TxbExpOpCode Op = TxbExpOpCode::Equal;
  std::string Text;  // group content, call name, literal content, number as written
  std::string Args;  // call arguments
  // Set only for Field tokens; points at a variable held by the scope.
  TxbUserDefFieldVar* Variable = nullptr;
};

struct TxbOperatorForm {
  const char* Text;
  TxbExpOpCode Op;
};

// The written forms: the words first, then the symbols.
constexpr TxbOperatorForm kOperatorForms[] = {
    {"AND", TxbExpOpCode::And},         {"OR", TxbExpOpCode::Or},
    {"EQ", TxbExpOpCode::Equal},        {"NE", TxbExpOpCode::NotEqual},
    {"GE", TxbExpOpCode::GreaterEqual}, {"LE", TxbExpOpCode::LessEqual},
    {"LT", TxbExpOpCode::Less},         {"GT", TxbExpOpCode::Greater},
    {"**", TxbExpOpCode::Power},        {"^", TxbExpOpCode::Power},
    {"*", TxbExpOpCode::Multiply},      {"/", TxbExpOpCode::Divide},
    {"+", TxbExpOpCode::Add},           {"-", TxbExpOpCode::Subtract},
    {"=", TxbExpOpCode::Equal},         {"#", TxbExpOpCode::NotEqual},
    {"<>", TxbExpOpCode::NotEqual},     {"!=", TxbExpOpCode::NotEqual},
    {">", TxbExpOpCode::Greater},       {"<", TxbExpOpCode::Less},
    {">=", TxbExpOpCode::GreaterEqual}, {"=>", TxbExpOpCode::GreaterEqual},
    {"<=", TxbExpOpCode::LessEqual},    {"=<", TxbExpOpCode::LessEqual},
    {"$", TxbExpOpCode::Contains},      {"==", TxbExpOpCode::ExactEqual},
};
// The first 8 entries are the words AND through GT. Word operators search [0, 8) and symbols
// search [8, end), so a new word must go among the first entries and raise this count.
constexpr size_t kWordForms = 8;

// Linear search for an exact, case-sensitive match; word text is upper-cased before it is passed
// in.
bool FindForm(std::string_view text, size_t first, size_t last, TxbExpOpCode& op) {
  for (size_t i = first; i < last; ++i) {
    if (text == kOperatorForms[i].Text) {
      op = kOperatorForms[i].Op;
      return true;
    }
  }
  return false;
}

uint8_t Byte(char c) {
  return static_cast<uint8_t>(c);
}
bool IsBlank(char c) {
  // Every control byte as well as space counts as a blank, so tabs and line breaks separate tokens
  // too.
  return Byte(c) <= 32;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  // Compared as unsigned bytes: bytes from 192 up count as letters, so accented letters of a
  // single-byte code page may appear in names.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || Byte(c) >= 192;
}
bool IsIdentStart(char c) {
  return IsLetter(c) || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || IsDigit(c);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string AsciiUpper(std::string_view text) {
  // Only a-z change; every other byte is kept as it is.
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

[[noreturn]] void RaiseTooDeep(int limit) {
  RaiseExpressionText(FormatText(kMsgTooDeep, limit));
}

// The quote-aware scan: from `from`, the position of the ")" that closes the text outside quoted
// runs and nested parentheses, or npos. Commas met at the same level are added to commas.
size_t ScanBracketed(std::string_view text, size_t from, std::vector<size_t>* commas) {
  // closer holds the byte that ends the current quoted run (0 outside one); inside a run every
  // byte is skipped, parentheses and commas included.
  char closer = 0;
  int depth = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (closer != 0) {
      if (c == closer) closer = 0;
    } else if (c == '"' || c == '\'') {
      closer = c;
    } else if (c == '[') {
      closer = ']';
    } else if (c == '{') {
      closer = '}';
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // The caller starts just past the opening "(". For "a,(b,c)),x" from 0, this returns 7 and
      // records only the comma at 1, because the comma at 4 lies one level deeper.
      if (depth == 0) return i;
      --depth;
    } else if (c == ',' && depth == 0 && commas != nullptr) {
      commas->push_back(i);
    }
  }
  return std::string_view::npos;
}

// --- pass 1 -------------------------------------------------------------------------------------

class TxbExpTokenizer {
 public:
  // FScope may be null when the handler has no scope, and then no name resolves to a field.
  TxbExpTokenizer(TxbExpHandler& handler, std::string_view text)
      : FScope(handler.UserLink()), FText(text) {}

  std::vector<TxbExpToken> Run() {
    // The mode flips after each operand or operator. A prefix not does not flip it, because its
    // operand is scanned in the same turn.
    bool operand = true;
    while (FPos < FText.size()) {
      if (operand) {
        while (ScanPrefixNot()) {
          Push(TxbTokenKind::Operator).Op = TxbExpOpCode::Not;
          SkipBlanks();
          if (FPos >= FText.size()) RaiseSyntax();
        }
        ScanOperand();
      } else if (!ScanSymbolOperator() && !ScanWordOperator()) {
        RaiseSyntax();
      }
      operand = !operand;
      SkipBlanks();
    }
    return std::move(FTokens);
  }

 private:
  [[noreturn]] void RaiseSyntax() const { RaiseExpressionMsg(TxbMsg::SyntaxError, FText); }
  // Positions past the end read as NUL, so scanners can look ahead without bounds checks; an
  // embedded NUL byte looks the same as the end.
  char At(size_t i) const { return i < FText.size() ? FText[i] : '\0'; }
  void SkipBlanks() {
    while (FPos < FText.size() && IsBlank(FText[FPos])) ++FPos;
  }
  TxbExpToken& Push(TxbTokenKind kind) {
    FTokens.emplace_back();
    FTokens.back().Kind = kind;
    return FTokens.back();
  }

  // "!" or the word NOT, with or without its dots; a word that merely starts with NOT (NOTE,
  // NOT_DONE) is an identifier.
  bool ScanPrefixNot() {
    if (At(FPos) == '!') {
      ++FPos;
      return true;
    }
    size_t i = FPos;
    // Here the dots need not pair: ".NOT", "NOT." and ".NOT." are all taken. ".T." fails the
    // three-letter test and is left to ScanLogical.
    if (At(i) == '.') ++i;
    const size_t start = i;
    while (IsLetter(At(i))) ++i;
    if (i - start != 3 || AsciiUpper(FText.substr(start, 3)) != "NOT") return false;
    if (At(i) == '.')
      ++i;
    else if (IsIdentChar(At(i)))
      return false;
    FPos = i;
    return true;
  }

  void ScanOperand() {
    const char c = At(FPos);
    if (c == '(') {
      ScanGroup();
    } else if (c == '.') {
      ScanLogical();
    } else if (IsIdentStart(c)) {
      ScanIdentifier();
    } else if (c == '"' || c == '\'' || c == '[' || c == '{') {
      ScanLiteral();
    } else if (c == '+' || c == '-' || IsDigit(c)) {
      ScanNumber();
    } else {
      RaiseSyntax();
    }
  }

  void ScanGroup() {
    int depth = 0;
    for (size_t i = FPos; i < FText.size(); ++i) {
      if (FText[i] == '(') {
        ++depth;
      } else if (FText[i] == ')' && --depth == 0) {
        // The inner text, without its parentheses, is kept for pass 2 to compile as a nested
        // expression.
        Push(TxbTokenKind::Group).Text = FText.substr(FPos + 1, i - FPos - 1);
        FPos = i + 1;
        return;
      }
    }
    RaiseExpressionMsg(TxbMsg::MissingParenthesis);
  }

  void ScanLogical() {
    // Any "." in operand place that is not a not is read as a logical literal. So .5 is no number
    // here: with no second dot, it raises MissingPeriod.
    const size_t close = FText.find('.', FPos + 1);
    if (close == std::string_view::npos) RaiseExpressionMsg(TxbMsg::MissingPeriod);
    const std::string literal = AsciiUpper(FText.substr(FPos, close + 1 - FPos));
    if (literal != ".T." && literal != ".F.") RaiseExpressionMsg(TxbMsg::ExpectingLogical);
    // Upper-cased, so ".t." is stored as ".T.", which MakeNode tests to give true.
    Push(TxbTokenKind::BoolLit).Text = literal;
    FPos = close + 1;
  }

  void ScanIdentifier() {
    const size_t start = FPos;
    size_t end = FPos + 1;
    while (IsIdentChar(At(end))) ++end;
    const std::string_view name = FText.substr(start, end - start);
    size_t next = end;
    while (next < FText.size() && IsBlank(FText[next])) ++next;
    // Blanks may stand between the name and "(", so "LEN (x)" is still a call.
    if (At(next) == '(') {
      const size_t close = ScanBracketed(FText, next + 1, nullptr);
      if (close == std::string_view::npos) RaiseExpressionMsg(TxbMsg::MissingParenthesis);
      TxbExpToken& call = Push(TxbTokenKind::Call);
      call.Text = name;
      call.Args = FText.substr(next + 1, close - next - 1);
      FPos = close + 1;
      return;
    }
    // The shortest name is tried first. For A.B.C the lookups are A, then A.B, then A.B.C, adding
    // one dotted part after each miss. In a.AND.b with a field a, the field ends at the dot and
    // .AND. is then read as an operator.
    for (;;) {
      TxbUserDefFieldVar* variable =
          FScope ? FScope->FindVariable(UpperText(FText.substr(start, end - start))) : nullptr;
      if (variable != nullptr) {
        TxbExpToken& field = Push(TxbTokenKind::Field);
        field.Text = FText.substr(start, end - start);
        field.Variable = variable;
        FPos = end;
        return;
      }
      if (At(end) != '.' || !IsIdentStart(At(end + 1)))
        RaiseExpressionMsg(TxbMsg::NotFunctionName, UpperText(name));
      end += 2;
      while (IsIdentChar(At(end))) ++end;
    }
  }

  void ScanLiteral() {
    const char open = FText[FPos];
    const char close = open == '[' ? ']' : (open == '{' ? '}' : open);
    // The first closing byte ends the literal, since there are no escapes.
    const size_t end = FText.find(close, FPos + 1);
    if (end == std::string_view::npos)
      RaiseExpressionMsg(TxbMsg::MissingQuote, std::string(1, open));
    Push(open == '{' ? TxbTokenKind::DateLit : TxbTokenKind::TextLit).Text =
        FText.substr(FPos + 1, end - FPos - 1);
    FPos = end + 1;
  }

  // The locale's decimal separator is taken in place of the point, inside the literal only.
  void ScanNumber() {
    // Call arguments are split at commas before this runs, so with a comma separator F(1,5) still
    // passes two arguments.
    const char separator = EngineLocale().DecimalSeparator;
    size_t end = FPos + 1;
    while (IsDigit(At(end)) || At(end) == '.' || (separator != 0 && At(end) == separator)) ++end;
    std::string literal(FText.substr(FPos, end - FPos));
    std::replace(literal.begin(), literal.end(), separator, '.');
    Push(TxbTokenKind::NumLit).Text = std::move(literal);
    FPos = end;
  }

  bool ScanSymbolOperator() {
    // strchr also matches the terminating NUL, which is why the NUL that At gives past the end is
    // rejected separately.
    if (std::strchr("!#$*+-/<=>^", At(FPos)) == nullptr || At(FPos) == '\0') return false;
    size_t end = FPos + 1;
    while (At(end) != '\0' && std::strchr("*<=>", At(end)) != nullptr) ++end;
    TxbExpOpCode op;
    if (!FindForm(FText.substr(FPos, end - FPos), kWordForms, std::size(kOperatorForms), op))
      return false;
    if (TrimBlanks(FText.substr(end)).empty()) return false;  // an operand must follow
    Push(TxbTokenKind::Operator).Op = op;
    FPos = end;
    return true;
  }

  // A word operator, bare or between two dots; one dot alone matches nothing.
  bool ScanWordOperator() {
    size_t i = FPos;
    const bool leadingDot = At(i) == '.';
    if (leadingDot) ++i;
    const size_t start = i;
    while (IsLetter(At(i))) ++i;
    if (i == start) return false;
    const bool trailingDot = At(i) == '.';
    if (leadingDot != trailingDot) return false;
    // A bare word must end at a byte that cannot continue a name, so ANDX and OR1 are not
    // operators.
    if (!trailingDot && IsIdentChar(At(i))) return false;
    TxbExpOpCode op;
    if (!FindForm(AsciiUpper(FText.substr(start, i - start)), 0, kWordForms, op)) return false;
    Push(TxbTokenKind::Operator).Op = op;
    FPos = trailingDot ? i + 1 : i;
    return true;
  }

  TxbExpUserLink* FScope;
  std::string_view FText;
  size_t FPos = 0;
  std::vector<TxbExpToken> FTokens;
};

// --- pass 2 -------------------------------------------------------------------------------------

using TxbNodeList = std::vector<std::unique_ptr<TxbExpBaseObject>>;

class TxbExpBuilder {
 public:
  TxbExpBuilder(TxbExpHandler& handler, int nesting) : FHandler(handler), FNesting(nesting) {}

  // Each level pass rewrites items, replacing each bound operator and its neighbours with one
  // node, and stops once a single item remains. For a - b - c, the pass gives (a - b) first and
  // then (a - b) - c.
  std::unique_ptr<TxbExpBaseObject> Build(const std::vector<TxbExpToken>& tokens) {
    TxbNodeList items;
    items.reserve(tokens.size());
    for (const TxbExpToken& token : tokens) items.push_back(CheckHeight(MakeNode(token)));
    for (int level = kFirstLevel; level <= kLastLevel && items.size() > 1; ++level) {
      if (level == kNotLevel)
        BindPrefix(items);
      else
        BindBinary(items, level);
    }
    if (items.size() != 1) RaiseExpressionMsg(TxbMsg::CannotEvaluate);
    return std::move(items.front());
  }

 private:
  static TxbExpOperator* UnboundAt(const std::unique_ptr<TxbExpBaseObject>& node, int level) {
    // Only a node whose NodeKind is 3, cast to TxbExpOperator, and whose precedence equals this
    // level qualifies.
    if (node->NodeKind() != 3) return nullptr;
    auto* op = static_cast<TxbExpOperator*>(node.get());
    return op->Precedence() == level ? op : nullptr;
  }

  static std::unique_ptr<TxbExpBaseObject> CheckHeight(std::unique_ptr<TxbExpBaseObject> node) {
    // Checked on each node as it is made, and again after each binding once the operator holds its
    // operands.
    if (node->Height() > kMaxExpressionHeight) RaiseTooDeep(kMaxExpressionHeight);
    return node;
  }

  // Leftmost first: each operator of the level takes the item before it and the item after it.
  static void BindBinary(TxbNodeList& items, int level) {
    TxbNodeList out;
    out.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      std::unique_ptr<TxbExpBaseObject> node = std::move(items[i]);
      TxbExpOperator* op = UnboundAt(node, level);
      if (op != nullptr) {
        // An operator with nothing before it gets no left operand, and one at the end gets no
        // right operand.
        if (!out.empty()) {
          op->SetLeft(std::move(out.back()));
          out.pop_back();
        }
        // The pre-increment consumes the right operand so that the loop does not visit it again.
        if (i + 1 < items.size()) op->SetRight(std::move(items[++i]));
        op->MarkBound();
        node = CheckHeight(std::move(node));
      }
      out.push_back(std::move(node));
    }
    items = std::move(out);
  }

  // The prefix not takes the item after it; taken from the right, a not before a not negates
  // the bound one.
  static void BindPrefix(TxbNodeList& items) {
    // Items are visited from the right and collected back to front, then reversed at the end to
    // restore their order.
    TxbNodeList out;  // in reverse order
    out.reserve(items.size());
    for (size_t i = items.size(); i-- > 0;) {
      std::unique_ptr<TxbExpBaseObject> node = std::move(items[i]);
      TxbExpOperator* op = UnboundAt(node, kNotLevel);
      if (op != nullptr) {
        if (!out.empty()) {
          op->SetRight(std::move(out.back()));
          out.pop_back();
        }
        op->MarkBound();
        node = CheckHeight(std::move(node));
      }
      out.push_back(std::move(node));
    }
    std::reverse(out.begin(), out.end());
    items = std::move(out);
  }

  std::unique_ptr<TxbExpBaseObject> MakeNode(const TxbExpToken& token) {
    switch (token.Kind) {
      case TxbTokenKind::Operator:
        // Each operator node receives the handler's compare rules.
        return std::make_unique<TxbExpOperator>(token.Op, FHandler.CompareRules());
      case TxbTokenKind::Group:
        return std::make_unique<TxbExpContainer>(
            CompileExpression(FHandler, token.Text, FNesting + 1));
      case TxbTokenKind::Call:
        return MakeCall(token);
      default:
        break;
    }
    // Only fields and literals are counted here; calls count themselves in MakeCall, and groups
    // count through their own compile.
    FHandler.CountOperand();
    switch (token.Kind) {
      case TxbTokenKind::Field:
        return std::make_unique<TxbExpFieldvar>(FHandler, *token.Variable);
      case TxbTokenKind::TextLit:
        return MakeText(token.Text);
      case TxbTokenKind::DateLit:
        return MakeDate(token.Text);
      case TxbTokenKind::NumLit:
        return std::make_unique<TxbExpNumLit>(token.Text);
      default:
        return std::make_unique<TxbExpBlnLit>(token.Text == ".T.");
    }
  }

  std::unique_ptr<TxbExpBaseObject> MakeText(const std::string& text) const {
    std::string bytes = text;
    // When the handler works in OEM text, the literal's bytes are converted into the copy one byte
    // per byte, so its length is unchanged.
    if (FHandler.OemText()) {
      AnsiToOem(reinterpret_cast<const uint8_t*>(text.data()),
                reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    }
    return std::make_unique<TxbExpTextLit>(std::move(bytes));
  }

  static std::unique_ptr<TxbExpBaseObject> MakeDate(const std::string& text) {
    int32_t dayNumber = 0;
    try {
      dayNumber = DBFDate().FromText(text);
    } catch (const ExbTableError& e) {
      // A date literal is part of the expression: its failure is an expression error.
      RaiseExpressionText(e.what());
    }
    return std::make_unique<TxbExpDateLit>(dayNumber);
  }

  std::unique_ptr<TxbExpBaseObject> MakeCall(const TxbExpToken& token) {
    const std::string name = UpperText(token.Text);
    TxbExpUserLink* scope = FHandler.UserLink();
    // The global registry is searched first, so a built-in name such as LEN hides a scope function
    // with the same name.
    TxbUserDefFunction* function = FunctionRegistry().Find(name);
    if (function == nullptr && scope != nullptr) function = scope->FindFunction(name);
    if (function == nullptr && scope != nullptr) function = scope->ResolveUnknownFunction(name);
    if (function == nullptr) RaiseExpressionMsg(TxbMsg::NotFunctionName, name);
    FHandler.CountOperand();

    std::vector<size_t> commas;
    // The return value is ignored, because Args already ends before the closing ")". For "a,
    // f(b,c), 'x,y'", the commas are {1, 9}, the end 16 is appended, and the pieces are "a", "
    // f(b,c)" and " 'x,y'".
    ScanBracketed(token.Args, 0, &commas);
    commas.push_back(token.Args.size());
    TxbNodeList args;
    size_t start = 0;
    for (size_t comma : commas) {
      // An empty piece (two commas in a row, or blanks only) is dropped: later arguments move up.
      std::unique_ptr<TxbExpBaseObject> arg = CompileExpression(
          FHandler, std::string_view(token.Args).substr(start, comma - start), FNesting + 1);
      if (arg) args.push_back(std::move(arg));
      start = comma + 1;
    }
    return std::make_unique<TxbExpFunction>(FHandler, *function, std::move(args));
  }

  TxbExpHandler& FHandler;
  int FNesting;
};

}  // namespace

std::unique_ptr<TxbExpBaseObject> CompileExpression(TxbExpHandler& handler, std::string_view text,
                                                    int nesting) {
  // A blank text returns nullptr before the nesting check, so an empty group or argument never
  // raises the depth error.
  text = TrimBlanks(text);
  if (text.empty()) return nullptr;
  if (nesting > kMaxExpressionNesting) RaiseTooDeep(kMaxExpressionNesting);
  // The tokens own copies of their text, so the view into the caller's text is needed only while
  // Run executes.
  const std::vector<TxbExpToken> tokens = TxbExpTokenizer(handler, text).Run();
  return TxbExpBuilder(handler, nesting).Build(tokens);
}

}  // namespace orvane
