#pragma once
// TxbRawFilter: a filter expression of the common shape compiled to tests on the bytes of the
// table's current record, for scans that test every record of a table.
//
// The shape: comparisons (= # > < >= <= ==, and $ for texts) of one field with one literal of
// its type, on either side; logical fields and DELETED() on their own; .T. and .F.; all of
// these joined by .AND., .OR., .NOT. and parentheses. Field types and the tests they compile to:
//   N F   the plain number form (plain_number.h) read as mantissa and decimals and compared
//         with thresholds worked out once per decimal count, so no double is built; another
//         form (exponents, more than 15 digits, blanks only) is read as the evaluator reads it
//   D     eight digits of a date that surely exists (month 01-12, day 01-28, a year from
//         0001) compared as bytes with the literal's yyyymmdd; other dates as the evaluator
//         reads them
//   C     the field bytes up to a NUL, compared in place with the operator's own text
//         comparison; equal bytes after the trailing blanks are equal without it
//   L     the logical byte (T t Y y are true)
// Every test gives exactly the evaluator's answer (the differential test checks this on random
// records and expressions). Anything else (functions, arithmetic, memo and binary fields,
// field against field, types that do not match, which the evaluator reports) is not compiled:
// Compile answers nullptr and the caller evaluates the expression.
//
// Holds plain pointers into the compiled expression and a reference to the table: it must not
// outlive either, nor the expression's next SetExpression. Not thread-safe (the text
// comparison of an operator keeps buffers).

#include <memory>

namespace orvane {

class TxbExpHandler;
class TxbFoxFile;

class TxbRawFilter {
 public:
  virtual ~TxbRawFilter() = default;
  // The filter compiled from expression (a Boolean expression of table's scope), or nullptr
  // when it is not of the shape above.
  static std::unique_ptr<TxbRawFilter> Compile(TxbExpHandler& expression, TxbFoxFile& table);
  // The expression's value for the table's current record.
  virtual bool Test() = 0;
};

}  // namespace orvane
