// TxbHandler: the filter and its bit set, and Locate.

#include <algorithm>

#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/cursor/handler.h"
#include "engine/cursor/handler_internal.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"
#include "engine/expr/raw_filter.h"
#include "engine/index/index_key.h"
#include "engine/index/index_tag.h"

namespace orvane {

namespace {

// Puts a record image into the table's record buffer for a while (so that expressions and
// display texts read it) and the table's own record back afterwards.
class TxbRecordLoan {
 public:
  TxbRecordLoan(TxbFoxFile& table, const std::vector<uint8_t>& record)
      : FTable(table), FSaved(table.Record(), table.Record() + record.size()) {
    std::copy(record.begin(), record.end(), table.Record());
  }
  ~TxbRecordLoan() { std::copy(FSaved.begin(), FSaved.end(), FTable.Record()); }
  TxbRecordLoan(const TxbRecordLoan&) = delete;
  TxbRecordLoan& operator=(const TxbRecordLoan&) = delete;

 private:
  TxbFoxFile& FTable;
  std::vector<uint8_t> FSaved;
};

std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    std::string name(TrimSpaces(std::string_view(names).substr(start, end - start)));
    if (!name.empty()) out.push_back(UpperText(name));
    start = end + 1;
  }
  return out;
}

}  // namespace

// --- filter -----------------------------------------------------------------------------------

void TxbHandler::SetFilter(const std::string& text, bool caseInsensitive, bool wildcards) {
  const bool wanted = FFilterWanted;
  FFilterActive = false;
  if (!FFilterSet) FFilterSet = std::make_unique<TxbHugeSet>();
  // The compiler converts text literals from the system ANSI to the system OEM code page; that
  // is right for a table in the system's OEM code page only. Text for a table in another code
  // page comes in that code page already and is left as it is.
  if (!FFilterExpr)
    FFilterExpr = std::make_unique<TxbExpHandler>(FScope.get(),
                                                  OemText() && CodePageInUse() == OemCodePage());
  if (!FFilterCompiled || text != FFilterText || caseInsensitive != FFilterCaseInsensitive ||
      wildcards != FFilterWildcards) {
    FFilterText = text;
    FFilterCaseInsensitive = caseInsensitive;
    FFilterWildcards = wildcards;
    FFilterCompiled = true;
    FFilterSet->Clear();
    FRawFilter.reset();
    FFilterExpr->SetCaseInsensitive(caseInsensitive);
    FFilterExpr->SetWildcards(wildcards);
    FFilterExpr->SetExpression(text);
    if (FFilterExpr->OperandCount() > 0) {
      TxbExpValue value;
      FFilterExpr->Evaluate(value);
      if (FFilterExpr->ResultType() != TxbExpType::Boolean) {
        FFilterExpr->SetExpression(std::string());
        RaiseTableMsg(TxbMsg::FilterNotBoolean);
      }
      FRawFilter = TxbRawFilter::Compile(*FFilterExpr, *this);
      ScanFilter();
    }
  }
  ActivateFilter(wanted);
}

void TxbHandler::ActivateFilter(bool on) {
  FFilterWanted = on;
  FFilterActive = on && FFilterExpr && FFilterExpr->OperandCount() > 0;
}

int64_t TxbHandler::CountVisible() {
  if (FFilterActive && FOrder == nullptr && FFilterScanCount >= 0 &&
      FFilterScanUseDeleted == UseDeleted())
    return FFilterScanCount;
  int64_t count = 0;
  for (GoTo(kPosFirst); !Eof(); Skip(1)) ++count;
  return count;
}

void TxbHandler::RefreshFilter() {
  if (!FFilterActive) return;
  FFilterActive = false;
  FFilterSet->Clear();
  ScanFilter();
  ActivateFilter(true);
}

// Visits every visible record: in natural order through the read cache, or in the order when
// it has a range (so that only records inside it are visited). Position, order and cache are
// put back afterwards.
void TxbHandler::ScanFilter() {
  const int recNo = RecNo();
  const bool keepOrder = FOrder != nullptr && FOrder->HasRange();
  {
    const bool filterActive = FFilterActive;
    FFilterActive = false;
    TxbOrderSwap order(*this, keepOrder ? FOrder : nullptr);
    TxbReadCacheSwap cache(*this, !keepOrder);
    TxbExpValue value;
    int64_t passed = 0;
    for (GoTo(kPosFirst); !Eof(); GoTo(kPosNext)) {
      bool pass = false;
      if (FRawFilter) {
        pass = FRawFilter->Test();
      } else {
        FFilterExpr->Evaluate(value);
        pass = FFilterExpr->ResultType() == TxbExpType::Boolean && value.AsLogical();
      }
      if (pass) {
        FFilterSet->Change(RecNo(), kHugeSetSet);
        ++passed;
      }
    }
    FFilterActive = filterActive;
    FFilterScanCount = keepOrder ? -1 : passed;
    FFilterScanUseDeleted = UseDeleted();
  }
  if (recNo >= 1 && recNo <= RecordCount()) GoTo(recNo);
}

// --- locate -----------------------------------------------------------------------------------

// The first tag without FOR condition (the order first, then every tag by ordinal) whose key
// is made of the wanted fields ("NAME;CITY;"), in their order. A partial search may also take a
// tag whose key has more fields after them: a key prefix then matches as the search should.
// An exact search may not (an exact seek of the leading fields would never find a key that
// goes on), so it scans.
TxbIndexTag* TxbHandler::TagForFields(const std::string& wanted, bool partial) const {
  std::vector<TxbIndexTag*> candidates;
  if (FOrder != nullptr) candidates.push_back(FOrder);
  for (int n = 1; n <= TagCount(); ++n) candidates.push_back(TagByOrdinal(n));
  for (TxbIndexTag* tag : candidates) {
    if (tag == nullptr || tag->HasFor() || tag->KeyHandler() == nullptr) continue;
    std::string fields = UpperText(tag->KeyHandler()->FieldList(17));
    if (fields.empty()) fields = ";";
    if (fields.back() != ';') fields += ';';
    std::replace(fields.begin(), fields.end(), '+', ';');
    std::replace(fields.begin(), fields.end(), '-', ';');
    if (partial ? fields.compare(0, wanted.size(), wanted) == 0 : fields == wanted) return tag;
  }
  return nullptr;
}

bool TxbHandler::Locate(const std::string& fieldNames, const std::vector<TxbVariant>& values,
                        bool partial, bool caseInsensitive) {
  GoTo(kPosFirst);
  if (Bof() || Eof()) return false;
  std::vector<uint8_t> scratch;
  SetFieldsFromValues(scratch, fieldNames, values);
  const std::vector<std::string> names = SplitNames(fieldNames);
  std::string wanted;
  for (const std::string& name : names) wanted += name + ";";
  if (names.empty()) return false;
  if (TxbIndexTag* tag = TagForFields(wanted, partial)) {
    SetExactSeek(!partial);
    FSoftSeek = false;
    return LocateByTag(*tag, scratch);
  }
  return LocateByScan(names, scratch, partial, caseInsensitive);
}

bool TxbHandler::LocateByTag(TxbIndexTag& tag, const std::vector<uint8_t>& scratch) {
  TxbIndexKeyData cell(256);
  {
    TxbRecordLoan loan(*this, scratch);
    tag.KeyHandler()->EvaluateToCell(cell);
  }
  cell.RecNo = kSearchAnyRecord;
  bool found = false;
  {
    TxbOrderSwap order(*this, &tag);
    found = SeekCell(cell);
  }
  if (found) GoTo(RecNo());
  return found;
}

bool TxbHandler::LocateByScan(const std::vector<std::string>& names,
                              const std::vector<uint8_t>& scratch, bool partial,
                              bool caseInsensitive) {
  std::vector<std::string> wanted;
  {
    TxbRecordLoan loan(*this, scratch);
    for (const std::string& name : names) {
      const std::string text = GetDisplayByName(name);
      wanted.push_back(caseInsensitive ? UpperText(text) : text);
    }
  }
  const bool keepOrder = FOrder != nullptr && FOrder->HasRange();
  bool found = false;
  {
    TxbOrderSwap order(*this, keepOrder ? FOrder : nullptr);
    TxbReadCacheSwap cache(*this, !keepOrder || ReadCacheOn());
    for (GoTo(kPosFirst); !Eof() && !Bof() && !found;) {
      found = true;
      for (size_t i = 0; i < names.size() && found; ++i) {
        std::string text = GetDisplayByName(names[i]);
        if (caseInsensitive) text = OemText() ? OemUpperText(text) : UpperText(text);
        if (partial && i + 1 == names.size() && text.size() > wanted[i].size())
          text.resize(wanted[i].size());
        found = text == wanted[i];
      }
      if (!found) GoTo(kPosNext);
    }
  }
  if (found) GoTo(RecNo());
  return found;
}

}  // namespace orvane
