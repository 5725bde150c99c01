// An overlay card that places itself inside its parent's rectangle and follows the parent's
// size: the keyword picker's panel on the bottom edge, the side panels on the right edge
// (QvRightEdgeSurface).
// It keeps its own geometry (no content-size hints) and takes the presses that land on it, so
// they never reach the backdrop below.
#pragma once

#include "views/components/qv_overlay_card.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

namespace qv {

class QvParentFittedCard : public QvOverlayCard {
 public:
  using QvOverlayCard::QvOverlayCard;

 protected:
  // Sets the card's geometry within `room`, the parent's rectangle.
  virtual void placeIn(const QRect& room) = 0;

  void place() {
    if (m_watched) placeIn(m_watched->rect());
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ParentChange) {
      if (m_watched) m_watched->removeEventFilter(this);
      m_watched = parentWidget();
      if (m_watched) m_watched->installEventFilter(this);
      place();
    }
    return QvOverlayCard::event(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_watched && event->type() == QEvent::Resize) place();
    return QvOverlayCard::eventFilter(watched, event);
  }
  void contentHintChanged() override {}
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

 private:
  QPointer<QWidget> m_watched;
};

}  // namespace qv
