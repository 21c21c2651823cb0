#pragma once
// The expression scope of an open DBF table: one variable per field and the table-bound
// functions RECNO, DELETED, BOF, EOF, TYPE, LEN and FIELDNO.
//
// The table layer knows nothing of expressions; whoever opens a table for expressions (the table
// handler) creates its scope with RegisterTableNames right after the open and compiles the
// table's index keys, FOR conditions and filter with it. The scope and everything compiled with
// it hold plain references to the table: destroy them before the table.
//
// Field values read the current record buffer:
//   B F N Y  Number    the field as a double (GetNumber)
//   I        Integer   the field truncated
//   C        Text      the raw field text, not trimmed (up to a NUL byte)
//   M        Text      the memo text (raw bytes); empty without a memo or a memo file
//   D        Date      the Julian day number; 0 for no date
//   L        Boolean   the logical value
//   T        DateTime  the stamp as a date serial; 0 when it is no date between years 1 and 9999
//   other    Other     the raw field text
//
// Table-bound functions: RECNO() Number, DELETED() BOF() EOF() Boolean, TYPE(s) the type letter
// of the field named s (an unknown name raises the table's field error 1003 "<table>-><name>"),
// FIELDNO(s) its number or 0, LEN(s) its length (never reached: the built-in LEN comes first).

#include <memory>
#include <string>

#include "engine/expr/exp_scope.h"
#include "engine/table/fox_file.h"

namespace orvane {

class TxblDBFFieldVars : public TxbUserDefFieldVar {
 public:
  // Named by the field's name (ANSI text), upper-cased; Width and Decimals from the descriptor.
  TxblDBFFieldVars(TxbFoxFile& table, const TxbFieldDesc& field);
  int VariableKind() const override { return 17; }
  void Value(TxbExpValue& value, TxbExpType& type) override;

  TxbFoxFile& Table() const { return FTable; }
  int FieldNo() const { return FFieldNo; }

 private:
  TxbFoxFile& FTable;
  int FFieldNo;
  char FType;
};

class TxbDBFExpUserLink : public TxbExpUserLink {
 public:
  // Registers one variable per field, in field order, and the table-bound functions.
  explicit TxbDBFExpUserLink(TxbFoxFile& table);
  // A DBF table supplies no functions of its own: raises "There <name> is not Function Name".
  TxbUserDefFunction* ResolveUnknownFunction(const std::string& name) override;
  TxbFoxFile& Table() const { return FTable; }

 private:
  TxbFoxFile& FTable;
};

// The scope of an open table (see the header comment).
std::unique_ptr<TxbDBFExpUserLink> RegisterTableNames(TxbFoxFile& table);

// The table-bound functions; each holds a reference to its table.
class TxblDBFFunction : public TxbUserDefFunction {
 public:
  explicit TxblDBFFunction(TxbFoxFile& table) : FTable(table) {}

 protected:
  TxbFoxFile& Table() const { return FTable; }
  // The field number of the text argument 0 (upper-cased); 0 when there is none.
  int FieldNoArg(TxbExpFunction& call, std::string& name) const;

 private:
  TxbFoxFile& FTable;
};

class TxblDBFRecNo : public TxblDBFFunction {
 public:
  using TxblDBFFunction::TxblDBFFunction;
  std::string FunctionName() const override { return "RECNO"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxblDBFDeleted : public TxblDBFFunction {
 public:
  using TxblDBFFunction::TxblDBFFunction;
  std::string FunctionName() const override { return "DELETED"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxblDBFBOF : public TxblDBFFunction {
 public:
  using TxblDBFFunction::TxblDBFFunction;
  std::string FunctionName() const override { return "BOF"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxblDBFEOF : public TxblDBFFunction {
 public:
  using TxblDBFFunction::TxblDBFFunction;
  std::string FunctionName() const override { return "EOF"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxblDBFType : public TxblDBFFunction {
 public:
  using TxblDBFFunction::TxblDBFFunction;
  std::string FunctionName() const override { return "TYPE"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxblDBFLen : public TxblDBFFunction {
 public:
  using TxblDBFFunction::TxblDBFFunction;
  std::string FunctionName() const override { return "LEN"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxblDBFFieldNo : public TxblDBFFunction {
 public:
  using TxblDBFFunction::TxblDBFFunction;
  std::string FunctionName() const override { return "FIELDNO"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

}  // namespace orvane
