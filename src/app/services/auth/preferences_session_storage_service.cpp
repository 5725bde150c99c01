// What is stored where, in which order, and how stored values are normalised when read back.
// Every operation copies the two stores before its first await, so a caller may drop the service
// while an operation is still running.
#include "services/auth/preferences_session_storage_service.h"

#include "core/json.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace qv {

Q_LOGGING_CATEGORY(lcSessionStorage, "quorvanta.session")

SessionPreferenceError::SessionPreferenceError(const QString& key)
    : std::runtime_error(QStringLiteral("The preference store refused to change %1.").arg(key).toStdString()) {}

namespace {

using Credentials = std::shared_ptr<SecureCredentialStore>;
using Preferences = std::shared_ptr<PreferenceStore>;
using Items = QList<SecureCredentialKey>;
using Key = SecureCredentialKey;

const QString kEmailKey = QStringLiteral("auth.email");
const QString kRememberSessionKey = QStringLiteral("auth.remember_session");
// The keychain items a clear could not delete, by their keychain keys separated by spaces. Until
// they are deleted (or written again) they read as absent, so a session the user signed out of
// cannot come back at the next start. Only names are kept here, never a secret.
const QString kPendingDeletionsKey = QStringLiteral("auth.pending_deletions");
// Set by a sign-out until the server has been told, with the ended session's refresh token, which
// stays in the keychain (never here) until then. While set, nothing stored is a session.
const QString kSignOutOwedKey = QStringLiteral("auth.sign_out_pending");
const QString kExternalLoginMarker = QStringLiteral("twitch");
// Where an older release kept credentials in the clear; only ever removed.
const QStringList kLegacyPreferenceKeys{QStringLiteral("auth.access_token"), QStringLiteral("auth.refresh_token"),
                                        QStringLiteral("auth.trusted_device"), QStringLiteral("auth.password")};

// In the order a clear deletes them; the trusted device goes last, and only with everything else.
const Items kSessionItems{Key::accessToken, Key::refreshToken, Key::legacyPassword, Key::rememberedLogin,
                          Key::externalLogin};
const Items kEveryItem = kSessionItems + Items{Key::trustedDevice};

Items inClearOrder(const Items& items) {
  Items ordered;
  for (const Key key : kEveryItem)
    if (items.contains(key)) ordered << key;
  return ordered;
}

Items pendingDeletions(const PreferenceStore& preferences) {
  std::optional<QString> text;
  try {
    text = preferences.getString(kPendingDeletionsKey);
  } catch (const PreferenceTypeError&) {
    // Not written by this program.
  }
  Items pending;
  if (!text) return pending;
  const QStringList names = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const Key key : kEveryItem)
    if (names.contains(storedKey(key))) pending << key;
  return pending;
}

bool signOutOwedIn(const PreferenceStore& preferences) {
  try {
    return preferences.getBool(kSignOutOwedKey).value_or(false);
  } catch (const PreferenceTypeError&) {
    return false;  // not written by this program
  }
}

// Items of a signed-out session, or waiting to be deleted, read as absent.
bool readsAsAbsent(const PreferenceStore& preferences, Key key) {
  return signOutOwedIn(preferences) || pendingDeletions(preferences).contains(key);
}

// Whether the preference store took the change; a refusal, or a store that fails, is logged by key
// name alone.
Task<bool> preferenceChanged(Task<bool> change, QString key) {
  bool changed = false;
  try {
    changed = co_await std::move(change);
  } catch (...) {
  }
  if (!changed) qCWarning(lcSessionStorage).noquote() << "The preference store refused to change" << key;
  co_return changed;
}

Task<void> requirePreference(Task<bool> change, QString key) {
  auto changing = preferenceChanged(std::move(change), key);
  if (!co_await std::move(changing)) throw SessionPreferenceError(key);
}

// A refusal is only logged: the items then stay in the keychain unmarked, which is no worse than
// before the clear was tried.
Task<void> recordPending(Preferences preferences, Items pending) {
  pending = inClearOrder(pending);
  if (pending == pendingDeletions(*preferences)) co_return;
  QStringList names;
  for (const Key key : pending) names << storedKey(key);
  Task<bool> change = pending.isEmpty() ? preferences->remove(kPendingDeletionsKey)
                                        : preferences->setString(kPendingDeletionsKey, names.join(QLatin1Char(' ')));
  auto recording = preferenceChanged(std::move(change), kPendingDeletionsKey);
  co_await std::move(recording);
}

// Items that now hold new content, or are gone, no longer wait to be deleted.
Task<void> settle(Preferences preferences, Items done) {
  Items pending = pendingDeletions(*preferences);
  for (const Key key : done) pending.removeAll(key);
  co_await recordPending(preferences, pending);
}

// A blank item is as good as none, and is removed so it cannot pass for a session again.
Task<std::optional<QString>> readSecret(Credentials credentials, Preferences preferences, Key key) {
  if (readsAsAbsent(*preferences, key)) co_return std::nullopt;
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

Task<std::optional<RememberedLoginBo>> readLogin(Credentials credentials, Preferences preferences) {
  const std::optional<QString> text = co_await readSecret(credentials, preferences, Key::rememberedLogin);
  if (!text) co_return std::nullopt;
  if (auto login = decodeRememberedLogin(*text)) co_return login;
  // Reporting it as corrupted would fail every later restore, and the start-up failure screen only
  // offers a retry: the user could never get back in. Dropping it only costs the silent re-sign-in.
  qCWarning(lcSessionStorage) << "The remembered sign-in is damaged; removing it.";
  co_await credentials->delete_(Key::rememberedLogin);
  co_return std::nullopt;
}

Task<void> storeTokens(Credentials credentials, QString accessToken, QString refreshToken) {
  co_await credentials->write(Key::refreshToken, refreshToken);
  co_await credentials->write(Key::accessToken, accessToken);
  co_await credentials->delete_(Key::legacyPassword);
}

// Goes on past a preference the store refuses, so the secrets still go. The first item the
// keychain refuses, and every one after it, is remembered as still to be deleted; then the
// keychain's failure (else the preference store's) is thrown.
Task<void> forget(Preferences preferences, Credentials credentials, Items items) {
  std::optional<QString> refused;
  const QStringList sessionKeys{kRememberSessionKey, kEmailKey};
  for (const QString& key : sessionKeys) {
    auto removing = preferenceChanged(preferences->remove(key), key);
    if (!co_await std::move(removing) && !refused) refused = key;
  }
  Items left = items;
  std::exception_ptr keychainFailure;
  while (!left.isEmpty()) {
    try {
      co_await credentials->delete_(left.first());
    } catch (...) {
      keychainFailure = std::current_exception();
      break;
    }
    left.removeFirst();
  }
  Items pending = pendingDeletions(*preferences);
  for (const Key key : items) pending.removeAll(key);
  if (!left.isEmpty()) {
    qCWarning(lcSessionStorage) << "Could not delete" << left.size() << "session items; they are deleted at the next start.";
    pending += left;
  }
  co_await recordPending(preferences, pending);
  if (keychainFailure) std::rethrow_exception(keychainFailure);
  if (refused) throw SessionPreferenceError(*refused);
}

}  // namespace

PreferencesSessionStorageService::PreferencesSessionStorageService(std::shared_ptr<PreferenceStore> preferences,
                                                                   std::shared_ptr<SecureCredentialStore> credentials)
    : m_preferences(std::move(preferences)), m_credentials(std::move(credentials)) {}

Task<void> PreferencesSessionStorageService::saveSession(AuthSessionBo session) {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  // A new session replaces the signed-out one: an owed sign-out sent later would read this
  // session's refresh token and end it. Forgotten before that token is written.
  if (signOutOwedIn(*preferences)) co_await requirePreference(preferences->remove(kSignOutOwedKey), kSignOutOwedKey);
  co_await credentials->write(Key::trustedDevice, session.trustedDeviceToken);
  co_await storeTokens(credentials, session.accessToken, session.refreshToken);
  const Items done{Key::trustedDevice, Key::refreshToken, Key::accessToken, Key::legacyPassword};
  co_await settle(preferences, done);
  co_await requirePreference(preferences->setString(kEmailKey, session.email), kEmailKey);
  co_await requirePreference(preferences->setBool(kRememberSessionKey, true), kRememberSessionKey);
}

Task<void> PreferencesSessionStorageService::updateTokens(QString accessToken, QString refreshToken) {
  auto preferences = m_preferences;
  co_await storeTokens(m_credentials, accessToken, refreshToken);
  const Items done{Key::refreshToken, Key::accessToken, Key::legacyPassword};
  co_await settle(preferences, done);
}

Task<void> PreferencesSessionStorageService::saveRememberedLogin(RememberedLoginBo login) {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  co_await credentials->delete_(Key::externalLogin);
  const Json item = JsonOut().put("email", login.email).put("password", login.password).json();
  co_await credentials->write(Key::rememberedLogin, QString::fromUtf8(jsonText(item)));
  const Items done{Key::externalLogin, Key::rememberedLogin};
  co_await settle(preferences, done);
}

Task<std::optional<RememberedLoginBo>> PreferencesSessionStorageService::readRememberedLogin() {
  return readLogin(m_credentials, m_preferences);
}

Task<std::optional<QString>> PreferencesSessionStorageService::readEmail() {
  auto preferences = m_preferences;
  if (auto login = co_await readLogin(m_credentials, preferences)) co_return login->email;
  co_return preferences->getString(kEmailKey);
}

Task<std::optional<QString>> PreferencesSessionStorageService::readAccessToken() {
  return readSecret(m_credentials, m_preferences, Key::accessToken);
}

Task<std::optional<QString>> PreferencesSessionStorageService::readRefreshToken() {
  return readSecret(m_credentials, m_preferences, Key::refreshToken);
}

Task<std::optional<QString>> PreferencesSessionStorageService::readTrustedDeviceToken() {
  return readSecret(m_credentials, m_preferences, Key::trustedDevice);
}

Task<void> PreferencesSessionStorageService::deleteTrustedDeviceToken() {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  co_await credentials->delete_(Key::trustedDevice);
  const Items done{Key::trustedDevice};
  co_await settle(preferences, done);
}

Task<bool> PreferencesSessionStorageService::hasRememberedSession() {
  auto credentials = m_credentials;
  auto preferences = m_preferences;
  if (co_await readSecret(credentials, preferences, Key::refreshToken)) co_return true;
  if (co_await readSecret(credentials, preferences, Key::accessToken)) co_return true;
  co_return (co_await readLogin(credentials, preferences)).has_value();
}

Task<void> PreferencesSessionStorageService::markExternalLogin() {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  co_await credentials->write(Key::externalLogin, kExternalLoginMarker);
  const Items done{Key::externalLogin};
  co_await settle(preferences, done);
}

Task<bool> PreferencesSessionStorageService::hasExternalLogin() {
  auto credentials = m_credentials;
  if (readsAsAbsent(*m_preferences, Key::externalLogin)) co_return false;
  co_return co_await credentials->read(Key::externalLogin) == kExternalLoginMarker;
}

Task<void> PreferencesSessionStorageService::clearSessionTokens() {
  return forget(m_preferences, m_credentials, kSessionItems);
}

Task<void> PreferencesSessionStorageService::clear() { return forget(m_preferences, m_credentials, kEveryItem); }

Task<void> PreferencesSessionStorageService::purgeLegacyCredentials() {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  // A refusal is logged and left: nothing reads these keys, and failing here would fail every start.
  for (const QString& key : kLegacyPreferenceKeys) {
    auto removing = preferenceChanged(preferences->remove(key), key);
    co_await std::move(removing);
  }
  co_await credentials->delete_(Key::legacyPassword);
  const Items done{Key::legacyPassword};
  co_await settle(preferences, done);
}

Task<void> PreferencesSessionStorageService::retryPendingDeletions() {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  const Items pending = pendingDeletions(*preferences);
  Items deleted;
  for (const Key key : pending) {
    try {
      co_await credentials->delete_(key);
      deleted << key;
    } catch (...) {
    }
  }
  if (deleted.size() < pending.size())
    qCWarning(lcSessionStorage) << "Could still not delete" << pending.size() - deleted.size()
                                << "session items; they keep reading as absent.";
  // Read again: a sign-out recorded meanwhile adds items that must stay listed.
  co_await settle(preferences, deleted);
}

Task<void> PreferencesSessionStorageService::endSession() {
  auto preferences = m_preferences;
  QStringList names;
  for (const Key key : kEveryItem) names << storedKey(key);
  // All asked for at once; the store applies them in this order.
  std::vector<std::pair<QString, Task<bool>>> parts;
  parts.emplace_back(kSignOutOwedKey, preferences->setBool(kSignOutOwedKey, true));
  parts.emplace_back(kPendingDeletionsKey, preferences->setString(kPendingDeletionsKey, names.join(QLatin1Char(' '))));
  parts.emplace_back(kRememberSessionKey, preferences->remove(kRememberSessionKey));
  parts.emplace_back(kEmailKey, preferences->remove(kEmailKey));
  std::optional<QString> refused;
  for (auto& [key, change] : parts) {
    auto changing = preferenceChanged(std::move(change), key);
    if (!co_await std::move(changing) && !refused) refused = key;
  }
  if (refused) throw SessionPreferenceError(*refused);
}

bool PreferencesSessionStorageService::signOutOwed() const { return signOutOwedIn(*m_preferences); }

bool PreferencesSessionStorageService::sessionEnded() const {
  if (signOutOwed()) return true;
  const Items pending = pendingDeletions(*m_preferences);
  return pending.contains(Key::refreshToken) && pending.contains(Key::accessToken) &&
         pending.contains(Key::rememberedLogin);
}

Task<SignedOutTokens> PreferencesSessionStorageService::readSignedOutTokens() {
  auto credentials = m_credentials;
  const auto present = [](std::optional<QString> value) {
    return value && !value->trimmed().isEmpty() ? value : std::nullopt;
  };
  SignedOutTokens tokens;
  tokens.refreshToken = present(co_await credentials->read(Key::refreshToken));
  if (!tokens.refreshToken) co_return tokens;
  try {
    tokens.trustedDevice = present(co_await credentials->read(Key::trustedDevice));
  } catch (...) {
    // The sign-out still ends the session; the device stays trusted on the server.
  }
  co_return tokens;
}

Task<void> PreferencesSessionStorageService::finishSignOut() {
  auto preferences = m_preferences;
  auto credentials = m_credentials;
  // A refusal is only logged: with the items deleted below, a sign-out sent again finds no token.
  auto forgetting = preferenceChanged(preferences->remove(kSignOutOwedKey), kSignOutOwedKey);
  co_await std::move(forgetting);
  co_await forget(preferences, credentials, kEveryItem);
}

}  // namespace qv
