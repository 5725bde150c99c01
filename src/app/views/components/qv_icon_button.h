// A square button showing one glyph, with a tooltip that also names it for screen readers.
#pragma once

#include "views/components/qv_button.h"

namespace qv {

class QvIconButton : public QvButton {
  Q_OBJECT

 public:
  struct Params {
    QvIcon icon;
    QString tooltip;
    std::function<void()> onPressed = {};
    QvButtonTone tone = QvButtonTone::ghost;
    QvButtonSize size = QvButtonSize::medium;
    bool loading = false;
    bool enabled = true;
  };

  explicit QvIconButton(Params params, QWidget* parent = nullptr);

  void setParams(Params params);

 private:
  static QvButton::Params buttonParams(Params params);
};

}  // namespace qv
