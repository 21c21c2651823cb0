#pragma once
// TGridValueDrag: an event filter on the grid's viewport that starts a drag of the current
// cell's value (format kGridDragFormat of sql_memo.h) for the SQL editor. The drag starts when
// the left button, pressed on a data cell while the SQL panel is shown, moves farther than the
// height of the grid's title row; the press itself still selects the cell as usual. The filter
// is owned by the grid (its Qt parent).

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QTableView;

namespace orvane {

class TGridValueDrag : public QObject {
 public:
  // panelShown: whether the SQL panel is visible now; valueText: the current cell's value as the
  // drag carries it.
  TGridValueDrag(QTableView& grid, std::function<bool()> panelShown,
                 std::function<QString()> valueText);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartDrag();

  QTableView& FGrid;
  std::function<bool()> FPanelShown;
  std::function<QString()> FValueText;
  QPoint FPress;
  bool FArmed = false;
};

}  // namespace orvane
