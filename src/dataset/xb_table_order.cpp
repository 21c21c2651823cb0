// TxbTable: ordering by a field for the grid's sort, find and range commands. A tag keyed on
// the field (the field itself, UPPER or LOWER of it) becomes the order; when there is none the
// user is offered one (OnIndexQuestion), built on the spot.

#include <filesystem>

#include "dataset/unicode_text.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/text.h"
#include "engine/index/index_factory.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Field type letters that OrderByField accepts for an index. A field of any other type fails the
// check below: the call either returns false or raises "type not supported for index".
constexpr const char* kIndexableTypes = "BCDFINTY";
// The kinds as the numbers the handler's index operations take.
constexpr int kKindIdx = static_cast<int>(TxbIndexKind::IDX);
constexpr int kKindNdx = static_cast<int>(TxbIndexKind::NDX);
constexpr int kKindNtx = static_cast<int>(TxbIndexKind::NTX);

}  // namespace

// The answer is preset to the proposal so a handler only edits it. With no OnIndexQuestion handler
// this returns false, so every question counts as declined.
bool TxbTable::Ask(TxbIndexQuestion question, std::string& answer) const {
  answer = question.Proposal;
  return OnIndexQuestion && OnIndexQuestion(question, answer);
}

// The tag keyed on the field: the field itself, then UPPER of it, then LOWER of it.
std::string TxbTable::TagForField(const std::string& name) const {
  // The candidate keys are tried in this order: the plain field beats UPPER, which beats LOWER.
  // Within each, the lowest tag number wins. Each expression is compared after WithoutBlanks and
  // UpperText, so "upper( NAME )" matches "UPPER(NAME)". The caller passes the name already
  // upper-cased.
  for (const std::string& wanted : {name, "UPPER(" + name + ")", "LOWER(" + name + ")"})
    for (int n = 1; n <= IndexCount(); ++n)
      if (WithoutBlanks(UpperText(IndexExpression(n))) == wanted) return IndexTagName(n);
  // No tag matched, so OrderByField goes on to offer to build one.
  return std::string();
}

bool TxbTable::OrderByField(const std::string& fieldName, bool forSearch) {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
  UseIndexOrder = ActiveMaster() == nullptr;
  const std::string name = UpperText(TrimName(fieldName));
  if (name.empty()) return false;
  // A nullable Visual FoxPro field cannot be indexed. A search gets a quiet false; a sort gets an
  // error.
  if (IsVisualFoxPro() && IsNullableField(name)) {
    if (forSearch) return false;
    DatabaseError("Index for VFP NULL Field not supported");
  }
  // The current record is remembered so that it is current again after the order changes.
  SortStartRecNo = RecNo();
  // SortTagName starts as the field name and is replaced by a found or newly built tag.
  SortFieldName = SortTagName = name;
  SortFieldType = FieldTypeByName(name);
  // FieldTypeByName answers ' ' when there is no such field.
  if (SortFieldType == ' ') return false;
  if (std::string(kIndexableTypes).find(SortFieldType) == std::string::npos) {
    if (forSearch || SilentIndexErrors) return false;
    DatabaseError("\"" + std::string(1, SortFieldType) + "\" - type not supported for index");
  }
  const TField* field = FindField(name);
  SortFieldLabel = field != nullptr ? field->DisplayLabel() : name;
  std::string tag = TagForField(name);
  // A range is already ordered on this field, so no tag is needed and SetIndexName is skipped.
  const bool ordered = HasRange() && SameText(FIndexName, name);
  if (tag.empty() && !ordered) {
    // Building a tag needs a writable table, IndexCreate on and index order in use.
    if (ReadOnly() || !IndexCreate() || !UseIndexOrder) return false;
    tag = OfferIndex(name, forSearch);
    if (tag.empty()) return false;
  }
  try {
    if (!tag.empty()) SortTagName = tag;
    if (!ordered && UseIndexOrder) SetIndexName(SortTagName);
    // Only a positive record number is returned to; zero leaves the position the new order gives.
    if (SortStartRecNo > 0) GotoBookmark(RecNoBookmark(SortStartRecNo));
  } catch (const std::exception& error) {
    DatabaseError(std::string("Compound tag set error: ") + error.what());
  }
  return true;
}

// Only fkData fields can be sorted. forSearch is false, so an unsupported type raises an error
// instead of returning false.
bool TxbTable::SortByField(const std::string& fieldName) {
  const TField* field = FindField(fieldName);
  if (field == nullptr || field->FieldKind() != TFieldKind::fkData) return false;
  return OrderByField(fieldName, false);
}

// Asks for and builds a tag for the field; answers its name, "" when none was made.
std::string TxbTable::OfferIndex(const std::string& name, bool forSearch) {
  // A tag named after the field exists, but TagForField did not match it, so its expression
  // differs. The user is asked to replace it; declining ends the offer.
  if (HasProductionIndex()) {
    const int same = IndexOfTag(name);
    if (same > 0) {
      std::string answer;
      if (!Ask({TxbIndexQuestion::TKind::YesNo, "",
                FormatMessage("Index %s has expression:\r%s\rExpected expression:\r%s\r"
                              "Replace this index?",
                              {IndexTagName(same), IndexExpression(same), name}),
                ""},
               answer))
        return std::string();
      try {
        DeleteIndexTag(IndexTagName(same));
      } catch (const std::exception& error) {
        DatabaseError(std::string("Compound tag delete error: ") + error.what());
      }
    }
  }
  // Tables inside a DBC container get no new tag. A search stops quietly; a sort gets an error.
  if (IsInDatabase()) {
    if (!forSearch) DatabaseError("The DBF from VFP DBC container not supported");
    return std::string();
  }
  const std::string file = IndexFileForField(name);
  if (file.empty()) return std::string();
  // A compound file holds many tags, so the tag takes the field's name. A single-index file's tag
  // takes the file's stem. For example, "CUST.CDX" for field CITY gives "CITY", and "BYCITY.NDX"
  // gives "BYCITY".
  const std::string tag =
      fs::path(file).extension().string() == ".CDX" || fs::path(file).extension().string() == ".MDX"
          ? name
          : UpperText(fs::path(file).stem().string());
  int kind = IndexKindOfName(file);
  const int collation = FCursor->ChooseCollation(kind, 2);
  // Character fields are keyed on UPPER(field) when the collation is 0 or 1. TagForField then
  // finds that key next time.
  const bool upper = SortFieldType == 'C' && (collation == 0 || collation == 1);
  try {
    AddIndex(file, name, collation, true, false, "", upper ? "UPPER(" + name + ")" : name);
  } catch (const std::exception& error) {
    DatabaseError(std::string("Compound tag create error: \r") + error.what());
  }
  return tag;
}

// The index file a new tag for the field goes to, after asking the user; "" when declined.
std::string TxbTable::IndexFileForField(const std::string& name) {
  const std::string base = UpperText(fs::path(TablePath()).stem().string());
  std::string answer;
  // With no production index but other index files open, the new file has the kind of the first
  // open one. For field CITY with an NDX open, the proposal is "CITY.NDX". An unknown kind ends
  // the offer.
  if (!HasProductionIndex() && !FIndexFiles.empty()) {
    const int kind = IndexKindOfName(FIndexFiles[0]);
    const char* flavour = kind == kKindIdx   ? "FoxBase"
                          : kind == kKindNdx ? "Dbase III"
                          : kind == kKindNtx ? "Clipper"
                                             : nullptr;
    if (flavour == nullptr) return std::string();
    const std::string ext = kind == kKindIdx ? ".IDX" : kind == kKindNdx ? ".NDX" : ".NTX";
    if (!Ask({TxbIndexQuestion::TKind::Input, FormatMessage("Index for field %s", {name}),
              FormatMessage("%s Index File name:", {flavour}), name + ext},
             answer))
      return std::string();
    return UpperText(TrimName(answer));
  }
  const bool dbase4 = IsDBase4();
  // The compound file is the table's stem plus .CDX, or .MDX for dBase IV. For example, "cust.dbf"
  // gives "CUST.CDX".
  const std::string compound = base + (IsVisualFoxPro() ? ".CDX" : dbase4 ? ".MDX" : ".CDX");
  if (Ask({TxbIndexQuestion::TKind::YesNo, "",
           FormatMessage("Create %s Compound Index for field %s?",
                         {dbase4 ? "Dbase IV" : "FoxPro", name}),
           ""},
          answer))
    return compound;
  // When the compound index is declined, Visual FoxPro, dBase IV and tables with index files open
  // stop here. Others may name any file.
  if (IsVisualFoxPro() || dbase4 || !FIndexFiles.empty()) return std::string();
  if (!Ask({TxbIndexQuestion::TKind::Input, FormatMessage("Index for field %s", {name}),
            "Index file name with extension:", name + ".IDX"},
           answer))
    return std::string();
  const std::string file = UpperText(TrimName(answer));
  const std::string ext = fs::path(file).extension().string();
  const bool known =
      ext == ".CDX" || ext == ".MDX" || ext == ".IDX" || ext == ".NDX" || ext == ".NTX";
  // The extension must be one of the five kinds. A compound file must carry the table's stem.
  // FoxPro accepts only CDX or IDX.
  if (file.empty() || !known) DatabaseError("Invalid index file extension");
  if ((ext == ".CDX" || ext == ".MDX") && fs::path(file).stem().string() != base)
    DatabaseError("Invalid index file extension");
  if (IsFoxPro() && ext != ".CDX" && ext != ".IDX") DatabaseError("Index file name missing");
  return file;
}

// Other maps to 0, which matches none of the kind constants, so IndexFileForField treats it as
// unknown.
int TxbTable::IndexKindOfName(const std::string& file) const {
  const TxbIndexKind kind = IndexKindOfExtension(file);
  return kind == TxbIndexKind::Other ? 0 : static_cast<int>(kind);
}

}  // namespace orvane
