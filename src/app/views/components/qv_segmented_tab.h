// One tab of QvSegmentedTabs: its label and the underline of the selected tab, both moving to a
// new colour over 100 ms whatever the motion settings.
#pragma once

#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_transition.h"

#include <QColor>
#include <QString>

#include <functional>

namespace qv {

class QvSegmentedTab final : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QString label;
    bool selected = false;
    std::function<void()> onPressed = {};
  };

  explicit QvSegmentedTab(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // What is drawn now, mid-transition included.
  QColor labelColor() const { return currentLook().label; }
  QColor underlineColor() const { return currentLook().underline; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool canPress() const override { return true; }
  void press() override;
  void describeState(QAccessible::State& state) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Look {
    QColor label;
    QColor underline;

    bool operator==(const Look&) const = default;
  };

  Look targetLook() const;
  Look currentLook() const;

  Params m_params;
  Look m_from;
  Look m_to;
  QvTransition m_transition;
};

}  // namespace qv
