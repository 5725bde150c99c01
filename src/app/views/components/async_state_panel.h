// The one panel every screen shows its loading, empty, error, offline and restricted states
// with: a glyph or spinner, a title, a message and at most one action, in one of four frames.
#pragma once

#include "core/app_error.h"
#include "views/components/qv_action.h"
#include "views/components/qv_async_state.h"
#include "views/components/qv_button.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

enum class AsyncStatePanelVariant {
  card,      // a bordered white box around the content
  fullPage,  // the same box, as wide as the room it is given
  inline_,   // no box, the content centred in the room ("inline")
  tableBody  // as inline, where a table's rows would be
};

class AsyncStatePanel : public QWidget {
  Q_OBJECT

 public:
  // Every caller gives state, title, message and frame.
  struct Params {
    QvAsyncState state;
    QString title;
    QString message;
    std::optional<QvAction> action = {};
    AsyncStatePanelVariant variant;
    std::function<void()> onAction = {};  // without it the action button looks inactive
  };

  explicit AsyncStatePanel(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Callbacks are always taken over; only what changed is redrawn.
  void setParams(Params params);

  // The inline panel for `error`: state and title by its code, the generic text of the code in
  // the language of `context`'s localisation scope as message, no action.
  static Params forError(const QWidget* context, const AppError& error);

  QLabel* titleLabel() const { return m_title; }
  QLabel* messageLabel() const { return m_message; }
  // Null without an action.
  QvButton* actionButton() const;
  // The box drawn around the content, in the panel's coordinates; empty for the unboxed frames.
  QRect boxRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Emblem;
  class FrameLayout;

  void apply();
  bool boxed() const;
  QvButton::Params actionParams() const;
  // The box's width with every label on its natural lines and the padding around them.
  int naturalBoxWidth() const;

  Params m_params;
  FrameLayout* m_outer = nullptr;
  QWidget* m_box = nullptr;
  QVBoxLayout* m_column = nullptr;
  Emblem* m_emblem = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_message = nullptr;
  QWidget* m_actionRow = nullptr;
  QvButton* m_action = nullptr;
};

}  // namespace qv
