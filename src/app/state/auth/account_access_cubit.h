// Asks the backend to e-mail a single-use link: password recovery, or an e-mail change for the
// signed-in user. Created once by the root view and shared by every opening of the dialog.
#pragma once

#include "core/cubit.h"
#include "core/task.h"
#include "services/auth/authentication_service.h"
#include "state/auth/account_access_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class AccountAccessCubit final : public Cubit<AccountAccessState> {
  Q_OBJECT

 public:
  explicit AccountAccessCubit(std::shared_ptr<AuthenticationService> authentication, QObject* parent = nullptr);

  // No password: recovery for `email`; a password: change to `email`. Ignored while a request runs.
  Task<void> submit(QString email, std::optional<QString> password);
  // Back to the empty form, unless a request is still running.
  void reset();

 private:
  std::shared_ptr<AuthenticationService> m_authentication;
};

}  // namespace qv
