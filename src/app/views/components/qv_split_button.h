// A primary button with a separate menu arrow: the label part runs the command, the arrow part
// opens the caller's menu.
#pragma once

#include "views/components/qv_button.h"

namespace qv {

class QvSplitButton : public QvButton {
  Q_OBJECT

 public:
  struct Params {
    QString label;
    QvIcon icon;
    std::function<void()> onPressed = {};
    std::function<void()> onMenuPressed = {};
    bool loading = false;
    bool enabled = true;
  };

  explicit QvSplitButton(Params params, QWidget* parent = nullptr);

  void setParams(Params params);

 private:
  static QvButton::Params buttonParams(Params params);
};

}  // namespace qv
