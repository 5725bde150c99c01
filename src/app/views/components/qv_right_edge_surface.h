// The white side panel of a route over the whole window: as high as the window, a fixed width on
// its right edge, sliding in from the right when shown. The opportunity detail and the competitor
// drawer stand on it, presented as a sheet of QvModalPresenter over the dimmed backdrop.
#pragma once

#include "views/components/qv_parent_fitted_card.h"
#include "views/components/qv_transition.h"

namespace qv {

class QvModalPresenter;

class QvRightEdgeSurface final : public QvParentFittedCard {
  Q_OBJECT

 public:
  static constexpr qreal kElevation = 18;

  // Takes `content`; narrower windows get the whole width.
  QvRightEdgeSurface(int width, QWidget* content);

  // Shows `content` on a surface named `name` over the dimmed backdrop above `anchor`'s window; a
  // press on the backdrop closes it, and screen readers name the backdrop `backdropName` (what a
  // press on it does). Null when nothing could be shown.
  static QvModalPresenter* present(QWidget* anchor, QWidget* content, int width, const QString& name,
                                   const QString& backdropName);

  // Where the slide stands, 0 to 1 (1 once it has arrived).
  qreal slideProgress() const { return m_slide.progress(); }

 protected:
  void placeIn(const QRect& room) override;

 private:
  int m_width;
  QvTransition m_slide;
};

}  // namespace qv
