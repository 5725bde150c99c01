// The push button of the design system, painted from its parameters and its transient state
// (pointer over it, keyboard focus ring). Every command button of the program is one of these or
// one of its two wrappers, QvIconButton and QvSplitButton.
#pragma once

#include "core/clock.h"
#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_transition.h"

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

enum class QvButtonTone { primary, secondary, ghost, danger };
enum class QvButtonSize { small, medium, large };  // heights 32, 36, 42
enum class QvButtonVariant { text, iconOnly, split };

// Keyboard focus moves to the button with setFocus(); it takes focus from Tab but not from clicks.
class QvButton : public QWidget {
  Q_OBJECT

 public:
  // Every caller names tone, size and variant: they have no default, so leaving one out of a
  // designated initializer is a -Wmissing-field-initializers warning.
  struct Params {
    QString label = {};  // none when empty; never drawn for iconOnly
    QvButtonTone tone;
    QvButtonSize size;
    QvButtonVariant variant;
    std::optional<QvIcon> icon = {};
    bool loading = false;  // spinner instead of the content; presses blocked
    bool enabled = true;
    QString tooltip = {};  // also the screen-reader label when there is no label
    std::function<void()> onPressed = {};
    std::function<void()> onMenuPressed = {};  // the arrow part of the split variant
  };

  explicit QvButton(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // Enabled, not loading, and there is something to run.
  bool isActive() const;
  // Whether the keyboard focus ring is shown. On the filled tones (primary, danger), whose fill the
  // accent border does not stand out from, a second ring in the label's colour runs inside it.
  bool showsFocusRing() const { return m_focused; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class QvButtonAccessible;

  enum class Part { none, label, menu };

  // Everything that animates: colours, border and size.
  struct Look {
    QColor background;
    QColor foreground;
    QColor label;
    QColor border;
    qreal borderWidth = 0;
    QColor innerRing;  // clear unless a filled tone shows its focus
    QSizeF size;

    bool operator==(const Look&) const = default;
  };

  void applyParams(bool animate);
  void retarget(bool animate);
  Look targetLook() const;
  Look currentLook() const;
  Part partAt(const QPointF& position) const;
  void press(Part part);

  Params m_params;
  bool m_hovered = false;
  bool m_focused = false;
  Part m_pressedPart = Part::none;
  Look m_from;
  Look m_to;
  QvTransition m_transition;
  QvFrameTicker* m_spinnerFrames;
};

// The primary "Cerrar" of a dialog that only informs.
QvButton* createQvCloseButton(std::function<void()> onClose, QWidget* parent);

}  // namespace qv
