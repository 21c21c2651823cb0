#pragma once
// TxbFoxFile: field access on the current record of a DBF table, by 1-based field number or by
// name: raw text, typed values (date, logical, number), display text, the typed parse of text a
// user typed, and blanking, deleting and recalling records.
//
// Storage of the field types inside the record (binary integers little-endian):
//   C      text, left-aligned, space-padded (length = low byte + 256 * high byte)
//   D      8 characters yyyymmdd; spaces or "00000000" = no date
//   L      1 character: T t Y y (and 0xC4 0xE4, Cyrillic De) true; F f N n (0xCD 0xED) false
//   N, F   text, right-aligned, space-padded
//   M, G   Visual FoxPro: 4-byte signed block number, four spaces read as 0; other tables:
//          the block number as right-aligned text (dBase IV and FoxPro 2 write G like M)
//   B      8 bytes long (Visual FoxPro, dBase level 7 double): an IEEE double; otherwise a
//          dBase IV/5 binary memo whose block number is right-aligned text
//   I      4-byte signed integer; four spaces read as 0
//   T      4-byte Julian day number + 4-byte milliseconds since midnight; as a number, the
//          milliseconds since 1 January of year 1 (day 1), a stored day 0 read as 2415019
//   Y      8-byte signed integer, the value times 10000
//   V, Q   Visual FoxPro varchar (read as C) and varbinary: left-aligned; when the field's
//          length bit of _NullFlags is set, the last byte holds the value's length
//   W      Visual FoxPro blob: 4-byte block number in the .FPT
//   dBase level 7 (dbf_file.h): I (and +) big-endian with the sign bit flipped, B (O in the
//          file) a big-endian double in sortable form, T (@ in the file) a big-endian double of
//          milliseconds as T reads; all zero bytes read as 0 and a blank record holds them
//   other  handled like C
// Numbers stored as text always use '.' as the decimal point, whatever the user's locale.
// A binary field shorter than its type's width reads missing bytes as 0 and writes only the
// bytes it has, so a damaged descriptor never reaches into the next field.
//
// Field numbers out of range give an empty or zero result and change nothing. Errors: a field
// name not found raises code 1003 at 1298 ("<table>-><name>"), a type mismatch 1004 at 1299
// (detail: the name as requested by the by-name calls, the field's name by the by-number
// calls). Field names are compared without case (ANSI), trailing spaces ignored, first match
// wins. The by-name calls raise for an unknown name; FieldNoByName and FieldDescByName do not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "engine/table/dbf_file.h"

namespace orvane {

inline constexpr int kLocSetDate = 1251;         // SetDate(-1)
inline constexpr int kLocSetTextNumber = 1261;   // SetText: N text that is no number
inline constexpr int kLocSetNumber = 1263;       // SetNumber: beyond the range of I or Y
inline constexpr int kLocSetTextLogical = 1262;  // SetText: L text that is no logical
inline constexpr int kLocFieldName = 1298;       // field name not found
inline constexpr int kLocFieldType = 1299;       // field of the wrong type

// Requires: open (the constructor raises what TxbDbfFile's raises). Owns nothing beyond the
// table; every operation works on the current record buffer and marks what it changes in the
// change flags and RecordChanged; only DeleteRecord and RecallRecord write to the file.
class TxbFoxFile : public TxbDbfFile {
 public:
  TxbFoxFile(const std::string& fileName, bool shared, bool readWrite,
             const std::string& password = std::string());

  virtual const TxbFieldDesc* FieldDescByName(const std::string& name) const;  // nullptr: none
  // Spaces everywhere (deletion flag included), then SetNumber(n, 0) for B F G I M N T Y and
  // zero bytes in the Visual FoxPro null-flag column (type '0', "_NullFlags": one bit per
  // nullable or variable-length field, so a space would mark fields null); sets every change flag
  // and RecordChanged, then Notify(RecordBlanked, 0).
  virtual void BlankRecord();
  virtual int GetDateByName(const std::string& name);
  // The day number of the field text; 0 for no date and for text that is no date.
  virtual int GetDate(int n);
  virtual bool SetDateByName(const std::string& name, int dayNumber);
  // Writes yyyymmdd (spaces for a day number of 0 or less). Raises 1004 at 1251 for -1 (a
  // failed conversion); false for a field that is not D.
  virtual bool SetDate(int n, int dayNumber);
  // Sets '*' and writes the record (WriteRecord(RecNo())) unless it is already deleted.
  virtual void DeleteRecord();
  virtual std::string GetRawByName(const std::string& name);
  // At most the field length of bytes, up to the first NUL.
  virtual std::string GetRaw(int n);
  virtual bool SetRawByName(const std::string& name, const std::string& text);
  // Space-fills the field, then places text cut to the field length: left-aligned for C, D, L
  // and unknown type letters, right-aligned for the number types.
  virtual bool SetRaw(int n, const std::string& text);
  virtual int FieldDecimals(int n) const;
  virtual int FieldLength(int n) const;
  virtual int FieldOffset(int n) const;
  virtual std::string FieldName(int n) const;
  virtual char FieldType(int n) const;  // 0 when out of range
  virtual bool GetLogicalByName(const std::string& name);
  virtual bool GetLogical(int n);
  virtual bool SetLogicalByName(const std::string& name, bool value);
  // Writes "T" or "F"; raises 1004 at 1299 when the field is not L.
  virtual bool SetLogical(int n, bool value);
  virtual double GetNumberByName(const std::string& name);
  // By storage (table above). Text: trailing spaces cut, empty gives 0, text that is no
  // decimal number ('.' point, optional sign and exponent) gives 1.7E308.
  virtual double GetNumber(int n);
  virtual bool SetNumberByName(const std::string& name, double value);
  // For B D F G I M N T Y (others raise 1004 at 1299). Binary types store their bytes (I, G,
  // M truncated, Y rounded, saturated to the integer's range); text types are written in fixed
  // notation with the field's length and decimals, rounded half away from zero, and cut to the
  // first field-length characters when wider.
  virtual bool SetNumber(int n, double value);
  // Stores "no value" in number field n: blanks in N and F, zero bytes in the binary numbers of
  // dBase level 7; binary numbers of other tables have no such form and get 0.
  void ClearNumber(int n);
  virtual std::string GetDisplayByName(const std::string& name);
  // The text shown to users: memo-like types as "---MEMO---", "--BINARY--", "-GENERAL--" when
  // they hold a block (lower case when empty), D in the display date format, L as "T"/"F",
  // an empty N or F as a formatted 0, others as the raw text without trailing spaces.
  virtual std::string GetDisplay(int n);
  virtual bool SetTextByName(const std::string& name, const std::string& text);
  // Stores what a user typed, by type. D: parsed as a date (raises on text that is no date).
  // L: empty is false; T t Y y (and Cyrillic De) true, F f N n (and En) false, a digit true
  // unless 0, anything else raises 1004 at 1262. N: a decimal number with '.' or the locale's
  // separator (empty is 0), anything else raises 1004 at 1261. Other types: SetRaw.
  virtual bool SetText(int n, const std::string& text);
  // Sets ' ' and writes the record, whatever the flag was.
  virtual void RecallRecord();

  // --- Visual FoxPro auto-increment fields
  // A field whose descriptor flags have 0x04 and 0x08 set (and not 0x01, a system column) is
  // numbered by the table. Its descriptor keeps the state in the file:
  //   off  size  meaning (in the 32-byte field descriptor)
  //    19     4  next value, signed 32-bit little-endian
  //    23     1  step
  // Every writer of a new record must take its numbers from there, so they are read and
  // advanced in the file, never from the descriptors read at open.
  bool HasAutoIncrements() const;
  // Stores the next value of every auto-increment field in the current record buffer and
  // writes next + step back to the descriptors, all under one lock of the descriptor bytes so
  // that two writers (in this or another process) never hand out the same value. The lock is
  // tried for a short while (RetryShortLock), as its holder keeps it only for one read and one
  // write. Answers false, changing
  // nothing, when the lock cannot be had (LastError says why); true when the table has no such
  // field. Requires: open for writing; a table of another flavour has no such fields.
  [[nodiscard]] bool TakeAutoIncrements();

  // The descriptor of a field by name checked against a type ('N' also accepts B F G I M;
  // 'G' accepts B M). Raises 1003 / 1004.
  const TxbFieldDesc& FieldByNameTyped(const std::string& name, char type) const;
  int FieldNoByName(const std::string& name) const;  // 0 when not found, no error
  // GetRaw from the record as last read or written.
  std::string GetOldRawByName(const std::string& name) const;
  void ClearChangeFlags();

  // The raw bytes of field n in the current record (no NUL cut; binary types need them); of a V
  // or Q field only the value's bytes.
  std::string GetBytes(int n) const;
  // Visual FoxPro: whether the null bit of field n is set in _NullFlags (false for fields
  // without one). SetNull sets or clears it; any value stored in the field clears it.
  bool IsNull(int n) const;
  void SetNull(int n, bool null);

  // --- memo fields: M, G, and B fields that hold a block number (memo_file.h)
  // The memo file object for field n, opened on first use; nullptr for fields of other types
  // (a B field of 8 bytes is a double) and for tables whose version has no memo file.
  // Raises code 2 at 6101 when the memo file is missing.
  TxbMemo* MemoOf(int n);
  // Data bytes of the memo of field n in the current record; 0 when it has none. A damaged
  // memo (a block number that is no number, a block outside the memo file, an impossible
  // length) raises "Memo record is bad in <table>-><field>" (code 1005 at 6199); the record
  // itself stays readable and nothing is written.
  int64_t MemoLength(int n);
  // Reads at most size bytes of the memo of field n; size becomes the bytes read. Raises as
  // MemoLength.
  void ReadMemo(int n, void* buffer, int64_t& size);
  // The whole memo of field n (raw bytes in the table's code page). Raises as MemoLength.
  std::string ReadMemoBytes(int n);
  // Writes size bytes as the memo of field n and stores the block number in the record
  // buffer (0 for size 0); WriteRecord then writes the record. A damaged old memo is left as
  // it is and the new one goes to fresh blocks. Raises 1004 at 1299 when field n is no memo
  // field and "Memo <table>-><field> not found" when the table has no memo file.
  void WriteMemo(int n, const void* buffer, int64_t size);

  // Builds a record in buffer (resized to the record buffer's size) without touching the
  // table's own record or change flags: blanks it, then SetTextByName for each name of the
  // ';'-separated list (names trimmed, empty ones skipped) with the value of the same
  // position (empty text when there is none, and for empty cells). Raises as SetTextByName.
  void SetFieldsFromValues(std::vector<uint8_t>& buffer, const std::string& names,
                           const std::vector<TxbVariant>& values);
  // The same with one value for every name.
  void SetFieldsFromValues(std::vector<uint8_t>& buffer, const std::string& names,
                           const TxbVariant& value);

  static bool IsTrueChar(uint8_t c);
  static bool IsFalseChar(uint8_t c);

 private:
  enum class TxbStorage : uint8_t {
    Text,
    Int32,
    Double,
    Currency,
    DateTime,
    Level7Int,     // dBase level 7 I and +
    Level7Double,  // dBase level 7 O
    Level7Stamp,   // dBase level 7 @
  };
  TxbStorage StorageOf(const TxbFieldDesc& field) const;
  // The field holds a memo file's block number; as text (10 characters) or, in Visual FoxPro,
  // as 4 binary bytes.
  bool IsMemoPointer(const TxbFieldDesc& field) const;
  bool IsTextMemoPointer(const TxbFieldDesc& field) const;
  bool IsLevel7Binary(const TxbFieldDesc& field) const;
  // The bytes of the field's value: its length, or less for a V or Q field whose length bit
  // is set.
  size_t ValueLength(const TxbFieldDesc& field) const;
  bool NullFlagBit(int bit) const;
  void SetNullFlagBit(int bit, bool on);
  // FieldNoByName that raises 1003 at 1298 when the name is not found.
  int FieldNoOrRaise(const std::string& name) const;
  void MarkFieldChanged(int n);
  // The first bytes of a binary field, zero-filled up to 8 when the field is shorter.
  std::array<uint8_t, 8> LoadBinary(const TxbFieldDesc& field) const;
  // Writes count bytes (at most the field length), zero-filling the rest of the field.
  void StoreBinary(const TxbFieldDesc& field, const uint8_t* bytes, size_t count);
  // The bytes of the record buffer that fields may occupy (the trailing 0x1A excluded).
  size_t RecordSpan() const;
  // The block number field n holds: false when it is no block number (text that is no
  // number, a negative or too large value).
  bool MemoBlockOf(int n, uint32_t& block);
  [[noreturn]] void RaiseMemoBad(int n);
  void BuildRecord(std::vector<uint8_t>& buffer, const std::vector<std::string>& names,
                   const std::function<std::string(size_t)>& valueText);
};

}  // namespace orvane
