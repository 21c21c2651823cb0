#pragma once
// TfmHistory: the folder-history dialog ("Select directory - [Enter] or double click"). A
// read-only grid `grdHistory` with whole-row selection shows the history table's folders and
// counters in the order of the tag COUNTER (most used first), under the titles held by the two
// hidden labels `lblDirectory` and `lblCounter`; the buttons above it move to the first, prior,
// next and last row, delete the current row and read the table again.
//
// Keys: Enter or a double click ends with Accepted (SelectedFolder is the current row's folder);
// Ctrl+Delete or Shift+Delete deletes the current row; Insert is ignored; Escape or Ctrl+F4 ends
// with Rejected.
//
// The dialog reads the rows when it is made and on Refresh, and writes only by deleting a row;
// a row that cannot be deleted (the table locked by another program) stays.

#include <QDialog>
#include <string>

#include "settings/keyed_texts.h"

class QStandardItemModel;
class QTableView;

namespace orvane {

class TFolderHistory;

class TfmHistory : public QDialog {
  Q_OBJECT

 public:
  TfmHistory(TFolderHistory& history, const TKeyedTexts& texts, QWidget* parent = nullptr);

  // The folder of the current row; "" when the grid is empty.
  std::string SelectedFolder() const;
  int RowCount() const;
  // Reads the rows again from the table.
  void Refresh();
  // Deletes the current row from the table and the grid.
  void DeleteCurrent();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The dialog's own keys; true when the key was acted on.
  bool HandleKey(QKeyEvent* event);
  void BuildLayout();
  void MoveTo(int row);

  TFolderHistory& FHistory;
  const TKeyedTexts& FTexts;
  QTableView* FGrid = nullptr;
  QStandardItemModel* FModel = nullptr;
};

}  // namespace orvane
