#pragma once
// The forty built-in functions of the expression language, one class each. FunctionRegistry()
// (exp_scope.h) holds one object of each, in this order: ALLTRIM, ASC, AT, ATC, BETWEEN, CEILING,
// CHR, CTOD, DATE, DESCEND, DAY, MONTH, YEAR, DOW, DTOC, DTOS, EMPTY, FLOOR, IIF, INT, LEFT, LEN,
// LOWER, LTRIM, MOD, PADC, PADL, PADR, PROPER, RIGHT, RTRIM, SOUNDEX, SPACE, STR, STRTRAN, STRZERO,
// SUBSTR, TRIM, UPPER, VAL.
//
// Arguments (s text, n number, d date, b logical, x any; [optional]) and results:
//   ALLTRIM(s) LTRIM(s) TRIM(s) RTRIM(s)   s without leading/trailing bytes up to 32
//   ASC(s)                 code of the first byte, 0 for empty text
//   AT(s1, s2 [, n])       1-based position of the n-th (overlapping) occurrence of s1 in s2;
//                          the last one found when there are fewer; 0 when none. ATC: a-z folded
//   BETWEEN(x, lo, hi)     lo <= x <= hi, lo and hi read with x's type
//   CEILING(n) FLOOR(n) INT(n)   rounded up, down, toward zero
//   CHR(n)                 the byte n (rounded); outside 0..255 "A Byte value is required ..."
//   CTOD(s)                the date of s (yyyymmdd or the short date format); "" the empty date
//   DATE()                 today
//   DAY(d) MONTH(d) YEAR(d) DOW(d)   calendar parts (DOW 1 = Sunday); 0 for no date
//   DTOC(d [, 1])          the date in the display format, or yyyymmdd with 1; blanks for none
//   DTOS(d)                yyyymmdd; eight blanks for no date
//   DESCEND(x)             the value that sorts the other way round, of x's type
//   EMPTY(x)               no date, 0, blank text, .F.
//   IIF(b, x1, x2)         x1 or x2, only the chosen one evaluated
//   LEFT(s, n) RIGHT(s, n) SUBSTR(s, start [, count]) LEN(s)   parts and length
//   LOWER(s) UPPER(s) PROPER(s)   case (OEM rules when the expression's OemText is set)
//   PADL PADR PADC(x, n [, c])    x as text filled with c (one character) to n; never cut
//   SOUNDEX(s)             four-character sound code
//   SPACE(n)               n blanks
//   STR(n [, w [, d]])     n in w characters (default the scope's StrDefaultWidth, 10) with d
//                          decimals, rounded half away from zero; w asterisks when it does not
//                          fit. STRZERO: leading blanks become zeros
//   STRTRAN(s, find [, repl [, start [, count]]])   replaces occurrences start.. of find, at most
//                          count of them
//   VAL(s)                 s as a number in the locale; 0 when it is none as a whole

#include <cstdint>
#include <string>

#include "engine/expr/exp_scope.h"

namespace orvane {

class TxbUDFAllTrim : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "ALLTRIM"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFAsc : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "ASC"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFAt : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "AT"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFAtC : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "ATC"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFBetween : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "BETWEEN"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFCeiling : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "CEILING"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFChr : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "CHR"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFCTOD : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "CTOD"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFDate : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "DATE"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFDescend : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "DESCEND"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFDAY : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "DAY"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFMONTH : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "MONTH"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFYEAR : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "YEAR"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFDOW : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "DOW"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFDTOC : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "DTOC"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFDTOS : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "DTOS"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFEmpty : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "EMPTY"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFFloor : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "FLOOR"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFIIF : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "IIF"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFInt : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "INT"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFLeft : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "LEFT"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFLen : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "LEN"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFLower : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "LOWER"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFLTrim : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "LTRIM"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFMod : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "MOD"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

// The common part of PADC, PADL and PADR; Side says where the filling goes.
class TxbUDFPadMain : public TxbUserDefFunction {
 public:
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;

 protected:
  enum class TxbPadSide : uint8_t { Left, Right, Centre };
  virtual TxbPadSide Side() const = 0;
};

class TxbUDFPadC : public TxbUDFPadMain {
 public:
  std::string FunctionName() const override { return "PADC"; }

 protected:
  TxbPadSide Side() const override { return TxbPadSide::Centre; }
};

class TxbUDFPadL : public TxbUDFPadMain {
 public:
  std::string FunctionName() const override { return "PADL"; }

 protected:
  TxbPadSide Side() const override { return TxbPadSide::Left; }
};

class TxbUDFPadR : public TxbUDFPadMain {
 public:
  std::string FunctionName() const override { return "PADR"; }

 protected:
  TxbPadSide Side() const override { return TxbPadSide::Right; }
};

class TxbUDFProper : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "PROPER"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFRight : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "RIGHT"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFTrim : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "TRIM"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFRTrim : public TxbUDFTrim {
 public:
  std::string FunctionName() const override { return "RTRIM"; }
};

class TxbUDFSoundex : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "SOUNDEX"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFSpace : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "SPACE"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFStr : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "STR"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFStrTran : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "STRTRAN"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFStrZero : public TxbUDFStr {
 public:
  std::string FunctionName() const override { return "STRZERO"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFSubStr : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "SUBSTR"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFUpper : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "UPPER"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

class TxbUDFVal : public TxbUserDefFunction {
 public:
  std::string FunctionName() const override { return "VAL"; }
  bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) override;
};

}  // namespace orvane
