// The items the credential store may hold, each under its fixed keychain key.
#pragma once

#include <QString>

namespace qv {

enum class SecureCredentialKey {
  accessToken,
  refreshToken,
  trustedDevice,
  legacyPassword,   // written by an older release; only ever deleted
  rememberedLogin,  // JSON {"email", "password"} of the last password sign-in
  externalLogin,    // "twitch" while the saved session came from a Twitch sign-in
};

// "auth.access_token", "auth.refresh_token", …
QString storedKey(SecureCredentialKey key);

}  // namespace qv
