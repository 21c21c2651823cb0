#pragma once
// TfmParams: the Options dialog. A page control `ParamPages` with three pages:
//   "View" (ViewTab)      startup and interface options, the export message and the folder
//                         dialog kind
//   "Common" (GeneralTab) the service folder (shown only), SQL record count, the second DBF
//                         extension, files without header line, the width of big character
//                         columns, the CSV delimiter, the decimal separator and the encoding of
//                         exported text files
//   "Drivers" (DriversTab) the readers and libraries of this build, and switches that turn the
//                         program's own text readers and SQL back end off
//
// Binding: a check box or edit field is bound to the settings key named by its name without
// its first three letters (`chkNoMaximize` <-> "NoMaximize", `edtDbfExt2` <-> "DbfExt2");
// `edtServiceDir` is not bound. The radio groups `rgMessageBox` and `rgSelectDir` hold the
// index of the checked item in "MessageBox" and "SelectDirectory", the combo box
// `cboExportEncoding` "UTF-16" or "UTF-8" in "ExportEncoding".
//
// Editing rules, applied when a field is left and again on OK: the column size is a whole
// number from 8 to 64, anything else becomes "16"; an empty delimiter becomes ";" where the ANSI
// code page is 1251, else ","; an empty decimal separator becomes "."; the other fields are
// trimmed. On OK (Save) every bound value is written; a second extension holding "*" is written
// as "*.*". Cancel writes nothing.

#include <QDialog>
#include <string>

#include "settings/keyed_texts.h"
#include "settings/viewer_settings.h"

class QButtonGroup;
class QTabWidget;

namespace orvane {

inline constexpr const char* kExportEncodingKey = "ExportEncoding";
inline constexpr const char* kUtf16Encoding = "UTF-16";
inline constexpr const char* kUtf8Encoding = "UTF-8";
// Switches of the program's own back ends ("1": switched off).
inline constexpr const char* kDisableTextReadersKey = "DisableJet";
inline constexpr const char* kDisableSqlKey = "DisableVfp";

// The pages, in order.
enum class TParamsPage { View = 0, Common = 1, Drivers = 2 };

// The value a field takes when it is left ("GridColSize", "Delimiter", ...); other keys are
// trimmed.
std::string NormalizedOption(const std::string& key, const std::string& text);

class TfmParams : public QDialog {
  Q_OBJECT

 public:
  // `driverRows` are the lines of the Drivers page's list.
  TfmParams(TViewerSettings& settings, const std::string& serviceFolder, TParamsPage page,
            const std::vector<std::string>& driverRows, const TKeyedTexts& texts,
            QWidget* parent = nullptr);

  // Writes every bound value (what OK does before the dialog ends).
  void Save();
  // The page shown now (the main window opens the next Options dialog on it).
  TParamsPage CurrentPage() const;

 private:
  void BuildLayout(const std::vector<std::string>& driverRows);
  QWidget* BuildViewPage();
  QWidget* BuildCommonPage();
  QWidget* BuildDriversPage(const std::vector<std::string>& driverRows);
  void Load(const std::string& serviceFolder);

  TViewerSettings& FSettings;
  const TKeyedTexts& FTexts;
  QTabWidget* FPages = nullptr;
  QButtonGroup* FMessageBox = nullptr;
  QButtonGroup* FSelectDir = nullptr;
};

}  // namespace orvane
