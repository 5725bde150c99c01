// The toast card: the tone's glyph, the message, an optional action button, a close button and,
// for work in progress, a progress bar underneath. Where toasts stand and how long they stay is
// the overlay host's business.
#pragma once

#include "views/components/qv_action.h"
#include "views/components/qv_button.h"
#include "views/components/qv_overlay_card.h"
#include "views/components/qv_toast_request.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace qv {

class QvGlyph;
class QvGlyphButton;
class QvProgressBar;

class QvToast : public QvOverlayCard {
  Q_OBJECT

 public:
  // Every caller gives the message, the tone and what closing does.
  struct Params {
    QString message;
    QvToastTone tone;
    std::optional<QvAction> action = {};
    bool persistent = false;  // handed on from the request; the toast looks the same either way
    std::function<void()> onAction = {};
    std::function<void()> onClose;
    std::optional<qreal> progress = {};  // 0 to 1
  };

  static constexpr int kMaxWidth = 440;

  explicit QvToast(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Callbacks are always taken over; only what changed is redrawn.
  void setParams(Params params);

  static QColor toneColor(QvToastTone tone);
  static QvIcon toneIcon(QvToastTone tone);

  QvGlyph* glyph() const { return m_glyph; }
  QLabel* messageLabel() const { return m_message; }
  // Null without an action.
  QvButton* actionButton() const;
  QvGlyphButton* closeButton() const { return m_close; }
  // Null without progress.
  QvProgressBar* progressBar() const;

 private:
  void apply();
  QvButton::Params actionParams() const;

  Params m_params;
  QvGlyph* m_glyph = nullptr;
  QLabel* m_message = nullptr;
  QvButton* m_action = nullptr;
  QvGlyphButton* m_close = nullptr;
  QWidget* m_progressRow = nullptr;
  QvProgressBar* m_progress = nullptr;
};

}  // namespace qv
