// The sign-in page's step and texts for a session state.
#include "views/auth/auth_page_display.h"

#include "core/support_error_codes.h"

#include <chrono>

namespace qv {

// Maps a session state to what the sign-in page shows: the step, the status line, the two-factor
// explanation and the resend caption. The functions read only the state passed in and keep nothing
// between calls, so the page can call them in any order after a state change.
QString authStatusText(const GlobalState& state) {
  if (state.error) {
    return state.error->message() + QStringLiteral(" · Código ") +
           SupportErrorCodes::forError(*state.error, QStringLiteral("authentication"));
  }
  return state.message.value_or(QString());
}

QString twoFactorExplanation(const GlobalState& state) {
  // The cast truncates towards zero: 299 seconds read as 4 minutes, and anything under 60 seconds
  // reads as 0.
  const long long minutes = state.twoFactorExpiresIn
                                ? std::chrono::duration_cast<std::chrono::minutes>(*state.twoFactorExpiresIn).count()
                                : 10;
  return QStringLiteral("Hemos enviado un código de 6 dígitos a %1. Caduca en %2 minutos.")
      .arg(state.email.value_or(QString()))
      .arg(minutes);
}

QString resendCodeLabel(const GlobalState& state) {
  // Truncated to whole seconds, so 1999 ms shows "(1s)" and 999 ms gives 0, which drops the
  // counter.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(state.resendTwoFactorAvailableIn).count();
  if (seconds < 1) return QStringLiteral("Enviar otro código");
  return QStringLiteral("Enviar otro código (%1s)").arg(seconds);
}

AuthStep authStepFor(const GlobalState& state) {
  switch (state.status) {
    case GlobalStatus::initializing:
      return AuthStep::restoreProgress;
    case GlobalStatus::sessionRestoreFailure:
      return AuthStep::restoreFailure;
    case GlobalStatus::awaitingTwoFactor:
      return AuthStep::twoFactor;
    case GlobalStatus::awaitingTwitch:
      return AuthStep::twitchWait;
    case GlobalStatus::twitchEmailRequired:
      return AuthStep::twitchEmail;
    // A verification in flight keeps the two-factor step; the challenge's lifetime tells it apart
    // from a sign-in or registration in flight.
    case GlobalStatus::submitting:
      return state.twoFactorExpiresIn ? AuthStep::twoFactor : AuthStep::credentials;
    // Catches every status not named above, so a newly added one shows the credentials step until
    // it gets its own case.
    default:
      return AuthStep::credentials;
  }
}

}  // namespace qv
