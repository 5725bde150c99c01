// The frame of a modal dialog: a card of the dialog's width, at most 700 high, that holds the
// keyboard while it is shown. Tab and Shift+Tab cycle through the content's controls without
// leaving the frame and Escape asks for dismissal. The overlay host centres it over its backdrop.
#pragma once

#include "views/components/qv_overlay_card.h"

#include <functional>

namespace qv {

class QvModalBase : public QvOverlayCard {
  Q_OBJECT

 public:
  struct Params {
    QWidget* child;  // the dialog's content; the frame takes it over
    int width;
    std::function<void()> onDismiss;
  };

  static constexpr int kMaxHeight = 700;

  explicit QvModalBase(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // A new child replaces the old one, which is deleted.
  void setParams(Params params);

 protected:
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Params m_params;
};

}  // namespace qv
