// Display values of the sign-in page derived from the session state alone, so the page's
// widgets compute nothing themselves.
#pragma once

#include "state/auth/global_state.h"

#include <QString>

namespace qv {

// The step of the page each session status shows.
enum class AuthStep { restoreProgress, restoreFailure, twoFactor, twitchWait, twitchEmail, credentials };

AuthStep authStepFor(const GlobalState& state);
// The status line: an error's own message, " · Código " and its support code; else the message;
// empty when there is neither.
QString authStatusText(const GlobalState& state);
// "Hemos enviado un código de 6 dígitos a <e-mail>. Caduca en N minutos." (N rounded down, 10
// when the lifetime is unknown).
QString twoFactorExplanation(const GlobalState& state);
// "Enviar otro código", with " (Ns)" while at least a whole second of the wait remains.
QString resendCodeLabel(const GlobalState& state);

}  // namespace qv
