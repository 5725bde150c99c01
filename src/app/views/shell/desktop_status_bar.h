// The workspace's status bar, 56 high: the connection chip, how fresh the shown data is, and the
// refresh control (an icon button below 900 wide, where the note on the next update is left out).
// A plain view: it shows what it is given and reports clicks.
#pragma once

#include "core/clock.h"
#include "entities/shell/desktop_connection_bo.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qv {

class ConnectionStatus;
class QvButton;
class QvIconButton;

class DesktopStatusBar final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    DesktopConnectionBo connection;
    std::optional<Instant> lastSynchronisation;
    bool stale;
    std::function<void()> onRefresh;
    std::function<void()> onConnection;
  };

  static constexpr int kHeight = 56;
  static constexpr int kNarrowBelow = 900;

  explicit DesktopStatusBar(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  bool isNarrow() const { return width() < kNarrowBelow; }
  ConnectionStatus* connectionChip() const { return m_chip; }
  // The synchronisation text as shown (the time in the widget's localisation scope).
  QString synchronisationText() const;
  QWidget* synchronisationLabel() const;
  QWidget* nextUpdateLabel() const;
  // The refresh control shown now: the icon button when narrow, else the text button.
  QvButton* refreshControl() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class ElidedText;

  void apply();
  void applyWidth();

  Params m_params;
  ConnectionStatus* m_chip = nullptr;
  ElidedText* m_sync = nullptr;
  ElidedText* m_nextUpdate = nullptr;
  QvIconButton* m_refreshIcon = nullptr;
  QvButton* m_refreshText = nullptr;
};

}  // namespace qv
