// TxbHandler: the being-written mark of the table (write_mark.h) and the checks and repairs an
// open makes after a write that was cut short.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/errors.h"
#include "engine/cursor/handler.h"
#include "engine/cursor/handler_internal.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "engine/index/tag_checker.h"

namespace orvane {

namespace {

// Marks name files by absolute path, so that processes started in other folders agree.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::vector<std::string> TxbHandler::AbsoluteIndexPaths() const {
  std::vector<std::string> paths = IndexPaths();
  for (std::string& path : paths) path = AbsolutePath(path);
  return paths;
}

void TxbHandler::InspectWriteMark() {
  const TxbInterruptedWrite found = orvane::InspectWriteMark(AbsolutePath(Path()));
  if (!found.Found) return;
  FFoundInterrupted = true;
  for (const std::string& path : found.Indexes)
    if (IsFile(path)) FUncheckedIndexes.push_back(path);
  // The writer updates the header's record count after the record, or (open without sharing)
  // only at its end: the count measured from the file size is the true one.
  if (!ReadWrite() || HeaderRecordCount() == RecordCount()) return;
  if (!Shared()) {
    MarkHeaderDirty();
    WriteHeader();
  } else if (LockAppend()) {
    TxbTableUnlock unlock(*this);
    RefreshHeader();
    MarkHeaderDirty();
    WriteHeader();
  }
}

void TxbHandler::BeginWriteSession(bool recordWrite) {
  if (!ReadWrite()) return;
  if (recordWrite) FRecordWriteOpen = true;
  if (!FWriteMark.Active()) FWriteMark.Begin(AbsolutePath(Path()), AbsoluteIndexPaths());
}

// Every write reaches the disk before the mark says the session is complete; a session whose
// flush fails, or whose last record write did not finish its index upkeep, stays cut short.
void TxbHandler::EndWriteSession() noexcept {
  const bool owner = FFoundInterrupted && ReadWrite() && !Shared();
  if (!FWriteMark.Active() && !owner) return;
  bool complete = !FRecordWriteOpen;
  if (FWriteMark.Active() && complete) {
    try {
      Flush();
    } catch (const ExbEngineError&) {
      complete = false;
    }
  }
  if (!complete) {
    FWriteMark.Abandon();
    return;
  }
  if (!owner) {
    FWriteMark.End();
    return;
  }
  // An exclusive open is the only user of the mark: it keeps only what is still unchecked.
  FWriteMark.Abandon();
  ReplaceWriteMark(AbsolutePath(Path()), FUncheckedIndexes);
}

void TxbHandler::CheckAfterInterruptedWrite(TxbIndexFile& file) {
  if (file.File() == nullptr) return;
  const std::string path = AbsolutePath(file.File()->Path());
  if (FWriteMark.Active()) FWriteMark.AddIndex(path);
  const auto unchecked = std::find(FUncheckedIndexes.begin(), FUncheckedIndexes.end(), path);
  if (unchecked == FUncheckedIndexes.end()) return;
  int64_t problems = 0;
  for (int i = 0; i < file.TagCount(); ++i) problems += CheckTag(*file.TagByIndex(i)).ProblemCount;
  if (problems > 0 && (!ReadWrite() || Shared())) {
    FStaleIndexNotes.push_back(FormatMsg(
        TxbMsg::IndexMayBeStale, std::filesystem::path(path).filename().string(), problems));
    return;
  }
  if (problems > 0) {
    TxbTableStateSwap state(*this, TxbTableState::Indexing);
    TxbReadCacheSwap cache(*this, true);
    file.Reindex();
  }
  FUncheckedIndexes.erase(unchecked);
}

}  // namespace orvane
