// One half of the sign-in page's mode selector: a label filled with the accent while selected,
// the fill fading over 180 ms; greyed while disabled.
#pragma once

#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_transition.h"

#include <QColor>
#include <QString>

#include <functional>

namespace qv {

class AuthModeOption : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QString label;
    bool selected;
    bool enabled;
    std::function<void()> onPressed = {};
  };

  static constexpr int kHeight = 38;

  explicit AuthModeOption(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);
  // The fill drawn now, between transparent and the accent.
  QColor currentFill() const;

  QSize sizeHint() const override;

 protected:
  bool canPress() const override { return m_params.enabled && bool(m_params.onPressed); }
  void press() override;
  void describeState(QAccessible::State& state) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply(bool animate);

  Params m_params;
  QColor m_fillFrom;
  QColor m_fillTo;
  QvTransition m_transition;
};

}  // namespace qv
