// The connection chip of the status bar: a small badge with the state's glyph, label and tone,
// that runs a command when tapped.
#pragma once

#include "views/components/qv_badge.h"
#include "views/components/qv_connection_state.h"
#include "views/components/qv_pressable_widget.h"

#include <functional>

namespace qv {

class ConnectionStatus : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QvConnectionState state;
    std::function<void()> onTap = {};
  };

  explicit ConnectionStatus(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // The callback is always taken over.
  void setParams(Params params);

  // Label, glyph and tone of a state.
  static QvBadge::Params badgeParams(QvConnectionState state);

  QvBadge* badge() const { return m_badge; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool canPress() const override { return bool(m_params.onTap); }
  void press() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();

  Params m_params;
  QvBadge* m_badge;
};

}  // namespace qv
