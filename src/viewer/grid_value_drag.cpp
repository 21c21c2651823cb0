/*
 * Watches mouse events on the grid's viewport and turns a left press followed by a long enough
 * move into a copy drag of the current cell's value. A press arms the filter, a move past the
 * threshold disarms it and calls StartDrag, and a release disarms it. The filter never consumes
 * the press or the release.
 */
#include "viewer/grid_value_drag.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>

#include "viewer/sql_memo.h"

namespace orvane {

TGridValueDrag::TGridValueDrag(QTableView& grid, std::function<bool()> panelShown,
                               std::function<QString()> valueText)
    : QObject(&grid),
      FGrid(grid),
      FPanelShown(std::move(panelShown)),
      FValueText(std::move(valueText)) {
  grid.viewport()->installEventFilter(this);
}

bool TGridValueDrag::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      FPress = mouse->position().toPoint();
      // The panel check happens at press time only; hiding the panel during the move does not
      // disarm the filter.
      FArmed =
          mouse->button() == Qt::LeftButton && FGrid.indexAt(FPress).isValid() && FPanelShown();
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!FArmed || !(mouse->buttons() & Qt::LeftButton)) return false;
      // Example: with a 24-pixel header the move must reach a Manhattan length of 24. The
      // threshold is at least 1 even when the header has no height.
      const int threshold = std::max(1, FGrid.horizontalHeader()->height());
      if ((mouse->position().toPoint() - FPress).manhattanLength() < threshold) return false;
      FArmed = false;
      StartDrag();
      // Disarming first keeps this press from starting a second drag; returning true keeps the
      // grid from seeing this move.
      return true;
    }
    case QEvent::MouseButtonRelease:
      FArmed = false;
      return false;
    default:
      return false;
  }
}

void TGridValueDrag::StartDrag() {
  const QString value = FValueText();
  // An empty value starts no drag, and the filter stays disarmed.
  if (value.isEmpty()) return;
  auto* mime = new QMimeData;
  mime->setData(kGridDragFormat, value.toUtf8());
  mime->setText(value);
  auto* drag = new QDrag(&FGrid);
  drag->setMimeData(mime);
  drag->exec(Qt::CopyAction);
}

}  // namespace orvane
