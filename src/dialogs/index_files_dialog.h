#pragma once
// TxBaseInd: the index-file selection dialog ("Select Index Files"). Two multi-select lists,
// `SrcList` ("Avialable Indexes:") and `DstList` ("Selected Indexes:"), and the buttons
// `IncludeBtn` ">", `IncAllBtn` ">>", `ExcludeBtn` "<", `ExAllBtn` "<<", `OKBtn` "&OK" and
// `CancelBtn` "&Cancel". The caller fills both lists, shows the dialog and after OK takes the
// names in DstList. When shown, names already selected leave the available list; a name moved
// to a list that already holds it stays where it was.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace orvane {

class TxBaseInd : public QDialog {
  Q_OBJECT

 public:
  explicit TxBaseInd(QWidget* parent = nullptr);

  QListWidget* SrcList() const { return FSrc; }
  QListWidget* DstList() const { return FDst; }
  // The names in DstList, in order.
  QStringList Selected() const;

  // Drops from SrcList the names DstList holds and sets the buttons (the dialog's activation).
  void FormActivate();
  // ">" and "<": the selected entries of one list go to the other; ">>" and "<<": all of them.
  void IncludeBtnClick();
  void ExcludeBtnClick();
  void IncAllBtnClick();
  void ExcAllBtnClick();
  void SetButtons();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static void MoveSelected(QListWidget* list, QListWidget* target);
  static void MoveAll(QListWidget* list, QListWidget* target);
  static int GetFirstSelection(QListWidget* list);
  void SetItem(QListWidget* list, int index);

  QListWidget* FSrc = nullptr;
  QListWidget* FDst = nullptr;
  QPushButton* FInclude = nullptr;
  QPushButton* FIncAll = nullptr;
  QPushButton* FExclude = nullptr;
  QPushButton* FExAll = nullptr;
};

}  // namespace orvane
