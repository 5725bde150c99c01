// Where a drag over the sidebar's list would land: a pure function of the rows on screen, the
// dragged entry and the pointer, so every drop is decided in one place and tested without a drag.
#pragma once

#include "views/components/qv_drop_state.h"
#include "views/components/qv_portfolio_drag_data.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace qv {

enum class SidebarRowKind { app, folder };

struct SidebarDropRow {
  SidebarRowKind kind = SidebarRowKind::app;
  QString id;
  QRectF rect;  // in the coordinates of the pointer
};

enum class SidebarDropKind { none, app, folder, list };

struct SidebarDropTarget {
  SidebarDropKind kind = SidebarDropKind::none;
  QString id;  // the app or folder under the pointer; empty for the list and none
  // A folder: before (upper quarter), after (lower quarter) or inside. An app: before in its
  // upper half, after otherwise. None for the list.
  QvDropState zone = QvDropState::none;

  bool operator==(const SidebarDropTarget&) const = default;
};

// The first target that accepts the drag, from the innermost out: the app row under the pointer
// (app drags of another app), else the folder row under it (app and folder drags, the folder
// itself included), else the list (app drags). So an app dropped on its own row lands on the
// list and leaves its folder, and a folder dropped on an app row lands nowhere.
SidebarDropTarget resolveSidebarDrop(const QList<SidebarDropRow>& rows, const QvPortfolioDragData& drag,
                                     const QPointF& point);

}  // namespace qv
