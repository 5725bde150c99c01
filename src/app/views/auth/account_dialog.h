// The account access dialog: asks the backend to e-mail a single-use link for a password
// recovery or, for a signed-in user, an e-mail change, and shows the backend's reply.
#pragma once

#include "core/task.h"
#include "state/auth/account_access_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace qv {

class AccountAccessCubit;
class QvButton;
class QvProgressBar;

class AccountDialog : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    // The dialog lives in the window's overlay layer, outside the opener's subtree, so it takes
    // over the opener's localisation scope.
    const QWidget* context;
    AccountAccessCubit* cubit;  // not owned: closing the dialog leaves it open
    bool changeEmail;
    QString initialEmail;
    std::function<void()> onClose;
  };

  static constexpr int kContentWidth = 420;
  // Title and actions keep their place inside the 700 px frame; the form scrolls beyond this.
  static constexpr int kMaxColumnHeight = 520;
  static constexpr int kMinColumnHeight = 120;

  explicit AccountDialog(Params params, QWidget* parent = nullptr);

  QLineEdit* emailInput() const { return m_email; }
  QLineEdit* passwordInput() const { return m_password; }
  // Whether Escape may close the dialog now: not while a request runs.
  bool canDismiss() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void submit();
  void close();

  Params m_params;
  QPointer<AccountAccessCubit> m_cubit;
  bool m_built = false;
  QLabel* m_title = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_column = nullptr;
  QWidget* m_emailBlock = nullptr;
  QLineEdit* m_email = nullptr;
  QWidget* m_passwordBlock = nullptr;
  QLineEdit* m_password = nullptr;
  QLabel* m_note = nullptr;
  QvProgressBar* m_progress = nullptr;
  QLabel* m_error = nullptr;
  QLabel* m_message = nullptr;
  QvButton* m_closeButton = nullptr;
  QvButton* m_submitButton = nullptr;
};

// Finds the account access holder above `context`, resets it, shows the dialog over the window
// and completes once the dialog has closed.
Task<void> showAccountAccess(QWidget* context, bool changeEmail = false, QString email = {});

}  // namespace qv
