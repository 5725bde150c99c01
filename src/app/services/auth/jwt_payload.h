// Reads the claims of an access token locally, without verifying its signature: the client only
// needs to know whether a token is worth sending before it asks the backend for a new one.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QString>

#include <optional>

namespace qv {

// The decoded middle part of a three-part token, when it is base64url (padding optional) of a
// UTF-8 JSON object; none for anything else.
std::optional<Json> jwtPayload(const QString& token);

// The token's "exp" claim, a number truncated to whole seconds, lies more than 30 s after `now`
// (whole UTC seconds). A token without a readable numeric "exp" is not usable.
bool isUsableAccessToken(const QString& token, Instant now);

// The token's "exp" claim (read as above) lies no more than `margin` after `now`; false for a
// token without a readable numeric "exp", which only the backend can judge.
bool expiresWithin(const QString& token, Instant now, std::chrono::seconds margin);

}  // namespace qv
