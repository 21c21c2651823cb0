#pragma once
// TUserDialogs: every message box and common dialog the main window shows, behind one
// interface so that tests can answer them. qt_user_dialogs.h has the real one. Texts arrive
// ready for display ("#13" already turned into line breaks).

#include <optional>
#include <string>
#include <vector>

namespace orvane {

// A file dialog of the Import and Export commands.
struct TFileQuestion {
  std::string Title;       // "Export to CSV", "Import from"
  std::string Filter;      // "Description|*.A;*.B"
  std::string Folder;      // where the dialog starts
  std::string FileName;    // proposed name (export), empty for import
  std::string DefaultExt;  // without the point: "CSV"; added to a name without extension
};

enum class TAnswer { Yes, No, Cancel };

class TUserDialogs {
 public:
  virtual ~TUserDialogs() = default;
  // An error box (caption "Error").
  virtual void ShowError(const std::string& text) = 0;
  // An information box with its own caption.
  virtual void ShowInfo(const std::string& caption, const std::string& text) = 0;
  // A Yes/No question; `error` shows it as an error box. True for Yes.
  virtual bool AskYesNo(const std::string& text, bool error) = 0;
  // A folder, starting at `current`, offering the drives; `systemDialog` asks for the
  // desktop's own dialog. Nothing when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& current,
                                                  const std::vector<std::string>& drives,
                                                  bool systemDialog) = 0;
  // A file to open; `filter` is "Description|*.A;*.B".
  virtual std::optional<std::string> ChooseFile(const std::string& folder,
                                                const std::string& filter) = 0;
  // A file to load, with the dialog's title.
  virtual std::optional<std::string> ChooseFileToLoad(const std::string& folder,
                                                      const std::string& filter,
                                                      const std::string& /*title*/) {
    return ChooseFile(folder, filter);
  }
  // A file to write (asking before an existing one is replaced); defaultExt is added to a name
  // without extension. Nothing when cancelled.
  virtual std::optional<std::string> ChooseFileToSave(const std::string& /*folder*/,
                                                      const std::string& /*filter*/,
                                                      const std::string& /*defaultExt*/,
                                                      const std::string& /*title*/) {
    return std::nullopt;
  }
  // The target of an export: a file to write, without asking about an existing one (the
  // command asks itself). Nothing when cancelled.
  virtual std::optional<std::string> ChooseExportFile(const TFileQuestion& /*question*/) {
    return std::nullopt;
  }
  // An existing file to import. Nothing when cancelled.
  virtual std::optional<std::string> ChooseImportFile(const TFileQuestion& /*question*/) {
    return std::nullopt;
  }
  // A Yes/No/Cancel question.
  virtual TAnswer AskYesNoCancel(const std::string& text) {
    return AskYesNo(text, false) ? TAnswer::Yes : TAnswer::No;
  }
  // A line of text (an input box); nothing when cancelled.
  virtual std::optional<std::string> AskText(const std::string& /*caption*/,
                                             const std::string& /*prompt*/,
                                             const std::string& /*value*/) {
    return std::nullopt;
  }
  // Opens a written file with the desktop's default application.
  virtual void OpenDocument(const std::string& /*path*/) {}
};

}  // namespace orvane
