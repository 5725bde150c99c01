#include "services/auth/session_expiration_notifier.h"

namespace qv {

void SessionExpirationNotifier::notifyExpired() {
  m_expired = true;
  if (!m_disposed) Q_EMIT expirations();
}

void SessionExpirationNotifier::notifyRenewed(const AuthSessionBo& session) {
  m_expired = false;
  if (!m_disposed) Q_EMIT renewals(session);
}

Task<void> SessionExpirationNotifier::dispose() {
  m_disposed = true;
  // Listeners connected with a context object or without one alike: nothing is delivered again.
  disconnect(this, &SessionExpirationService::expirations, nullptr, nullptr);
  disconnect(this, &SessionExpirationService::renewals, nullptr, nullptr);
  co_return;
}

}  // namespace qv
