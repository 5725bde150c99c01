// The popover card: a bordered card of a given width, at most 520 high, holding its content
// inside the given insets. Its owner places it next to what it explains.
#pragma once

#include "views/components/qv_overlay_card.h"

#include <QMargins>

namespace qv {

class QvPopover : public QvOverlayCard {
  Q_OBJECT

 public:
  struct Params {
    QWidget* child;  // the popover takes it over
    int width;
    QMargins contentInsets;
  };

  static constexpr int kMaxHeight = 520;

  explicit QvPopover(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // A new child replaces the old one, which is deleted.
  void setParams(Params params);

 private:
  Params m_params;
};

}  // namespace qv
