#pragma once
// TfmDrvsInfo: the driver report ("Database drivers from Registry and Disk:"). On this system the
// readers and libraries the program is built with stand in for the drivers a Windows program
// finds in the registry: one row each, with the name, the version (or "N/A" when the part is not
// in this build or switched off in the Options dialog) and the file that holds it. `btnOK` or
// any key ends the dialog.

#include <QDialog>
#include <string>
#include <vector>

#include "settings/keyed_texts.h"

namespace orvane {

struct TDriverRow {
  std::string Name;
  std::string Version;  // "N/A" when not available
  std::string File;
};

// What the program's own back ends can do now (built in and not switched off).
struct TDriverAvailability {
  bool TextReaders = false;  // CSV, TAB and HTML tables
  bool SqlBackEnd = false;   // SQL over a folder of tables
};

inline constexpr const char* kNotAvailable = "N/A";

// The rows of the report, the engine first.
std::vector<TDriverRow> DriverRows(const TDriverAvailability& availability);

class TfmDrvsInfo : public QDialog {
  Q_OBJECT

 public:
  TfmDrvsInfo(const std::vector<TDriverRow>& rows, const TKeyedTexts& texts,
              QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orvane
