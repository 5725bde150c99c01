// Asks before a sign-in with Twitch, since a first Twitch sign-in accepts the terms, the privacy
// policy and e-mail contact.
#pragma once

#include "core/task.h"

#include <QWidget>

#include <functional>

namespace qv {

class QvButton;

class TwitchConfirmationDialog : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void(bool)> onAnswer;  // true: accepted
  };

  static constexpr int kWidth = 420;

  explicit TwitchConfirmationDialog(Params params, QWidget* parent = nullptr);

  QvButton* cancelButton() const { return m_cancel; }
  QvButton* acceptButton() const { return m_accept; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void answer(bool accepted);

  Params m_params;
  QvButton* m_cancel;
  QvButton* m_accept;
};

// Shows the confirmation over `context`'s window; true when the user accepted. Escape answers no.
Task<bool> showTwitchConfirmation(QWidget* context);

}  // namespace qv
