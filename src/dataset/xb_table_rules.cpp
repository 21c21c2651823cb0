// TxbTable: the rules around new and posted records - automatic keys, Visual FoxPro
// auto-increment fields, zero-padded code fields and per-field constraints.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <string_view>

#include "dataset/check_script.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"

namespace orvane {
namespace {

std::string TrimmedText(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + with.size()))
    text.replace(pos, what.size(), with);
  return text;
}

// 32 upper-case hexadecimal digits of a random (version 4) GUID.
std::string NewGuidHex() {
  static std::random_device device;
  static std::mt19937_64 generator(
      (static_cast<uint64_t>(device()) << 32) ^ device() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  uint8_t bytes[16];
  for (int i = 0; i < 16; i += 8) {
    const uint64_t word = generator();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  static const char* kHex = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

// Milliseconds from 1 January 2002 00:00 local time, as 12 digits.
std::string MillisecondText() {
  std::tm start{};
  start.tm_year = 102;
  start.tm_mday = 1;
  start.tm_isdst = -1;
  const auto epoch = std::chrono::system_clock::from_time_t(std::mktime(&start));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now() - epoch)
                      .count();
  char text[32];
  std::snprintf(text, sizeof text, "%012lld", static_cast<long long>(ms));
  return text;
}

// The words of a key expression between the characters that separate operands; the caller keeps
// those that name fields.
std::vector<std::string> KeyWords(const std::string& expr) {
  static constexpr std::string_view kSeparators = "$()*+,-./<=>^";
  std::vector<std::string> words;
  std::string word;
  for (char c : expr + "+") {
    if (kSeparators.find(c) == std::string_view::npos) {
      word += c;
      continue;
    }
    word = TrimmedText(word);
    if (!word.empty()) words.push_back(word);
    word.clear();
  }
  return words;
}

// The quoted yyyymmdd text of a day number; '' for none.
std::string QuotedDbfDate(int32_t dayNumber) {
  if (dayNumber <= 0) return "''";
  return PascalQuoted(FormatDayNumber(dayNumber, "yyyyMMdd"));
}

}  // namespace

std::string AutoKeyText(int length) {
  switch (length) {
    case 10: {
      const std::string guid = NewGuidHex();
      // CRC-32 with the register starting at all ones and no final inversion.
      const uLong crc =
          crc32(0L, reinterpret_cast<const Bytef*>(guid.data()), static_cast<uInt>(guid.size()));
      char text[16];
      std::snprintf(text, sizeof text, "%010lu", static_cast<unsigned long>(~crc & 0xFFFFFFFFUL));
      return text;
    }
    case 12: {
      // The clock is read until it moves on, so two keys made one after the other differ.
      const std::string first = MillisecondText();
      std::string key = MillisecondText();
      while (key == first) key = MillisecondText();
      return key;
    }
    case 32: {
      const std::string guid = NewGuidHex();
      return guid.substr(8) + guid.substr(0, 8);
    }
    default:
      return std::string();
  }
}

void TxbTable::DoOnNewRecord() {
  if (!AutoKeyField.empty() && FCursor) ApplyAutoKey();
  if (FCursor && FCursor->HasAutoIncrements()) ApplyAutoIncrements();
  ApplyMasterFields();
  TDataSet::DoOnNewRecord();
}

// Default expressions of persistent fields are texts as a user would type them: "Date" stands
// for today's date, and quotes around texts and dates are dropped.
void TxbTable::ApplyDefaultExpressions() {
  for (int i = 0; i < FieldCount(); ++i) {
    const TField& field = Fields(i);
    const int n = DescNo(field);
    if (n == 0 || field.FieldKind() != TFieldKind::fkData) continue;
    std::string text = field.DefaultExpression();
    if (TrimmedText(text).empty()) continue;
    const char type = FCursor->FieldType(n);
    if (type != 'C' && type != 'D' && type != 'L' && type != 'N') continue;
    if (type == 'D')
      text = ReplaceAll(text, "Date",
                        FormatDayNumber(DBFDate().Today(), EngineLocale().ShortDateFormat));
    if (type == 'C' || type == 'D')
      text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
    FCursor->SetText(n, EncodeFromUtf8(text, FCursor->CodePageInUse()));
  }
}

void TxbTable::ApplyMasterFields() {
  TxbTable* master = ActiveMaster();
  if (master == nullptr) return;
  const std::vector<std::string> names = SplitNames(FMasterFields);
  std::string key;
  for (const std::string& name : names) {
    if (master->FieldTypeByName(name) == ' ')
      DatabaseError(FormatMessage(kMsgMasterFieldMissing, {name, FTableName}));
    key += master->GetFieldRaw(name);
  }
  if (TrimmedText(key).empty()) DatabaseError(kMsgMasterKeyEmpty);
  for (const std::string& name : names) {
    if (FieldTypeByName(name) == ' ')
      DatabaseError(FormatMessage(kMsgMasterFieldMissing, {name, FTableName}));
    SetFieldRaw(name, master->GetFieldRaw(name));
  }
}

void TxbTable::ApplyAutoKey() {
  const TxbFieldDesc* desc = FCursor->FieldDescByName(AutoKeyField);
  if (desc == nullptr) return;
  if (desc->Type != 'C')
    DatabaseError("Type AutoKeyField " + AutoKeyField + " must be is Character.");
  if (!FCursor->LockAll())
    DatabaseError(FormatMessage(kMsgLockViolated, {FTableName + " for autocoding"}));
  TxbTableUnlock unlock(*FCursor);
  const std::string key = AutoKeyText(desc->Length);
  if (!key.empty()) SetFieldRaw(AutoKeyField, key);
}

// The numbers come from the engine, which takes them under a lock of the descriptors so that
// every writer of the table, in any process, hands out each number once.
void TxbTable::ApplyAutoIncrements() {
  auto& active = static_cast<TxbRecordBuffer&>(*ActiveBuffer());
  bool taken = false;
  {
    TxbRecordRedirect redirect(*FCursor, active.Data);
    taken = FCursor->TakeAutoIncrements();
  }
  if (!taken) DatabaseError(FormatMessage(kMsgLockViolated, {FTableName + " for autoincrement"}));
}

void TxbTable::DoBeforePost() {
  CheckUniqueTags();
  CheckMasterKey();
  CheckDetailKeys();
  ApplyZeroPad();
  TDataSet::DoBeforePost();
}

std::string TxbTable::OldFieldRaw(const std::string& name) {
  if (!FOldValues || FOldValues->Data.size() != FCursor->RecordBufferSize()) return std::string();
  TxbRecordRedirect redirect(*FCursor, FOldValues->Data);
  return FCursor->GetRawByName(name);
}

// The key a record gets in a tag is made by the tag's own expression, so that a key such as
// UPPER(NAME) finds "SMITH" for "Smith"; the fields' raw texts decide only whether the key is
// empty and whether an edit changed it.
void TxbTable::CheckUniqueTags() {
  const bool inserting = State() == TDataSetState::dsInsert;
  for (const std::string& tagName : SplitNames(UniqueIndex)) {
    const int n = IndexOfTag(tagName);
    if (n == 0) DatabaseError(FormatMessage(kMsgTagNotFound, {tagName}));
    std::string newKey, oldKey;
    for (const std::string& word : KeyWords(IndexExpression(n))) {
      if (FieldTypeByName(word) == ' ') continue;
      newKey += GetFieldRaw(word);
      oldKey += OldFieldRaw(word);
    }
    if ((!inserting && TrimmedText(oldKey).empty()) || TrimmedText(newKey).empty())
      DatabaseError(kMsgKeyNotEmpty);
    if (!inserting && oldKey == newKey) continue;
    auto& active = static_cast<TxbRecordBuffer&>(*ActiveBuffer());
    int found = 0;
    {
      TxbRecordRedirect redirect(*FCursor, active.Data);
      found = SeekRecordKey(tagName);
    }
    if (found < 0) found = KeyRecNo(tagName, newKey, true);
    if (found > 0 && found != active.RecNo && (FUseDeleted || LiveRecord(found)))
      DatabaseError(FormatMessage(kMsgUniqueViolation, {IndexTagName(n)}));
  }
}

void TxbTable::CheckMasterKey() {
  TxbTable* master = ActiveMaster();
  if (master == nullptr) return;
  std::string own, theirs;
  for (const std::string& name : SplitNames(FMasterFields)) {
    if (FieldTypeByName(name) == ' ' || master->FieldTypeByName(name) == ' ')
      DatabaseError(FormatMessage(kMsgMasterFieldMissing, {name, FTableName}));
    own += GetFieldRaw(name);
    theirs += master->GetFieldRaw(name);
  }
  if (own != theirs) DatabaseError(kMsgMasterRecordExist);
}

void TxbTable::CheckDetailKeys() {
  TxbTable* detail = ActiveDetail();
  if (detail == nullptr) return;
  const bool inserting = State() == TDataSetState::dsInsert;
  std::string newKey, oldKey;
  for (const std::string& name : SplitNames(DetailFields)) {
    if (FieldTypeByName(name) == ' ')
      DatabaseError(FormatMessage(kMsgDetailFieldMissing, {name, FTableName}));
    newKey += GetFieldRaw(name);
    oldKey += OldFieldRaw(name);
  }
  if ((!inserting && TrimmedText(oldKey).empty()) || TrimmedText(newKey).empty())
    DatabaseError(kMsgKeyNotEmpty);
  if (!inserting && oldKey != newKey && detail->KeyExists(DetailIndex, oldKey))
    DatabaseError(kMsgMasterHasDetails);
}

void TxbTable::ApplyZeroPad() {
  if (ZeroPadField.empty() || FCursor == nullptr) return;
  const TxbFieldDesc* desc = FCursor->FieldDescByName(ZeroPadField);
  if (desc == nullptr) return;
  if (desc->Type != 'C')
    DatabaseError("Type ZeroPadField " + ZeroPadField + " must be is Character.");
  if (FCursor->FieldNoByName(AutoKeyField) == desc->Number)
    DatabaseError("ZeroPadField " + ZeroPadField + " to same on AutoKeyField.");
  const std::string text = TrimmedText(GetFieldDisplay(ZeroPadField));
  for (char c : text)
    if (c < '0' || c > '9')
      DatabaseError("Value of Code Field " + ZeroPadField + " must be is integer.");
  if (static_cast<int>(text.size()) >= desc->Length) return;
  SetFieldText(ZeroPadField, std::string(desc->Length - text.size(), '0') + text);
}

// Every C, D and N field with a constraint is checked; the failures are collected into one
// error so that the user sees all of them at once.
void TxbTable::CheckConstraints() {
  std::string message;
  for (int i = 0; i < FieldCount(); ++i) {
    TField& field = Fields(i);
    const std::string constraint = TrimmedText(field.CustomConstraint());
    const int n = DescNo(field);
    if (constraint.empty() || n == 0) continue;
    const char type = FCursor->FieldType(n);
    std::string program;
    if (type == 'C') {
      program = ReplaceAll(constraint, "Value", PascalQuoted(TrimmedText(field.AsString())));
    } else if (type == 'D') {
      const TValue value = field.Value();
      const int32_t day =
          value.IsNull() ? 0 : DayNumberFromDateSerial(std::floor(value.AsDateTime()));
      program = ReplaceAll(constraint, "Value", QuotedDbfDate(day));
      program = ReplaceAll(program, "Date", QuotedDbfDate(DBFDate().Today()));
    } else if (type == 'N') {
      // The stored text has '.' as its point whatever the locale, as the script expects.
      std::string number = TrimmedText(GetFieldRaw(field.FieldName()));
      program = ReplaceAll(constraint, "Value", number.empty() ? "0" : number);
    } else {
      continue;
    }
    bool passed = false;
    try {
      passed = RunCheckScript(CheckScriptProgram(program));
    } catch (const ECheckScriptError& error) {  // the interpreter's text as a dataset error
      DatabaseError(error.what());
    }
    if (passed) continue;
    if (!field.ConstraintErrorMessage().empty())
      message += field.ConstraintErrorMessage() + "\r";
    else
      message += "Incorrect value for Field: [" + field.DisplayLabel() + "].\r";
  }
  if (!message.empty()) DatabaseError(message);
}

}  // namespace orvane
