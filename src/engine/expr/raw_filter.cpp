#include "engine/expr/raw_filter.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/dbf_date.h"
#include "engine/core/text.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_compare.h"
#include "engine/expr/exp_handler.h"
#include "engine/expr/exp_node.h"
#include "engine/expr/plain_number.h"

namespace orvane {

namespace {

using TxbRawPtr = std::unique_ptr<TxbRawFilter>;

bool IsOrdering(TxbExpOpCode op) {
  return op >= TxbExpOpCode::Equal && op <= TxbExpOpCode::LessEqual;
}

int Sign(double d) {
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// --- logic ------------------------------------------------------------------------------------

class TxbRawConst final : public TxbRawFilter {
 public:
  explicit TxbRawConst(bool flag) : FFlag(flag) {}
  bool Test() override { return FFlag; }

 private:
  bool FFlag;
};

class TxbRawLogic final : public TxbRawFilter {
 public:
  TxbRawLogic(TxbExpOpCode op, TxbRawPtr left, TxbRawPtr right)
      : FOp(op), FLeft(std::move(left)), FRight(std::move(right)) {}
  bool Test() override {
    switch (FOp) {
      case TxbExpOpCode::And:
        return FLeft->Test() && FRight->Test();
      case TxbExpOpCode::Or:
        return FLeft->Test() || FRight->Test();
      case TxbExpOpCode::Not:
        return !FRight->Test();
      case TxbExpOpCode::NotEqual:
        return FLeft->Test() != FRight->Test();
      default:  // = and ==
        return FLeft->Test() == FRight->Test();
    }
  }

 private:
  TxbExpOpCode FOp;
  TxbRawPtr FLeft;
  TxbRawPtr FRight;
};

// --- fields -----------------------------------------------------------------------------------

// Where a field lies in the table's record buffer.
struct TxbRawField {
  TxbFoxFile* Table = nullptr;
  TxbExpBaseObject* Node = nullptr;  // the field's node, for values the fast path leaves
  int Offset = 0;
  int Length = 0;
  std::string_view Bytes() const {
    return std::string_view(reinterpret_cast<const char*>(Table->Record()) + Offset,
                            static_cast<size_t>(Length));
  }
  // The field's value as the evaluator reads it.
  double Number() const {
    TxbExpValue value;
    TxbExpType type = TxbExpType::None;
    Node->Eval(value, type);
    return value.AsFloat();
  }
};

class TxbRawDeleted final : public TxbRawFilter {
 public:
  explicit TxbRawDeleted(TxbFoxFile& table) : FTable(table) {}
  bool Test() override { return FTable.Record()[0] == '*'; }

 private:
  TxbFoxFile& FTable;
};

class TxbRawLogical final : public TxbRawFilter {
 public:
  explicit TxbRawLogical(const TxbRawField& field) : FField(field) {}
  bool Test() override {
    return FField.Length >= 1 && IsTrueChar(FField.Table->Record()[FField.Offset]);
  }

 private:
  TxbRawField FField;
};

// A numeric comparison as the evaluator makes it: Left - Right against 0, NaN equal to nothing.
bool DecideNumbers(TxbExpOpCode op, double left, double right) {
  const double d = left - right;
  if (std::isnan(d)) return op == TxbExpOpCode::NotEqual;
  return CompareResult(op, Sign(d));
}

// N and F fields against a number. For each count of decimals e, the mantissas m whose value
// m / 10^e (one correctly rounded division, as the evaluator reads the field) lies below,
// on or above the literal form three ranges: [0, below) less, [below, above) equal, the rest
// greater. Worked out once by bisection, as the division is monotonic in m.
class TxbRawNumber final : public TxbRawFilter {
 public:
  TxbRawNumber(const TxbRawField& field, TxbExpOpCode op, double literal, bool fieldLeft)
      : FField(field), FOp(op), FLiteral(literal), FFieldLeft(fieldLeft) {
    for (int e = 0; e < kDecimalCounts; ++e) {
      FPositive[e] = Bounds(literal, e);
      FNegative[e] = Bounds(-literal, e);
    }
  }

  bool Test() override {
    TxbPlainNumber number;
    if (!ReadPlainMantissa(FField.Bytes(), number)) {
      const double value = FField.Number();
      return FFieldLeft ? DecideNumbers(FOp, value, FLiteral) : DecideNumbers(FOp, FLiteral, value);
    }
    // The field against the literal: a negative field compares as its magnitude against the
    // negated literal, the other way round.
    const TxbBounds& b = (number.Negative ? FNegative : FPositive)[number.Decimals];
    int c = number.Mantissa < b.Below ? -1 : (number.Mantissa < b.Above ? 0 : 1);
    if (number.Negative) c = -c;
    return CompareResult(FOp, FFieldLeft ? c : -c);
  }

 private:
  static constexpr int kDecimalCounts = 16;
  static constexpr int64_t kMantissaEnd = 1000000000000000;  // 10^15: past every mantissa
  struct TxbBounds {
    int64_t Below = 0;
    int64_t Above = 0;
  };

  // The first mantissa whose value with e decimals is >= literal (orEqual) or > literal.
  static int64_t FirstAtLeast(double literal, int e, bool orEqual) {
    int64_t low = 0, high = kMantissaEnd;
    const double power = PowerOfTen(e);
    while (low < high) {
      const int64_t mid = low + (high - low) / 2;
      const double value = static_cast<double>(mid) / power;
      if (orEqual ? value >= literal : value > literal)
        high = mid;
      else
        low = mid + 1;
    }
    return low;
  }
  static TxbBounds Bounds(double literal, int e) {
    return TxbBounds{FirstAtLeast(literal, e, true), FirstAtLeast(literal, e, false)};
  }

  TxbRawField FField;
  TxbExpOpCode FOp;
  double FLiteral;
  bool FFieldLeft;
  TxbBounds FPositive[kDecimalCounts];
  TxbBounds FNegative[kDecimalCounts];
};

// D fields against a date: the yyyymmdd bytes of a date that surely exists order as its day
// number does.
class TxbRawDate final : public TxbRawFilter {
 public:
  TxbRawDate(const TxbRawField& field, TxbExpOpCode op, double literal, bool fieldLeft)
      : FField(field), FOp(op), FLiteral(literal), FFieldLeft(fieldLeft) {
    FBytesUsable = field.Length == 8 && literal == std::floor(literal) &&
                   literal >= kFirstDayNumber && literal <= kLastDayNumber;
    if (FBytesUsable) FLiteralBytes = FormatDayNumber(static_cast<int32_t>(literal), "yyyymmdd");
    FBytesUsable = FBytesUsable && FLiteralBytes.size() == 8;
  }

  bool Test() override {
    const std::string_view bytes = FField.Bytes();
    if (FBytesUsable && SurelyExists(bytes)) {
      const int c = Sign(std::memcmp(bytes.data(), FLiteralBytes.data(), 8));
      return CompareResult(FOp, FFieldLeft ? c : -c);
    }
    const double value = FField.Number();
    return FFieldLeft ? DecideNumbers(FOp, value, FLiteral) : DecideNumbers(FOp, FLiteral, value);
  }

 private:
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  // Eight digits, a year from 0001, month 01-12, day 01-28.
  static bool SurelyExists(std::string_view b) {
    for (char c : b)
      if (!Digit(c)) return false;
    const bool year = b[0] != '0' || b[1] != '0' || b[2] != '0' || b[3] != '0';
    const int month = (b[4] - '0') * 10 + (b[5] - '0');
    const int day = (b[6] - '0') * 10 + (b[7] - '0');
    return year && month >= 1 && month <= 12 && day >= 1 && day <= 28;
  }

  TxbRawField FField;
  TxbExpOpCode FOp;
  double FLiteral;
  bool FFieldLeft;
  bool FBytesUsable = false;
  std::string FLiteralBytes;
};

// C fields against a text: the field bytes up to a NUL, in place, with the operator's text
// comparison (trailing blanks, case and wildcard rules as the filter was compiled).
class TxbRawText final : public TxbRawFilter {
 public:
  TxbRawText(const TxbRawField& field, TxbExpOperator& op, std::string literal, bool fieldLeft)
      : FField(field), FOperator(op), FLiteral(std::move(literal)), FFieldLeft(fieldLeft) {
    std::string_view trimmed = FLiteral;
    TrimTrailingBlanks(trimmed);
    FTrimmedLiteral = trimmed;
    // Equal bytes are equal texts, except where a wildcard makes the literal a pattern.
    const TxbExpCompareRules& rules = op.Rules();
    FBytesDecideEqual = !FLiteral.empty() &&
                        !(rules.Wildcards && !trimmed.empty() &&
                          (trimmed.front() == rules.WildMany || trimmed.back() == rules.WildMany));
  }

  bool Test() override {
    std::string_view value = FField.Bytes();
    value = value.substr(0, std::min(value.find('\0'), value.size()));
    const std::string_view literal = FLiteral;
    switch (FOperator.OpCode()) {
      case TxbExpOpCode::ExactEqual:
        return value == literal;
      case TxbExpOpCode::Contains: {
        const std::string_view left = FFieldLeft ? value : literal;
        const std::string_view right = FFieldLeft ? literal : value;
        return !left.empty() && right.find(left) != std::string_view::npos;
      }
      default:
        break;
    }
    if (FBytesDecideEqual && !value.empty()) {
      std::string_view trimmed = value;
      TrimTrailingBlanks(trimmed);
      if (trimmed == FTrimmedLiteral) return CompareResult(FOperator.OpCode(), 0);
    }
    const int c = FFieldLeft ? FOperator.CompareTexts(value, literal)
                             : FOperator.CompareTexts(literal, value);
    return CompareResult(FOperator.OpCode(), c);
  }

 private:
  TxbRawField FField;
  TxbExpOperator& FOperator;
  std::string FLiteral;
  std::string_view FTrimmedLiteral;
  bool FFieldLeft;
  bool FBytesDecideEqual = false;
};

// --- compiler ---------------------------------------------------------------------------------

class TxbRawCompiler {
 public:
  explicit TxbRawCompiler(TxbFoxFile& table) : FTable(table) {}

  // A Boolean node, or nullptr.
  TxbRawPtr Boolean(TxbExpBaseObject* node) {
    node = Unwrap(node);
    if (node == nullptr) return nullptr;
    switch (node->NodeKind()) {
      case 9:
        return std::make_unique<TxbRawConst>(static_cast<TxbExpBlnLit*>(node)->Flag());
      case 5: {
        TxbRawField field;
        if (FieldOf(node, field) != 'L') return nullptr;
        return std::make_unique<TxbRawLogical>(field);
      }
      case 4:
        return Deleted(static_cast<TxbExpFunction*>(node));
      case 2:
      case 3:
        return Operator(static_cast<TxbExpOperator*>(node));
      default:
        return nullptr;
    }
  }

 private:
  static TxbExpBaseObject* Unwrap(TxbExpBaseObject* node) {
    while (node != nullptr && node->NodeKind() == 0) node = node->Right();
    return node;
  }

  // The type letter of a field node of this table (filling field), 0 for any other node.
  char FieldOf(TxbExpBaseObject* node, TxbRawField& field) const {
    if (node == nullptr || node->NodeKind() != 5) return 0;
    auto* variable =
        dynamic_cast<TxblDBFFieldVars*>(&static_cast<TxbExpFieldvar*>(node)->Variable());
    if (variable == nullptr || &variable->Table() != &FTable) return 0;
    const TxbFieldDesc* desc = FTable.FieldDesc(variable->FieldNo());
    if (desc == nullptr) return 0;
    field = TxbRawField{&FTable, node, desc->Offset, desc->Length};
    // The buffer holds RecordLength bytes; a field reaching past them is left to the evaluator.
    if (desc->Offset + desc->Length > FTable.RecordLength()) return 0;
    return desc->Type;
  }

  TxbRawPtr Deleted(TxbExpFunction* call) const {
    if (call->ArgCount() != 0) return nullptr;
    auto* function = dynamic_cast<TxblDBFDeleted*>(&call->Function());
    if (function == nullptr) return nullptr;
    return std::make_unique<TxbRawDeleted>(FTable);
  }

  TxbRawPtr Operator(TxbExpOperator* op) {
    const TxbExpOpCode code = op->OpCode();
    if (code == TxbExpOpCode::Not) {
      if (op->Left() != nullptr) return nullptr;
      TxbRawPtr right = Boolean(op->Right());
      if (!right) return nullptr;
      return std::make_unique<TxbRawLogic>(code, nullptr, std::move(right));
    }
    if (op->Left() == nullptr || op->Right() == nullptr) return nullptr;
    if (code == TxbExpOpCode::And || code == TxbExpOpCode::Or) return Logic(code, op);
    if (TxbRawPtr compared = Comparison(op, Unwrap(op->Left()), Unwrap(op->Right()), true))
      return compared;
    if (TxbRawPtr compared = Comparison(op, Unwrap(op->Right()), Unwrap(op->Left()), false))
      return compared;
    // Logical values compared with each other.
    if (code == TxbExpOpCode::Equal || code == TxbExpOpCode::NotEqual ||
        code == TxbExpOpCode::ExactEqual)
      return Logic(code, op);
    return nullptr;
  }

  TxbRawPtr Logic(TxbExpOpCode code, TxbExpOperator* op) {
    TxbRawPtr left = Boolean(op->Left());
    if (!left) return nullptr;
    TxbRawPtr right = Boolean(op->Right());
    if (!right) return nullptr;
    return std::make_unique<TxbRawLogic>(code, std::move(left), std::move(right));
  }

  // fieldNode compared with literal; fieldLeft tells on which side the field stands.
  TxbRawPtr Comparison(TxbExpOperator* op, TxbExpBaseObject* fieldNode, TxbExpBaseObject* literal,
                       bool fieldLeft) const {
    TxbRawField field;
    const char type = FieldOf(fieldNode, field);
    if (type == 0 || literal == nullptr) return nullptr;
    const TxbExpOpCode code = op->OpCode();
    const bool numeric = IsOrdering(code) || code == TxbExpOpCode::ExactEqual;
    if ((type == 'N' || type == 'F') && literal->NodeKind() == 7 && numeric) {
      const double number = static_cast<TxbExpNumLit*>(literal)->Number();
      if (!std::isfinite(number)) return nullptr;
      return std::make_unique<TxbRawNumber>(field, code, number, fieldLeft);
    }
    if (type == 'D' && literal->NodeKind() == 8 && numeric) {
      const double day = static_cast<TxbExpDateLit*>(literal)->Number();
      if (!std::isfinite(day)) return nullptr;
      return std::make_unique<TxbRawDate>(field, code, day, fieldLeft);
    }
    if (type == 'C' && literal->NodeKind() == 6 && (numeric || code == TxbExpOpCode::Contains))
      return std::make_unique<TxbRawText>(field, *op, static_cast<TxbExpTextLit*>(literal)->Text(),
                                          fieldLeft);
    return nullptr;
  }

  TxbFoxFile& FTable;
};

}  // namespace

std::unique_ptr<TxbRawFilter> TxbRawFilter::Compile(TxbExpHandler& expression, TxbFoxFile& table) {
  if (expression.OperandCount() == 0 || expression.Root() == nullptr) return nullptr;
  return TxbRawCompiler(table).Boolean(expression.Root());
}

}  // namespace orvane
