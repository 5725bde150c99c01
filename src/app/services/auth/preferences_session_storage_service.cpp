// What is stored where, in which order, and how stored values are normalised when read back.
// Every operation copies the two stores before its first await, so a caller may drop the service
// while an operation is still running.
#include "services/auth/preferences_session_storage_service.h"

#include "core/json.h"

#include <QStringList>

namespace qv {

Q_LOGGING_CATEGORY(lcSessionStorage, "quorvanta.session")

namespace {

using Credentials = std::shared_ptr<SecureCredentialStore>;
using Preferences = std::shared_ptr<PreferenceStore>;

const QString kEmailKey = QStringLiteral("auth.email");
const QString kRememberSessionKey = QStringLiteral("auth.remember_session");
const QString kExternalLoginMarker = QStringLiteral("twitch");
// Where an older release kept credentials in the clear; only ever removed.
const QStringList kLegacyPreferenceKeys{QStringLiteral("auth.access_token"), QStringLiteral("auth.refresh_token"),
                                        QStringLiteral("auth.trusted_device"), QStringLiteral("auth.password")};

// A blank item is as good as none, and is removed so it cannot pass for a session again.
Task<std::optional<QString>> readSecret(Credentials credentials, SecureCredentialKey key) {
  std::optional<QString> value = co_await credentials->read(key);
  if (!value) co_return std::nullopt;
  if (value->trimmed().isEmpty()) {
    co_await credentials->delete_(key);
    co_return std::nullopt;
  }
  co_return value;
}

std::optional<RememberedLoginBo> decodeRememberedLogin(const QString& text) {
  try {
    const Json json = parseJson(text.toUtf8());
    const JsonIn in(json);
    RememberedLoginBo login{in.required<QString>("email"), in.required<QString>("password")};
    // The password is kept exactly as typed, so only an empty one is refused.
    if (login.email.trimmed().isEmpty() || login.password.isEmpty()) return std::nullopt;
    return login;
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

Task<std::optional<RememberedLoginBo>> readLogin(Credentials credentials) {
  const std::optional<QString> text = co_await readSecret(credentials, SecureCredentialKey::rememberedLogin);
  if (!text) co_return std::nullopt;
  if (auto login = decodeRememberedLogin(*text)) co_return login;
  // Reporting it as corrupted would fail every later restore, and the start-up failure screen only
  // offers a retry: the user could never get back in. Dropping it only costs the silent re-sign-in.
  qCWarning(lcSessionStorage) << "The remembered sign-in is damaged; removing it.";
  co_await credentials->delete_(SecureCredentialKey::rememberedLogin);
  co_return std::nullopt;
}

Task<void> storeTokens(Credentials credentials, QString accessToken, QString refreshToken) {
  co_await credentials->write(SecureCredentialKey::refreshToken, refreshToken);
  co_await credentials->write(SecureCredentialKey::accessToken, accessToken);
  co_await credentials->delete_(SecureCredentialKey::legacyPassword);
}

Task<void> forgetSession(Preferences preferences, Credentials credentials) {
  co_await preferences->remove(kRememberSessionKey);
  co_await preferences->remove(kEmailKey);
  for (const auto key : {SecureCredentialKey::accessToken, SecureCredentialKey::refreshToken,
                         SecureCredentialKey::legacyPassword, SecureCredentialKey::rememberedLogin,
                         SecureCredentialKey::externalLogin}) {
    co_await credentials->delete_(key);
  }
}

}  // namespace

PreferencesSessionStorageService::PreferencesSessionStorageService(std::shared_ptr<PreferenceStore> preferences,
                                                                   std::shared_ptr<SecureCredentialStore> credentials)
    : m_preferences(std::move(preferences)), m_credentials(std::move(credentials)) {}

Task<void> PreferencesSessionStorageService::saveSession(AuthSessionBo session) {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  co_await credentials->write(SecureCredentialKey::trustedDevice, session.trustedDeviceToken);
  co_await storeTokens(credentials, session.accessToken, session.refreshToken);
  co_await preferences->setString(kEmailKey, session.email);
  co_await preferences->setBool(kRememberSessionKey, true);
}

Task<void> PreferencesSessionStorageService::updateTokens(QString accessToken, QString refreshToken) {
  return storeTokens(m_credentials, std::move(accessToken), std::move(refreshToken));
}

Task<void> PreferencesSessionStorageService::saveRememberedLogin(RememberedLoginBo login) {
  auto credentials = m_credentials;
  co_await credentials->delete_(SecureCredentialKey::externalLogin);
  const Json item = JsonOut().put("email", login.email).put("password", login.password).json();
  co_await credentials->write(SecureCredentialKey::rememberedLogin, QString::fromUtf8(jsonText(item)));
}

Task<std::optional<RememberedLoginBo>> PreferencesSessionStorageService::readRememberedLogin() {
  return readLogin(m_credentials);
}

Task<std::optional<QString>> PreferencesSessionStorageService::readEmail() {
  auto preferences = m_preferences;
  if (auto login = co_await readLogin(m_credentials)) co_return login->email;
  co_return preferences->getString(kEmailKey);
}

Task<std::optional<QString>> PreferencesSessionStorageService::readAccessToken() {
  return readSecret(m_credentials, SecureCredentialKey::accessToken);
}

Task<std::optional<QString>> PreferencesSessionStorageService::readRefreshToken() {
  return readSecret(m_credentials, SecureCredentialKey::refreshToken);
}

Task<std::optional<QString>> PreferencesSessionStorageService::readTrustedDeviceToken() {
  return readSecret(m_credentials, SecureCredentialKey::trustedDevice);
}

Task<void> PreferencesSessionStorageService::deleteTrustedDeviceToken() {
  return m_credentials->delete_(SecureCredentialKey::trustedDevice);
}

Task<bool> PreferencesSessionStorageService::hasRememberedSession() {
  auto credentials = m_credentials;
  if (co_await readSecret(credentials, SecureCredentialKey::refreshToken)) co_return true;
  if (co_await readSecret(credentials, SecureCredentialKey::accessToken)) co_return true;
  co_return (co_await readLogin(credentials)).has_value();
}

Task<void> PreferencesSessionStorageService::markExternalLogin() {
  return m_credentials->write(SecureCredentialKey::externalLogin, kExternalLoginMarker);
}

Task<bool> PreferencesSessionStorageService::hasExternalLogin() {
  auto credentials = m_credentials;
  co_return co_await credentials->read(SecureCredentialKey::externalLogin) == kExternalLoginMarker;
}

Task<void> PreferencesSessionStorageService::clearSessionTokens() { return forgetSession(m_preferences, m_credentials); }

Task<void> PreferencesSessionStorageService::clear() {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  co_await forgetSession(preferences, credentials);
  co_await credentials->delete_(SecureCredentialKey::trustedDevice);
}

Task<void> PreferencesSessionStorageService::purgeLegacyCredentials() {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  for (const QString& key : kLegacyPreferenceKeys) co_await preferences->remove(key);
  co_await credentials->delete_(SecureCredentialKey::legacyPassword);
}

}  // namespace qv
