// An on/off switch: a rounded track with a round knob that sits right when on. A press reports
// the other value; the caller passes the new value back in.
#pragma once

#include "views/components/qv_pressable_widget.h"

#include <functional>

namespace qv {

class QvSwitch : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    bool value = false;
    bool enabled = true;
    std::function<void(bool)> onChanged = {};  // without it the switch is inert
  };

  static constexpr int kWidth = 40;
  static constexpr int kHeight = 24;

  explicit QvSwitch(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);
  bool isActive() const { return m_params.enabled && bool(m_params.onChanged); }

  QSize sizeHint() const override;

 protected:
  bool canPress() const override { return isActive(); }
  void press() override;
  void describeState(QAccessible::State& state) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Params m_params;
};

}  // namespace qv
