/*
 * Builds and inspects small datasets for the tests, turns dataset events and data-link
 * notifications into text, and holds a table lock in a forked child process. AddRow and
 * MakeNumbered fill datasets through Append and Post, while AllIds and Joined read results back as
 * plain values that assertions can compare. THeldLock talks to its child over two pipes. The child
 * sends a single 'Y' or 'N' lock answer over one pipe, then waits on the release pipe. It keeps
 * its lock until the destructor writes to that pipe.
 */
#include "dataset/dataset_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include "dataset/field.h"

namespace orvane::test {

void AddRow(TDataSet& dataSet, std::initializer_list<TValue> values) {
  dataSet.Append();
  int index = 0;
  for (const TValue& value : values) {
    // A null value skips SetValue, so the field keeps what Append gave it. index still advances
    // for it, so later values land in the right field.
    if (!value.IsNull()) dataSet.Fields(index).SetValue(value);
    ++index;
  }
  dataSet.Post();
}

std::unique_ptr<TMemDataSet> MakeNumbered(std::initializer_list<int> ids) {
  auto dataSet = std::make_unique<TMemDataSet>();
  dataSet->FieldDefs().Add("ID", TFieldType::ftInteger);
  dataSet->FieldDefs().Add("NAME", TFieldType::ftString, 20);
  dataSet->Open();
  for (int id : ids) AddRow(*dataSet, {TValue(id), TValue("name" + std::to_string(id))});
  dataSet->First();
  return dataSet;
}

std::vector<int64_t> AllIds(TDataSet& dataSet) {
  std::vector<int64_t> ids;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    ids.push_back(dataSet.FieldByName("ID").AsInteger());
  }
  return ids;
}

THeldLock::THeldLock(const std::string& tablePath, const std::function<bool(TxbFox&)>& lock) {
  int tried[2];
  // If a pipe cannot be made, no child is forked: FPid stays -1 and FLocked false, so Locked()
  // reports no lock and the destructor writes nothing.
  if (pipe(tried) != 0 || pipe(FRelease) != 0) return;
  FPid = fork();
  // The child reports its answer, then blocks on the release pipe. The inner block ends the
  // table's lifetime before _exit, which runs no destructors or exit handlers. Exit codes 2, 3 and
  // 4 mark a failed write, a failed read and an exception.
  if (FPid == 0) {
    int rc = 0;
    {
      char answer = 'N';
      try {
        TxbFox other(tablePath, true, true);
        answer = lock(other) ? 'Y' : 'N';
        if (write(tried[1], &answer, 1) != 1) rc = 2;
        if (read(FRelease[0], &answer, 1) != 1) rc = 3;
      } catch (...) {
        rc = 4;
        if (write(tried[1], &answer, 1) != 1) rc = 2;
      }
    }
    _exit(rc);
  }
  char answer = 'N';
  // This blocks until the child answers. A failed fork, or a child that ends without answering,
  // leaves FLocked false.
  if (FPid > 0 && read(tried[0], &answer, 1) == 1) FLocked = answer == 'Y';
  close(tried[0]);
  close(tried[1]);
}

THeldLock::~THeldLock() {
  if (FPid > 0) {
    const char go = 'G';
    // The child is reaped only once the release byte was written, because waitpid would otherwise
    // wait on a child still blocked in its read.
    if (write(FRelease[1], &go, 1) == 1) {
      int status = 0;
      waitpid(FPid, &status, 0);
    }
  }
  for (int fd : FRelease)
    if (fd >= 0) close(fd);
}

void RecordEvents(TDataSet& dataSet, std::vector<std::string>& log) {
  auto add = [&log](TDataSetNotifyEvent& event, const char* name) {
    // name points at a string literal, so keeping the pointer is sound. log is captured by
    // reference and must outlive the dataset's handlers.
    event = [&log, name](TDataSet&) { log.push_back(name); };
  };
  add(dataSet.BeforeOpen, "BeforeOpen");
  add(dataSet.AfterOpen, "AfterOpen");
  add(dataSet.BeforeClose, "BeforeClose");
  add(dataSet.AfterClose, "AfterClose");
  add(dataSet.BeforeInsert, "BeforeInsert");
  add(dataSet.AfterInsert, "AfterInsert");
  add(dataSet.BeforeEdit, "BeforeEdit");
  add(dataSet.AfterEdit, "AfterEdit");
  add(dataSet.BeforePost, "BeforePost");
  add(dataSet.AfterPost, "AfterPost");
  add(dataSet.BeforeCancel, "BeforeCancel");
  add(dataSet.AfterCancel, "AfterCancel");
  add(dataSet.BeforeDelete, "BeforeDelete");
  add(dataSet.AfterDelete, "AfterDelete");
  add(dataSet.BeforeScroll, "BeforeScroll");
  add(dataSet.AfterScroll, "AfterScroll");
  add(dataSet.OnNewRecord, "OnNewRecord");
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    // A blank is added only once out holds text, so leading empty texts add no separators.
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

std::string TRecordingLink::Take() {
  std::string text = Joined(Log);
  Log.clear();
  return text;
}

void TRecordingLink::RecordChanged(const TField* field) {
  // A null field means the whole record changed, and it is logged as plain "Record".
  Log.push_back(field == nullptr ? "Record" : "Record(" + field->FieldName() + ")");
}

}  // namespace orvane::test
