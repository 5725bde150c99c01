// A small round button showing one glyph, with a light halo under the pointer or keyboard focus
// and a tooltip that also names it for screen readers (the toast's close button, the search
// field's clear button).
#pragma once

#include "views/components/qv_icon.h"
#include "views/components/qv_pressable_widget.h"

#include <QString>

#include <functional>

namespace qv {

class QvGlyphButton final : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QvIcon icon;
    QString tooltip;
    std::function<void()> onPressed = {};
    int glyphSize = 16;
    int haloRadius = 14;  // also half the natural size
  };

  explicit QvGlyphButton(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Callbacks are always taken over; a repaint only when something drawn changed.
  void setParams(Params params);

  QSize sizeHint() const override;

 protected:
  bool canPress() const override { return bool(m_params.onPressed); }
  void press() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  Params m_params;
};

}  // namespace qv
