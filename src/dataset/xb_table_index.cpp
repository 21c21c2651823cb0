// TxbTable: tag information, the current order and its key range, searches in a tag that leave
// the dataset where it is, and the master link of a detail table.
#include <algorithm>
#include <string_view>

#include "dataset/data_source.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/text.h"
#include "engine/expr/exp_handler.h"
#include "engine/expr/exp_value.h"
#include "engine/index/index_file.h"
#include "engine/index/index_key.h"
#include "engine/index/index_tag.h"

namespace orvane {
namespace {

constexpr size_t kMaxKeyText = 255;
constexpr int kIndexKindCdx = 1;
constexpr int kIndexKindIdx = 2;
constexpr int kUnknownCollation = 4;
constexpr int kFieldLeaves = 17;  // TxbExpHandler::FieldList: the DBF fields an expression uses

// Restores the handler's exact-seek and soft-seek switches.
class TSeekFlagsGuard {
 public:
  explicit TSeekFlagsGuard(TxbTableCursor& cursor)
      : FCursor(cursor), FExact(cursor.ExactSeek()), FSoft(cursor.SoftSeek()) {}
  ~TSeekFlagsGuard() {
    FCursor.SetExactSeek(FExact);
    FCursor.SetSoftSeek(FSoft);
  }
  TSeekFlagsGuard(const TSeekFlagsGuard&) = delete;
  TSeekFlagsGuard& operator=(const TSeekFlagsGuard&) = delete;

 private:
  TxbTableCursor& FCursor;
  bool FExact;
  bool FSoft;
};

}  // namespace

// The master's record moved or changed: the detail shows the records of the new key. Views get
// these notifications while the master cleans up, so nothing may escape from here: a master
// key that cannot be made (no order, too few key fields) leaves the detail's view as it was;
// the same error is raised where the link is applied by a call (open, IndexName).
class TxbMasterLink : public TDataLink {
 public:
  explicit TxbMasterLink(TxbTable& detail) : FDetail(detail) {}

 protected:
  void ActiveChanged() override { Follow(); }
  void DataSetChanged() override { Follow(); }
  void DataSetScrolled(int) override { Follow(); }

 private:
  void Follow() {
    if (!FDetail.Active() || FDetail.FCursor == nullptr) return;
    if (FDetail.State() != TDataSetState::dsBrowse) return;
    try {
      if (FDetail.ActiveMaster() != nullptr)
        FDetail.ApplyMasterRange(true);
      else
        FDetail.ReleaseMasterRange();
    } catch (const std::exception&) {  // see the class comment
    }
  }

  TxbTable& FDetail;
};

// Here rather than with the rest of the life cycle: the master link must be a complete type.
TxbTable::TxbTable() : FDatabaseName(NormalizeDatabaseName("")) {}

TxbTable::~TxbTable() {
  CloseOnDestroy();
}

// --- tag information ----------------------------------------------------------------------------

int TxbTable::IndexCount() const {
  return FCursor ? FCursor->TagCount() : 0;
}

std::string TxbTable::IndexTagName(int n) const {
  const TxbIndexTag* tag = FCursor ? FCursor->TagByOrdinal(n) : nullptr;
  return tag ? tag->TagName() : std::string();
}

std::string TxbTable::IndexExpression(int n) const {
  const TxbIndexTag* tag = FCursor ? FCursor->TagByOrdinal(n) : nullptr;
  return tag ? tag->KeyExpr() : std::string();
}

std::vector<std::string> TxbTable::SplitNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const size_t end = list.find(';');
    std::string_view name = list.substr(0, end);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return names;
}

std::string TxbTable::IndexFileOf(int n) const {
  const TxbIndexTag* tag = FCursor ? FCursor->TagByOrdinal(n) : nullptr;
  return tag ? tag->IndexFile().FileName() : std::string();
}

bool TxbTable::IndexIsUnique(int n) const {
  const TxbIndexTag* tag = FCursor ? FCursor->TagByOrdinal(n) : nullptr;
  return tag != nullptr && tag->Unique();
}

bool TxbTable::IndexIsAscending(int n) const {
  const TxbIndexTag* tag = FCursor ? FCursor->TagByOrdinal(n) : nullptr;
  // A descending CDX tag keeps ascending keys and is read end to end (Reversed).
  return tag == nullptr || !(tag->Descending() || tag->Reversed());
}

int TxbTable::IndexCollation(int n) const {
  return FCursor ? FCursor->TagCollation(n) : 0;
}

bool TxbTable::IndexHasFor(int n) const {
  const TxbIndexTag* tag = FCursor ? FCursor->TagByOrdinal(n) : nullptr;
  return tag != nullptr && tag->HasFor();
}

void TxbTable::CreateIndexTag(const std::string& indexFile, const std::string& tagName,
                              const std::string& key, bool ascending) {
  int collation = 1;
  OpenCursorOrRaise().CreateIndex(indexFile, tagName, collation,
                                  ascending ? kIndexAscending : kIndexDescending, 1, "", key);
}

void TxbTable::DeleteIndexTag(const std::string& tagName) {
  OpenCursorOrRaise().DeleteTag(tagName);
}

void TxbTable::OpenProductionIndex() {
  OpenCursorOrRaise().OpenProductionIndex();
}

int TxbTable::CurrentIndexNo() const {
  if (!FCursor || FCursor->Order() == nullptr) return 0;
  for (int n = 1; n <= FCursor->TagCount(); ++n)
    if (FCursor->TagByOrdinal(n) == FCursor->Order()) return n;
  return 0;
}

int TxbTable::IndexOfTag(const std::string& name) const {
  for (int n = 1; n <= IndexCount(); ++n)
    if (SameText(FCursor->TagByOrdinal(n)->TagName(), name)) return n;
  return 0;
}

int TxbTable::IndexOfExpression(const std::string& expr) const {
  for (int n = 1; n <= IndexCount(); ++n)
    if (FCursor->TagByOrdinal(n)->KeyExpr() == expr) return n;
  return 0;
}

bool TxbTable::HasRange() const {
  return FCursor && FCursor->Order() != nullptr && FCursor->Order()->HasRange();
}

void TxbTable::CheckCollation() const {
  if (!FCursor || FCursor->Order() == nullptr) return;
  const int kind = FCursor->IndexKind();
  if ((kind == kIndexKindCdx || kind == kIndexKindIdx) &&
      FCursor->CurrentCollation() == kUnknownCollation)
    DatabaseError(kMsgUnknownCollation);
}

// --- the order and its range --------------------------------------------------------------------

void TxbTable::SetIndexName(std::string name) {
  if (!Active() || FCursor == nullptr) {
    FIndexName = std::move(name);
    return;
  }
  CheckBrowseMode();
  CheckCollation();
  FIndexName = std::move(name);
  DoBeforeScroll();
  const int recNo = RecNo();
  FCursor->SetOrder(FIndexName, false);
  if (recNo > 0) FCursor->GoTo(recNo);
  const bool outOfView = recNo <= 0 || FCursor->OutOfView() || FCursor->Eof() || FCursor->Bof() ||
                         (FCursor->IsDeleted() && !FUseDeleted);
  if (ActiveMaster() != nullptr) ApplyMasterRange(false);
  if (outOfView || HasRange()) {
    First();
  } else {
    FAtFirst = FAtLast = false;
    CursorPosChanged();
    Resync({TResyncMode::rmCenter});
    DoAfterScroll();
  }
}

// The key is folded in the table's bytes by the case rules the expression functions UPPER and
// LOWER use for this table, not by Unicode's: the tag holds what those functions made, and
// the two differ for letters the table's code page places where the case map does not expect
// them (a 1251 table read with the 1252 case map keeps its 'ya' as 0x9F in an UPPER key).
std::string TxbTable::KeyText(const TxbIndexTag* tag, const std::string& text) const {
  const std::string expr = tag != nullptr ? UpperText(tag->KeyExpr()) : std::string();
  const bool upper = expr.find("UPPER") != std::string::npos;
  const bool lower = !upper && expr.find("LOWER") != std::string::npos;
  std::string key = EncodeFromUtf8(text, FCursor->CodePageInUse());
  const bool oem = FCursor->OemText();
  if (upper) key = oem ? OemUpperText(key) : UpperText(key);
  if (lower) key = oem ? OemLowerText(key) : LowerText(key);
  if (key.size() > kMaxKeyText) key.resize(kMaxKeyText);
  return key;
}

std::string TxbTable::TagKeyText(const std::string& tagName, const std::string& text) const {
  if (FCursor == nullptr) return text;
  return KeyText(FCursor->TagByOrdinal(IndexOfTag(tagName)), text);
}

void TxbTable::SetKeyRange(const std::string& low, const std::string& high) {
  CheckBrowseMode();
  const TxbIndexTag* order = FCursor->Order();
  std::string from = KeyText(order, low);
  std::string to = KeyText(order, high);
  // A descending tag meets its greater bound first; bounds given low to high are taken the
  // other way round, so that a range means the same keys in either direction.
  if (order != nullptr && order->Descending() && !from.empty() && !to.empty() && from < to)
    std::swap(from, to);
  ApplyRange(from, to, {});
}

void TxbTable::SetRawRange(const std::string& low, const std::string& high,
                           TxbRawRangeOptions options) {
  CheckBrowseMode();
  // The handler keeps a range whose bounds did not change, with its old options.
  if (HasRange()) FCursor->ClearRange();
  ApplyRange(low, high, options);
}

void TxbTable::ApplyRange(const std::string& low, const std::string& high,
                          TxbRawRangeOptions options) {
  const bool moved = FCursor->SetRange(low, high, true, options.Prefix, true);
  // The handler builds a filter's set over the records of the range only: another range needs
  // it built again, or records outside the old range that pass would stay hidden.
  if (Filtered()) FCursor->RefreshFilter();
  if (moved) First();
}

// --- searches in a tag --------------------------------------------------------------------------

// The deletion flag is read from the file so that the handler's record stays where it is.
bool TxbTable::LiveRecord(int recNo) {
  if (recNo <= 0 || recNo > FCursor->RecordCount()) return false;
  uint8_t flag = ' ';
  const int64_t offset =
      FCursor->HeaderLength() + static_cast<int64_t>(recNo - 1) * FCursor->RecordLength();
  return FCursor->ReadAt(offset, &flag, 1) == 1 && flag != '*';
}

int TxbTable::SeekRecordKey(const std::string& tagName) {
  TxbIndexTag* tag = FCursor->TagByOrdinal(IndexOfTag(tagName));
  if (tag == nullptr) return -1;
  TxbIndexKeyData cell(256);
  if (!tag->EvaluateKey(cell)) return -1;
  cell.RecNo = kSearchAnyRecord;
  TSeekFlagsGuard flags(*FCursor);
  FCursor->SetExactSeek(true);
  return tag->SeekTag(cell);
}

int TxbTable::KeyRecNo(const std::string& tagName, const std::string& key, bool exact) {
  if (FCursor == nullptr) return -1;
  if (exact) {
    int found = -1;
    try {
      found = FCursor->SeekTag(tagName, key);
    } catch (const std::exception&) {  // a failed search is "unavailable" to the caller
      return -1;
    }
    // The first entry of the key may belong to a deleted record while live ones follow it;
    // the visible-records search below settles that.
    if (found <= 0 || FUseDeleted || LiveRecord(found)) return found;
  }
  const TxbIndexTag* order = FCursor->Order();
  const bool inOrder = order != nullptr && SameText(order->TagName(), tagName);
  if (!FExclusive && !inOrder) {
    // A second cursor, so that the dataset's order, range and position stay as they are.
    const std::string indexFile = IndexFileOf(IndexOfTag(tagName));
    if (indexFile.empty()) return -1;
    TxbFox second(FCursor->Path(), true, false);
    try {
      second.SetLockScheme(FCursor->LockScheme());
      second.SetUseDeleted(FUseDeleted);
      if (second.OpenIndex(indexFile) != 0) return -1;
      second.SetOrder(tagName, false);
      second.SetExactSeek(exact);
      second.SetSoftSeek(false);
      return second.Seek(key) ? second.RecNo() : 0;
    } catch (const std::exception&) {  // a failed search is "unavailable" to the caller
      return -1;
    }
  }
  // An exclusive table admits no second cursor: the handler searches its current order and
  // comes back. Another tag would need the order changed, which drops its range.
  if (!inOrder) return -1;
  const int saved = FCursor->RecNo();
  int found = 0;
  try {
    TSeekFlagsGuard flags(*FCursor);
    FCursor->SetExactSeek(exact);
    FCursor->SetSoftSeek(false);
    found = FCursor->Seek(key) ? FCursor->RecNo() : 0;
  } catch (const std::exception&) {  // a failed search is "unavailable" to the caller
    found = -1;
  }
  if (saved > 0) FCursor->GoTo(saved);
  CursorPosChanged();
  return found;
}

bool TxbTable::GotoKey(const std::string& tagName, const std::string& key, bool exact) {
  CheckBrowseMode();
  const int recNo = KeyRecNo(tagName, TagKeyText(tagName, key), exact);
  if (recNo <= 0) return false;
  DoBeforeScroll();
  FCursor->GoTo(recNo);
  FAtFirst = FAtLast = false;
  CursorPosChanged();
  Resync({TResyncMode::rmCenter});
  DoAfterScroll();
  return true;
}

// --- master and detail --------------------------------------------------------------------------

TDataSource* TxbTable::MasterSource() const {
  return FMasterLink ? FMasterLink->DataSource() : nullptr;
}

void TxbTable::SetMasterSource(TDataSource* source) {
  if (source != nullptr && IsLinkedTo(source)) DatabaseError(kMsgCircularDataLink);
  if (!FMasterLink) FMasterLink = std::make_unique<TxbMasterLink>(*this);
  FMasterLink->SetDataSource(source);
}

void TxbTable::SetMasterFields(std::string fields) {
  FMasterFields = std::move(fields);
  if (Active() && State() == TDataSetState::dsBrowse && ActiveMaster() != nullptr)
    ApplyMasterRange(true);
}

TxbTable* TxbTable::ActiveMaster() const {
  if (FMasterFields.empty() || !FMasterLink) return nullptr;
  auto* master = dynamic_cast<TxbTable*>(FMasterLink->DataSet());
  if (master == nullptr || !master->Active() || master->IsEmpty()) return nullptr;
  return master;
}

TxbTable* TxbTable::ActiveDetail() const {
  if (DetailFields.empty() || DetailSource == nullptr) return nullptr;
  auto* detail = dynamic_cast<TxbTable*>(DetailSource->DataSet());
  if (detail == nullptr || !detail->Active()) return nullptr;
  return detail;
}

// The master's values are put into a scratch record under the names of the first fields of this
// order's key, and the key expression made of them: so a key such as UPPER(CUST)+DTOS(DAY) gets
// its master part in the form the tag stores.
std::string TxbTable::MasterKey(bool* partial) {
  TxbIndexTag* order = FCursor->Order();
  if (order == nullptr || order->KeyHandler() == nullptr)
    DatabaseError(FormatMessage(kMsgMasterNoIndex, {FTableName}));
  TxbTable* master = ActiveMaster();
  if (master->State() == TDataSetState::dsInsert) return std::string(1, '\x01');
  const std::vector<std::string> names = SplitNames(FMasterFields);
  const std::vector<std::string> keyFields =
      SplitNames(order->KeyHandler()->FieldList(kFieldLeaves));
  if (keyFields.size() < names.size())
    DatabaseError(FormatMessage(kMsgMasterFieldMismatch, {FTableName}));
  size_t length = 0;
  std::vector<std::string> values;
  for (const std::string& name : names) {
    if (master->FieldTypeByName(name) == ' ')
      DatabaseError(FormatMessage(kMsgMasterFieldMissing, {name, master->TableName()}));
    values.push_back(master->GetFieldRaw(name));
    length += static_cast<size_t>(master->FieldLengthByName(name));
  }
  std::vector<uint8_t> scratch(FCursor->RecordBufferSize(), ' ');
  TxbRecordRedirect redirect(*FCursor, scratch);
  FCursor->BlankRecord();
  for (size_t i = 0; i < names.size(); ++i) {
    const int n = FCursor->FieldNoByName(keyFields[i]);
    if (n == 0) DatabaseError(FormatMessage(kMsgMasterFieldMismatch, {FTableName}));
    FCursor->SetRaw(n, values[i]);
  }
  TxbExpValue value;
  order->KeyHandler()->Evaluate(value);
  std::string key = value.AsText();
  if (partial != nullptr) *partial = key.size() > length;
  if (key.size() > length) key.resize(length);
  return key;
}

void TxbTable::ApplyMasterRange(bool move) {
  if (ActiveMaster() == nullptr) return;
  bool partial = false;
  const std::string key = MasterKey(&partial);
  if (key == std::string(1, '\x01')) return;
  const bool blank = key.find_first_not_of(' ') == std::string::npos;
  bool changed = blank != FMasterKeyBlank;
  FMasterKeyBlank = blank;
  if (blank) {
    changed = !FMasterPrefix.empty() || changed;
    FMasterPrefix.clear();
    if (HasRange()) {
      FCursor->ClearRange();
      changed = true;
    }
  } else {
    changed = SetMasterKeyRange(key, partial) || changed;
  }
  if (changed || move) First();
}

// A key of fewer fields than the order's key (master ID, tag ID+ITEM) is a prefix of the keys it
// stands for, so its range takes the keys that start with it. A bound loses its trailing blanks
// ("A1  " becomes "A1", which starts "A12 " too); the record filter then keeps only the keys
// that start with the whole key.
bool TxbTable::SetMasterKeyRange(const std::string& key, bool partial) {
  const bool trimmed = partial && key.back() == ' ';
  const bool filterChanged = (trimmed ? key : std::string()) != FMasterPrefix;
  FMasterPrefix = trimmed ? key : std::string();
  return FCursor->SetRange(key, key, true, partial, true) || filterChanged;
}

bool TxbTable::MasterPrefixMatches() {
  TxbIndexTag* order = FCursor->Order();
  if (order == nullptr || order->KeyHandler() == nullptr) return true;
  TxbExpValue value;
  order->KeyHandler()->Evaluate(value);
  return value.AsText().compare(0, FMasterPrefix.size(), FMasterPrefix) == 0;
}

void TxbTable::ReleaseMasterRange() {
  const bool wasBlank = FMasterKeyBlank || !FMasterPrefix.empty();
  FMasterKeyBlank = false;
  FMasterPrefix.clear();
  if (HasRange())
    CancelKeyRange();
  else if (wasBlank)
    First();
}

bool TxbTable::MasterFieldsBlank() {
  for (const std::string& name : SplitNames(FMasterFields)) {
    const int n = FCursor->FieldNoByName(name);
    if (n > 0 && FCursor->GetRaw(n).find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}

}  // namespace orvane
