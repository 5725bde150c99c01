// One option of the experience-mode switch: a rounded label that is filled with the accent when
// it is the current mode, fading over 100 ms when that changes.
#pragma once

#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_transition.h"

#include <QColor>
#include <QString>

#include <functional>

namespace qv {

class ModeOption : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QString label;
    bool selected;
    std::function<void()> onTap;
  };

  // Options of one switch share `width`, so the pill stays still when the selection moves.
  ModeOption(Params params, int width, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params, int width);
  bool showsFocusRing() const { return m_focused; }

  // The width the label needs in its bold form, with its padding.
  static int naturalWidth(const QString& label);
  static constexpr int kHeight = 28;

  QSize sizeHint() const override;

 protected:
  bool canPress() const override { return static_cast<bool>(m_params.onTap); }
  void press() override;
  void describeState(QAccessible::State& state) const override;
  void feedbackChanged() override { retarget(true); }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:

  struct Look {
    QColor background;
    QColor label;
    QColor border;

    bool operator==(const Look&) const = default;
  };

  Look targetLook() const;
  Look currentLook() const;
  void retarget(bool animate);

  Params m_params;
  int m_width;
  bool m_focused = false;
  Look m_from;
  Look m_to;
  QvTransition m_transition;
};

}  // namespace qv
