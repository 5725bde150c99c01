// Placement and slide of the right-edge side panel.
#include "views/components/qv_right_edge_surface.h"

#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_motion.h"

#include <QEasingCurve>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qv {

namespace {

// Slides a side panel in from its parent's right edge. The constructor starts the slide with
// place() as the transition's callback, and placeIn() works the geometry out afresh from the
// parent's rectangle and the current progress, so a resize in mid-slide needs no extra handling.
// present() puts a new surface into a modal sheet.
constexpr std::chrono::milliseconds kRightEdgeSlideDuration{250};

}  // namespace

QvRightEdgeSurface::QvRightEdgeSurface(int width, QWidget* content)
    : QvParentFittedCard({.radius = 0,
                          .insets = QMargins(0, 0, 0, 0),
                          .shadow = {QColor(0x10, 0x13, 0x1A, 60), QPointF(-2, 0), kElevation}},
                         width, nullptr),
      m_width(width),
      m_slide([this] { place(); }) {
  setContent(content);
  m_slide.start(QvMotion::adaptive(kRightEdgeSlideDuration));
}

void QvRightEdgeSurface::placeIn(const QRect& room) {
  const int width = std::min(m_width, room.width());
  const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_slide.progress());
  // Halfway through, the cubic curve is already at 0.875, so a panel 400 wide still stands 50 to
  // the right of its final place.
  const int offset = int(std::lround((1.0 - eased) * width));
  // QRect::right() is the last column inside the rectangle, hence the + 1.
  setGeometry(room.right() + 1 - width + offset, room.top(), width, room.height());
}

QvModalPresenter* QvRightEdgeSurface::present(QWidget* anchor, QWidget* content, int width, const QString& name,
                                              const QString& backdropName) {
  auto* surface = new QvRightEdgeSurface(width, content);
  surface->setObjectName(name);
  QvModalPresenter* shown =
      QvModalPresenter::presentSheet(anchor, surface, {.content = nullptr, .width = width, .dismissOnBackdropPress = true});
  if (shown) shown->setAccessibleName(backdropName);
  return shown;
}

}  // namespace qv
