// The backend user id of the signed-in user, read from the "user_id" claim of the access token.
// It binds queued error reports to the user who produced them; the signature is not checked
// here because the token never leaves the process through this path.
#pragma once

#include "services/reporting/session_callbacks.h"

#include <QString>

#include <optional>

namespace qv {

// The claim of a three-part token whose middle part is base64url JSON (padding optional): an
// integer in decimal, a text as it is. Anything else gives nothing.
std::optional<QString> userIdFromAccessToken(const QString& token);

// The owner provider of the error-report queue: reads the token and decodes it; no token, an
// unreadable one or a failing read all give nothing.
OwnerProvider userIdCallback(AccessTokenReader readAccessToken);

}  // namespace qv
