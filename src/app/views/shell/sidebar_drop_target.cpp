// The drop decision of the sidebar's list.
#include "views/shell/sidebar_drop_target.h"

namespace qv {
namespace {

// Finds the row under the pointer and asks whether it takes the drag; a refusal ends the search,
// leaving app drags to the list and folder drags with nothing. Folder rows are split at their
// quarters: in one 40 high, offset 9 is before, 10 to 30 inside and 31 after.
QvDropState folderZone(const QRectF& row, qreal y) {
  const qreal offset = y - row.top();
  if (offset < row.height() * 0.25) return QvDropState::before;
  if (offset > row.height() * 0.75) return QvDropState::after;
  return QvDropState::inside;
}

}  // namespace

SidebarDropTarget resolveSidebarDrop(const QList<SidebarDropRow>& rows, const QvPortfolioDragData& drag,
                                     const QPointF& point) {
  const bool app = drag.type == QvPortfolioDragType::app;
  for (const SidebarDropRow& row : rows) {
    if (!row.rect.contains(point)) continue;
    if (row.kind == SidebarRowKind::app && app && row.id != drag.id) {
      // The exact middle counts as the lower half.
      const bool upperHalf = point.y() < row.rect.top() + row.rect.height() / 2;
      return {SidebarDropKind::app, row.id, upperHalf ? QvDropState::before : QvDropState::after};
    }
    if (row.kind == SidebarRowKind::folder) return {SidebarDropKind::folder, row.id, folderZone(row.rect, point.y())};
    break;  // rows do not overlap: nothing else under the pointer but the list
  }
  if (app) return {SidebarDropKind::list, {}, QvDropState::none};
  return {};
}

}  // namespace qv
