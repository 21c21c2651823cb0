// The main window's Import and Export commands: the writers of the export layer on the open
// data set, the records of another file appended to the open table, with the progress window.
//
// An export never leaves a half-written file: every file it writes (the target, SCHEMA.INI
// beside it, the memo and index files of an appended table) is guarded first (file_rollback.h)
// and put back as it was when the user cancels the walk or the writer fails. A file the user
// agreed to replace is therefore removed only when the new one is complete.

#include <QTableView>
#include <filesystem>

#include "dataset/bookmark_list.h"
#include "dataset/copy_to_dbf.h"
#include "dataset/data_source.h"
#include "dataset/transfer.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_table.h"
#include "dialogs/progress_window.h"
#include "engine/core/errors.h"
#include "engine/core/file.h"
#include "engine/core/text.h"
#include "export/ado_xml_export.h"
#include "export/excel_export.h"
#include "export/file_rollback.h"
#include "export/html_export.h"
#include "export/schema_ini.h"
#include "export/text_export.h"
#include "export/txt_listing.h"
#include "export/xml_export.h"
#include "sources/source_dataset.h"
#include "sources/source_kind.h"
#include "viewer/export_settings_from.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/transfer_kinds.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The caption of the file dialog that picks the file to import from.
constexpr const char* kImportTitle = "Import from";
constexpr const char* kWorkbookFilter = "Excel Files (*.xlsx;*.xls)|*.XLSX;*.XLS";

// Splits a file path into the table's folder and file name, so "/data/sales.dbf" gives folder
// "/data" and table "sales.dbf"; a bare "sales.dbf" has no parent, so its folder becomes ".".
void SetTablePath(TxbTable& table, const std::string& path) {
  const fs::path p(path);
  table.SetDatabaseName(p.parent_path().empty() ? "." : p.parent_path().string());
  table.SetTableName(p.filename().string());
}

// SCHEMA.INI sits beside the file, so "/out/a.csv" gives "/out/SCHEMA.INI", and a bare "a.csv"
// gives a relative "SCHEMA.INI".
std::string SchemaIniOf(const std::string& file) {
  return (fs::path(file).parent_path() / "SCHEMA.INI").string();
}

// The temporary source of an import, by the menu item's tag; nullptr for the simple XML
// kind, which is never read.
std::unique_ptr<TDataSet> ImportSource(int tag, const std::string& path,
                                       const TExportSettings& settings, bool noHeader) {
  // Each case either sets the kind for CreateSourceDataSet or returns a data set of its own.
  TSourceFileKind kind = TSourceFileKind::None;
  switch (tag) {
    case 0:
    case 1:
    case 2: {
      kind = tag == 0   ? TSourceFileKind::Csv
             : tag == 1 ? TSourceFileKind::Tab
                        : TSourceFileKind::Html;
      // Tag 2 passes true as the first flag and tag 1 as the second, with the NoHeader setting;
      // the section is ensured before the source is made from the path.
      EnsureSchemaIniSection(path, tag == 2, tag == 1, noHeader, settings);
      break;
    }
    case 32:
      // Tag 32 serves two kinds: the path's own kind picks Cds, and anything else is read as a
      // data packet.
      kind = SourceFileKindOfPath(path) == TSourceFileKind::Cds ? TSourceFileKind::Cds
                                                                : TSourceFileKind::DataPacket;
      break;
    case 33:
      kind = TSourceFileKind::AdoXml;
      break;
    // An xBase file is opened directly as a read-only table whose index errors are silenced,
    // without CreateSourceDataSet.
    case 4: {
      auto table = std::make_unique<TxbTable>();
      SetTablePath(*table, path);
      table->SetReadOnly(true);
      table->SilentIndexErrors = true;
      return table;
    }
    default:
      return nullptr;
  }
  return CreateSourceDataSet(kind, path);
}

}  // namespace

// --- shared parts

TDataSet& TfmOrvane::DataSetToExport() const {
  TDataSetGridModel* model = FOpener->GridModel();
  TDataSet* dataSet = model != nullptr ? model->DataSet() : nullptr;
  // Bof and Eof both true means the data set has no record, so an empty table is refused along
  // with a missing or closed one.
  if (dataSet == nullptr || !dataSet->Active() || (dataSet->Bof() && dataSet->Eof()))
    throw EViewerError(FTexts.Message("ovBadDataSet"));
  return *dataSet;
}

std::unique_ptr<TfrmProgress> TfmOrvane::MakeProgress() {
  // Questions from the progress window default to No; the error callback ignores its first string
  // and shows only the message.
  return std::make_unique<TfrmProgress>(
      this, [this](const std::string& q) { return FDialogs->AskYesNo(DisplayText(q), false); },
      [this](const std::string&, const std::string& message) {
        FDialogs->ShowError(DisplayText(message));
      });
}

bool TfmOrvane::ConfirmOverwrite(const std::string& path) {
  // The default answer is No.
  return FDialogs->AskYesNo(DisplayText(FormatText(FTexts.Message("xDlgOverwrite"), {path})),
                            false);
}

void TfmOrvane::ShowTransferResult(int count, const std::string& path, bool cancelled) {
  const std::string text =
      TransferResultText(count, path, FTexts.Message(cancelled ? "ovMsgUserCancel" : "ovMsgOK"));
  // The MessageBox setting chooses a dialog; otherwise the result goes into the status bar's hint
  // text.
  if (FSettings->ReadBool("MessageBox")) {
    FDialogs->ShowInfo(FTexts.Message("xMsgDlgInformation"), text);
    return;
  }
  FHintText = "  " + text;
  UpdateStatusTexts();
}

// --- Export by tag

int TfmOrvane::ExportToDbf(TDataSet& dataSet, const std::string& file, bool append,
                           TBookmarkList* selection, TfrmProgress& progress) {
  TxbTable target;
  SetTablePath(target, file);
  // Appending writes through the existing table, opened writable, and returns the rows
  // TransferDataSet reports; otherwise TxbCopyToDBF creates a new file.
  if (append) {
    target.SetReadOnly(false);
    const int rows = TransferDataSet(&dataSet, &target, selection, "", "", &progress);
    target.Close();
    return rows;
  }
  TxbCopyToDBF copy;
  copy.DbfTable = &target;
  copy.InDataSet = &dataSet;
  copy.IgnoreUFType = true;
  copy.Selection = selection;
  copy.Progress = &progress;
  // A source that is itself an xBase table keeps its own DBF type; any other source takes dBase
  // III or VFP3 from the DbfExportToDbase3 setting.
  if (auto* table = dynamic_cast<TxbTable*>(&dataSet))
    copy.DbfType = table->MatchingDbfType();
  else
    copy.DbfType =
        FSettings->ReadBool("DbfExportToDbase3") ? TCreateDbfType::DbaseIII : TCreateDbfType::VFP3;
  // The guard deactivates the copy both after Execute returns and while an exception unwinds. Its
  // destructor swallows a second exception, because a throw from a destructor during unwinding
  // would end the program.
  struct TDetach {
    TxbCopyToDBF& Copy;
    ~TDetach() {
      try {
        Copy.SetActive(false);
      } catch (...) {  // closing after a failure: the failure itself is what the user sees
      }
    }
  } detach{copy};
  copy.Execute(false);
  return copy.RecordsCopied();
}

// What every export of the window takes: the rows selected in the grid (none: all), the
// progress window and the export settings of the settings file.
TExportOptions TfmOrvane::ExportOptions(TBookmarkList* selection, TfrmProgress& progress) const {
  TExportOptions options;
  options.Selection = selection;
  options.Progress = &progress;
  options.Settings = ExportSettingsFrom(*FSettings);
  return options;
}

// Tags 0 and 1 write delimited text, with tag 1 selecting the tab form. Tag 2 writes HTML, and 31,
// 32 and 33 write the three XML forms. Any other tag, including 4, writes DBF.
int TfmOrvane::WriteExport(int tag, TDataSet& dataSet, std::string& file, bool append,
                           TBookmarkList* selection, TfrmProgress& progress) {
  TExportOptions options = ExportOptions(selection, progress);
  options.Append = append;
  switch (tag) {
    case 0:
    case 1:
      return ExportToText(&dataSet, file, tag == 1, options).Rows;
    case 2:
      return ExportToHtml(&dataSet, file, options).Rows;
    case 31:
      return ExportToSimpleXml(&dataSet, file, options).Rows;
    case 32:
      return ExportToDataPacketXml(&dataSet, file, options).Rows;
    case 33:
      return ExportToAdoXml(&dataSet, file, options).Rows;
    default:
      return ExportToDbf(dataSet, file, append, selection, progress);
  }
}

void TfmOrvane::mnuExportClick(int tag) {
  TDataSet& dataSet = DataSetToExport();
  const TTransferKind kind = TransferKindOfRow(TransferRow(tag));
  TFileQuestion question;
  question.DefaultExt = ExtensionLetters(kind.DefaultExt);
  question.Title = FormatText(FTexts.Message("xExportDlgCap"), {question.DefaultExt});
  question.Filter = kind.Filter;
  question.Folder = SourceFolder();
  question.FileName = FOpener->State().BaseName + "." + question.DefaultExt;
  auto chosen = FDialogs->ChooseExportFile(question);
  if (!chosen) return;
  std::string file = *chosen;
  std::error_code ec;
  // The error_code overload makes a failed check count as "not there" instead of throwing.
  const bool existed = fs::exists(file, ec);
  bool append = false;
  TFileRollback rollback;
  // Tag 4 guards the whole table family; the other kinds guard the file and the SCHEMA.INI in its
  // folder.
  std::vector<std::string> guarded =
      tag == 4 ? TableFamily(file) : std::vector<std::string>{file, SchemaIniOf(file)};
  if (existed) {
    // Writing onto the file that is open as the source is refused before any question is asked.
    if (SameFile(file, FCurrentSourcePath)) throw EViewerError(FTexts.Message("ovExportMsg3"));
    const TAnswer answer =
        FDialogs->AskYesNoCancel(DisplayText(FormatText(FTexts.Message("xDlgOverwrite"), {file})));
    if (answer == TAnswer::Cancel) return;
    // Yes replaces the file, and No appends to it.
    append = answer == TAnswer::No;
    // Guarding comes before removal, so the rollback still holds the old files when they are
    // deleted below.
    for (const std::string& path : guarded) rollback.Guard(path);
    if (!append) {
      // Replacing a table removes its whole family, while other kinds remove only the file itself.
      // A path that is already gone passes, and only a path that survives its removal is an error.
      for (const std::string& path : tag == 4 ? guarded : std::vector<std::string>{file})
        if (!fs::remove(path, ec) && fs::exists(path))
          throw EViewerError(FormatText(FTexts.Message("ovErrNotDelete"), {path}));
    }
  }
  // Files that did not exist before are guarded here too, so a failed or cancelled export of a new
  // file can also be undone.
  for (const std::string& path : guarded) rollback.Guard(path);
  // Cleared first, so LastErrorPending below reflects only this export.
  ClearLastError();
  int count = 0;
  bool cancelled = false;
  {
    // The wait state, selection and progress window end with this block, before the rollback is
    // decided and the result is shown.
    TWaitGuard wait(*this);
    TDataSource source(&dataSet);
    auto selection = SelectedRows(source);
    auto progress = MakeProgress();
    try {
      count = WriteExport(tag, dataSet, file, append, selection.get(), *progress);
      cancelled = progress->Cancelled();
    } catch (const std::exception& e) {
      RecordError(FTexts.Message("ovErrExport") + "\n" + e.what());
      count = 0;
    }
  }
  // A cancel restores the files and ends quietly. An error also restores them but still reaches
  // the result message, with a count of 0.
  if (cancelled || LastErrorPending()) {
    rollback.Restore();
    if (cancelled) return;
  } else {
    rollback.Commit();
  }
  ShowTransferResult(count, file);
  // A tree node is added only for a file that is new and written without error, while the tree is
  // shown and the transfer row is at most 7.
  if (!existed && !LastErrorPending() && !FSettings->ReadBool("HideTree") && TransferRow(tag) <= 7)
    FTree->AddNewFileNode(file);
  FGrid->setFocus();
}

// --- Export TXT and XLS

void TfmOrvane::mnuExportTXTClick() {
  TDataSet& dataSet = DataSetToExport();
  // No dialog is used: the name is the safe, lower-cased base name with ".txt" in the source
  // folder.
  std::string file =
      (fs::path(SourceFolder()) / (LowerText(MakeSafeName(FOpener->State().BaseName)) + ".txt"))
          .string();
  std::error_code ec;
  if (fs::exists(file, ec) && !ConfirmOverwrite(file)) return;
  TFileRollback rollback;
  rollback.Guard(file);
  TExportResult result;
  {
    TWaitGuard wait(*this);
    TDataSource source(&dataSet);
    auto selection = SelectedRows(source);
    auto progress = MakeProgress();
    result = ExportToTxt(&dataSet, file, 0, ExportOptions(selection.get(), *progress));
    // Returning here on a cancel skips Commit. An exception from ExportToTxt is not caught and
    // leaves the same way.
    if (progress->Cancelled()) return;
  }
  rollback.Commit();
  // A finished TXT export opens the file instead of showing a result message.
  FDialogs->OpenDocument(file);
}

void TfmOrvane::mnuExportXLSClick() {
  TDataSet& dataSet = DataSetToExport();
  TFileQuestion question;
  question.Title = FormatText(FTexts.Message("xExportDlgCap"), {"XLS"});
  question.Filter = kWorkbookFilter;
  question.Folder = SourceFolder();
  question.FileName = FOpener->State().BaseName + ".xlsx";
  question.DefaultExt = "xlsx";
  auto chosen = FDialogs->ChooseExportFile(question);
  if (!chosen) return;
  std::string file = *chosen;
  std::error_code ec;
  // Unlike the tagged export, the same-file check runs even when the chosen file does not exist
  // yet.
  if (SameFile(file, FCurrentSourcePath)) throw EViewerError(FTexts.Message("ovExportMsg3"));
  if (fs::exists(file, ec) && !ConfirmOverwrite(file)) return;
  TExportResult result;
  {
    TWaitGuard wait(*this);
    TDataSource source(&dataSet);
    auto selection = SelectedRows(source);
    auto progress = MakeProgress();
    TExcelOptions excel;
    // The grid font's average character width is clamped to at least 1 pixel.
    excel.AverageCharWidth = std::max(1, FGrid->fontMetrics().averageCharWidth());
    // The workbook takes the name only when it is complete: a cancel leaves nothing new.
    result = ExportToExcel(&dataSet, file, excel, ExportOptions(selection.get(), *progress));
  }
  // A cancelled workbook export ends without a message or opening the file.
  if (result.Cancelled) return;
  ShowTransferResult(result.Rows, file);
  FDialogs->OpenDocument(file);
}

// --- Import by tag

void TfmOrvane::mnuImportClick(int tag) {
  TDataSetGridModel* model = FOpener->GridModel();
  TDataSet* dataSet = model != nullptr ? model->DataSet() : nullptr;
  // Import needs only an active data set; an empty table can receive records.
  if (dataSet == nullptr || !dataSet->Active()) return;
  const TTransferKind kind = TransferKindOfRow(TransferRow(tag));
  TFileQuestion question;
  question.Title = kImportTitle;
  question.Filter = kind.Filter;
  question.Folder = SourceFolder();
  question.DefaultExt = ExtensionLetters(kind.DefaultExt);
  auto chosen = FDialogs->ChooseImportFile(question);
  if (!chosen) return;
  const std::string file = *chosen;
  ClearLastError();
  int count = 0;
  bool cancelled = false;
  try {
    TWaitGuard wait(*this);
    // Inside the try block, refusing the open file is recorded as an import error rather than
    // thrown to the caller.
    if (SameFile(file, FCurrentSourcePath)) throw EViewerError(FTexts.Message("ovExportMsg3"));
    auto source =
        ImportSource(tag, file, ExportSettingsFrom(*FSettings), FSettings->ReadBool("NoHeader"));
    // A nullptr source (tag 31 or an unknown tag) transfers nothing and leaves the count at 0.
    if (source) {
      source->Open();
      auto progress = MakeProgress();
      // Records are appended to the open data set with no selection, so every source record is
      // offered.
      count = TransferDataSet(source.get(), dataSet, nullptr, "", "", progress.get());
      cancelled = progress->Cancelled();
      // On an exception Close is skipped, and the source is destroyed by its unique_ptr alone.
      source->Close();
    }
  } catch (const std::exception& e) {
    RecordError(FTexts.Message("ovErrImport") + "\n" + e.what());
    count = 0;
  }
  // The rows are read again even after a failure, so records appended before it appear in the
  // grid.
  model->Reload();
  // The records appended before a cancel stay (as an interrupted append does in the xBase
  // programs); the result says how many there are and that the import did not finish.
  ShowTransferResult(count, file, cancelled);
  FGrid->setFocus();
}

}  // namespace orvane
