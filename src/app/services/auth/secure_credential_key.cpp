// Keychain keys of the credential items; changing one would orphan items stored by earlier runs.
#include "services/auth/secure_credential_key.h"

namespace qv {

QString storedKey(SecureCredentialKey key) {
  switch (key) {
    case SecureCredentialKey::accessToken: return QStringLiteral("auth.access_token");
    case SecureCredentialKey::refreshToken: return QStringLiteral("auth.refresh_token");
    case SecureCredentialKey::trustedDevice: return QStringLiteral("auth.trusted_device");
    case SecureCredentialKey::legacyPassword: return QStringLiteral("auth.password");
    case SecureCredentialKey::rememberedLogin: return QStringLiteral("auth.remembered_login");
    case SecureCredentialKey::externalLogin: return QStringLiteral("auth.external_login");
  }
  return {};
}

}  // namespace qv
