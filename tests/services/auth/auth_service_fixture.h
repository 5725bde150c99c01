// A signed-out client against a scripted backend: the authentication service over the real REST
// client and the real session storage, whose keychain and preference store are in memory.
#pragma once

#include "services/auth/auth_api_service.h"
#include "services/auth/django_authentication_service.h"
#include "services/auth/mac_os_keychain_credential_store.h"
#include "services/auth/preferences_session_storage_service.h"
#include "services/observability/recording_sinks.h"

#include "core/json.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_preference_store.h"
#include "support/fake_secure_storage_plugin.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qv::test {

inline const QString kAccessItem = QStringLiteral("auth.access_token");
inline const QString kRefreshItem = QStringLiteral("auth.refresh_token");
inline const QString kTrustedItem = QStringLiteral("auth.trusted_device");
inline const QString kRememberedItem = QStringLiteral("auth.remembered_login");
inline const QString kExternalItem = QStringLiteral("auth.external_login");

// "/api/v1/desktop/auth/" followed by `endpoint`.
inline QString authPath(const char* endpoint) { return QStringLiteral("/api/v1/desktop/auth/") + QLatin1String(endpoint); }

inline std::string str(const QString& text) { return text.toStdString(); }

// An unsigned token whose "exp" is `exp` epoch seconds.
inline QString jwtExpiringAt(std::int64_t exp) {
  const auto part = [](const Json& json) {
    return QString::fromLatin1(
        jsonText(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  };
  return part({{"alg", "HS256"}, {"typ", "JWT"}}) + QLatin1Char('.') + part({{"exp", exp}, {"user_id", 7}}) +
         QStringLiteral(".c2lnbmF0dXJl");
}

inline Json sessionAnswer(const QString& access, const QString& refresh, const QString& email = "ana@example.com",
                          const QString& trustedDevice = "dev-9") {
  return {{"requires_two_factor", false}, {"access", str(access)},      {"refresh", str(refresh)},
          {"email", str(email)},          {"trusted_device_token", str(trustedDevice)}};
}

inline Json challengeAnswer(const QString& challengeToken) {
  return {{"requires_two_factor", true}, {"challenge_token", str(challengeToken)}, {"expires_in", 300}};
}

inline Json profileAnswer(const QString& email) {
  return {{"email", str(email)}, {"groups", Json::array()}, {"permissions", Json::array()}, {"authorization_version", "1"}};
}

class AuthServiceFixture : public ::testing::Test {
 protected:
  // A sign-out tells the server and tidies the keychain in the background: what it still has open
  // ends while the clock it times out on is there. Held answers are given (or time out) first.
  void TearDown() override {
    const auto callsOpen = [&] {
      for (const QNetworkReply* reply : network->findChildren<QNetworkReply*>())
        if (!reply->isFinished()) return true;
      return false;
    };
    if (test::pumpUntil([&] { return !callsOpen(); }, std::chrono::milliseconds(200))) return;
    keychain->holdCalls(false);
    clock.advance(std::chrono::hours(25));
    test::pumpUntil([&] { return !callsOpen(); });
    test::settleEvents(3);
  }

  // An access token still valid for `validFor` from the virtual now (negative: expired).
  QString tokenValidFor(std::chrono::seconds validFor) const {
    return jwtExpiringAt(std::chrono::floor<std::chrono::seconds>(clock.now().time_since_epoch()).count() +
                         validFor.count());
  }

  std::shared_ptr<AuthApiService> apiAt(const QString& baseUrl) {
    return std::make_shared<AuthApiService>(
        std::make_shared<HttpClient>(network, HttpClientOptions::backend(baseUrl), clock),
        std::make_shared<const ConsoleParseErrorLogger>(std::make_shared<RecordingConsoleLogService>()));
  }

  // What a previous run left in storage.
  void seedSession(const QString& access, const QString& refresh, const QString& trustedDevice = "dev-1",
                   const QString& email = "ana@example.com") {
    test::await(storage->saveSession(AuthSessionBo{
        .accessToken = access, .refreshToken = refresh, .email = email, .trustedDeviceToken = trustedDevice}));
  }

  qsizetype sent(const char* method, const char* endpoint) const {
    return backend.requestsTo(QLatin1String(method), authPath(endpoint)).size();
  }
  FakeRequest lastSent(const char* method, const char* endpoint) const {
    return backend.requestsTo(QLatin1String(method), authPath(endpoint)).last();
  }

  // Waits until `count` calls wait for their answers (see untilAnswersAwaited): with the backend's
  // receipt of them, what must hold before `clock` moves.
  bool answersAwaited(int count) const { return untilAnswersAwaited(*network, count); }

  void answerProfile(const QString& email = "ana@example.com") {
    backend.on("GET", authPath("session/me/"), FakeAnswer::json(profileAnswer(email)));
  }

  VirtualClock clock;
  FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<FakeSecureStoragePlugin> keychain = std::make_shared<FakeSecureStoragePlugin>();
  std::shared_ptr<FakePreferenceStore> preferences = FakePreferenceStore::create();
  // The keychain's answer limit runs on the virtual clock.
  std::shared_ptr<PreferencesSessionStorageService> storage = std::make_shared<PreferencesSessionStorageService>(
      preferences, std::make_shared<MacOsKeychainCredentialStore>(keychain, clock));
  std::shared_ptr<DjangoAuthenticationService> service =
      std::make_shared<DjangoAuthenticationService>(apiAt(backend.baseUrl()), storage, clock);
};

}  // namespace qv::test
