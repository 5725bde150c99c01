// Checking the input of a recovery or e-mail-change request and showing the backend's reply.
#include "state/auth/account_access_cubit.h"

#include "entities/auth/normalized_email.h"

#include <QPointer>
#include <QRegularExpression>

namespace qv {
namespace {
bool isEmailShaped(const QString& email) {
  // Unicode properties: without them \s is only the ASCII blanks, and a no-break space would pass.
  static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern.match(email).hasMatch();
}
}  // namespace

AccountAccessCubit::AccountAccessCubit(std::shared_ptr<AuthenticationService> authentication, QObject* parent)
    : Cubit(AccountAccessState{}, parent), m_authentication(std::move(authentication)) {}

Task<void> AccountAccessCubit::submit(QString email, std::optional<QString> password) {
  if (isClosed() || state().status == AccountAccessStatus::loading) co_return;
  const QString normalized = normalizedEmail(email);
  // The password is taken as typed: spaces may be part of it.
  if (!isEmailShaped(normalized) || (password && password->isEmpty())) {
    emit({.status = AccountAccessStatus::error,
          .error = AppError::validation(QStringLiteral("Revisa los datos introducidos."))});
    co_return;
  }
  emit({.status = AccountAccessStatus::loading});
  QPointer<AccountAccessCubit> self(this);
  const auto authentication = m_authentication;
  std::optional<Result<QString>> outcome;
  if (password) {
    auto call = authentication->changeEmail(normalized, *password);
    outcome.emplace(co_await std::move(call));
  } else {
    auto call = authentication->recoverPassword(normalized);
    outcome.emplace(co_await std::move(call));
  }
  if (!self || isClosed()) co_return;
  if (outcome->isSuccess())
    emit({.status = AccountAccessStatus::loaded, .message = outcome->value()});
  else
    emit({.status = AccountAccessStatus::error, .error = outcome->error()});
}

void AccountAccessCubit::reset() {
  if (state().status == AccountAccessStatus::loading) return;
  emit(AccountAccessState{});
}

}  // namespace qv
