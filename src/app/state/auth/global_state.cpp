// Which statuses count as signed in, and copying the session state with changes.
#include "state/auth/global_state.h"

namespace qv {

// An empty e-mail counts as missing at both steps, so the key is never empty. States with neither
// address share the key "unknown".
QString GlobalState::ownerKey() const {
  if (!profile.email.isEmpty()) return profile.email;
  if (email && !email->isEmpty()) return *email;
  return QStringLiteral("unknown");
}

// A status left out of this list, such as reauthenticationRequired, counts as signed out, and so
// does a new one until it is added here.
bool GlobalState::isAuthenticated() const {
  switch (status) {
    case GlobalStatus::authenticated:
    case GlobalStatus::revokingTrustedDevice:
    case GlobalStatus::trustedDeviceRevoked:
    case GlobalStatus::trustedDeviceRevocationFailure:
    case GlobalStatus::loggingOut:
    case GlobalStatus::logoutFailure:
      return true;
    default:
      return false;
  }
}

// An empty optional means "keep", so the e-mail can be replaced here but not removed.
GlobalState GlobalState::copyWith(const Changes& c) const {
  GlobalState next = *this;
  if (c.status) next.status = *c.status;
  if (c.email) next.email = c.email;
  if (c.message) next.message = c.message;
  if (c.clearMessage) next.message.reset();
  if (c.error) next.error = c.error;
  if (c.clearError) next.error.reset();
  if (c.resendTwoFactorAvailableIn) next.resendTwoFactorAvailableIn = *c.resendTwoFactorAvailableIn;
  if (c.profile) next.profile = *c.profile;
  return next;
}

}  // namespace qv
