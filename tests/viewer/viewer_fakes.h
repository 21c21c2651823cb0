/*
 * Each dialog call appends one TShown entry to a vector the test owns and returns the preset field
 * that fits the call. This lets a test drive the window and then check which questions it asked,
 * in order. TFakeOpener records every requested path, accepts only ".dbf" files and fills a fixed
 * TSourceState with the file's field names. It tells the events sink about an open and about the
 * close of an open source. Shown must point at a live vector before the first dialog, since every
 * method writes through it.
 */
#pragma once
// Test doubles for the main window's seams: dialogs that record what they were asked and give
// preset answers, and an opener that "opens" DBF files by reading their field names.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "viewer/folder_listing.h"
#include "viewer/source_opener.h"
#include "viewer/user_dialogs.h"

namespace orvane::test {

class TRecordingDialogs : public TUserDialogs {
 public:
  // Caption and Text hold different values per kind. Error questions put "error" in Caption, file
  // questions store the filter or "title|filter" there with the folder in Text, and several kinds
  // join values with '|'.
  struct TShown {
    std::string Kind;  // "error", "info", "ask", "folder", "file", "save"
    std::string Caption;
    std::string Text;
  };

  void ShowError(const std::string& text) override { Shown->push_back({"error", "", text}); }
  void ShowInfo(const std::string& caption, const std::string& text) override {
    Shown->push_back({"info", caption, text});
  }
  bool AskYesNo(const std::string& text, bool error) override {
    Shown->push_back({"ask", error ? "error" : "", text});
    return Answer;
  }
  // The same Chosen answers folder, file, save, export and import questions alike.
  std::optional<std::string> ChooseFolder(const std::string& current,
                                          const std::vector<std::string>&, bool) override {
    Shown->push_back({"folder", "", current});
    return Chosen;
  }
  std::optional<std::string> ChooseFile(const std::string& folder,
                                        const std::string& filter) override {
    Shown->push_back({"file", filter, folder});
    return Chosen;
  }

  std::optional<std::string> ChooseFileToSave(const std::string& folder, const std::string& filter,
                                              const std::string&,
                                              const std::string& title) override {
    Shown->push_back({"save", title + "|" + filter, folder});
    return Chosen;
  }

  std::optional<std::string> ChooseExportFile(const TFileQuestion& q) override {
    Shown->push_back(
        {"export", q.Title + "|" + q.Filter + "|" + q.DefaultExt, q.Folder + "|" + q.FileName});
    return Chosen;
  }
  std::optional<std::string> ChooseImportFile(const TFileQuestion& q) override {
    Shown->push_back({"import", q.Title + "|" + q.Filter, q.Folder});
    return Chosen;
  }
  // ThreeWay answers every three-way question and starts as Cancel.
  TAnswer AskYesNoCancel(const std::string& text) override {
    Shown->push_back({"ask3", "", text});
    return ThreeWay;
  }
  // Typed is returned whatever the caption, prompt or value.
  std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                     const std::string& value) override {
    Shown->push_back({"input", caption + "|" + prompt, value});
    return Typed;
  }
  void OpenDocument(const std::string& path) override { Shown->push_back({"open", "", path}); }

  // Shared with the test, which keeps it after the window took the dialogs.
  std::vector<TShown>* Shown = nullptr;
  // False by default, so every yes/no question is declined unless the test sets it.
  bool Answer = false;
  // Empty by default, so no file or folder question gets a path.
  std::optional<std::string> Chosen;
  TAnswer ThreeWay = TAnswer::Cancel;
  std::optional<std::string> Typed;
};

// Opens DBF tables "into the grid": the state says an engine table is open, writable when the
// request allows it; other files raise.
class TFakeOpener : public TSourceOpener {
 public:
  void OpenFile(const TOpenRequest& request) override {
    // The path is recorded before the extension check, so rejected requests appear in Requests
    // too.
    Requests.push_back(request.Path);
    if (!SameTextNoCase(FileExtension(request.Path), ".dbf"))
      throw std::runtime_error("cannot open " + request.Path);
    // The field names come from the real file, so the path has to exist and be readable.
    FFields = ReadTableFieldNames(request.Path);
    // The state is reset first so nothing from an earlier open remains. CanModify then follows the
    // request's ReadOnly flag.
    FState = TSourceState{};
    FState.Kind = TSourceKind::XBase;
    FState.DataSetOpen = true;
    FState.EngineOpen = true;
    FState.CanModify = !request.ReadOnly;
    FState.Empty = false;
    FState.DisplayName = std::filesystem::path(request.Path).filename().string();
    FState.DriverText = "{xBase without SQL} ";
    FState.TableInfo = "FoxPro  Length: 21  Fields: 2";
    FState.RecordInfo = "1-2";
    // Events may be unset, in which case no one is told.
    if (Events()) Events()->SourceOpened();
  }
  void CloseDataSets() override { CloseAll(); }
  void CloseAll() override {
    // The open flag is read before the reset, so SourceClosed fires only when something was open,
    // and a second close stays silent.
    bool wasOpen = FState.DataSetOpen;
    FState = TSourceState{};
    FFields.clear();
    if (wasOpen && Events()) Events()->SourceClosed();
  }
  void CancelEdit() override { FState.Editing = false; }
  const TSourceState& State() const override { return FState; }
  std::vector<std::string> FieldNames() const override { return FFields; }
  // SetEditing lets a test put the source into editing so that CancelEdit paths can be reached.
  void SetEditing(bool editing) { FState.Editing = editing; }

  std::vector<std::string> Requests;

 private:
  TSourceState FState;
  std::vector<std::string> FFields;
};

}  // namespace orvane::test
