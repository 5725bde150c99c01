// The loopback backend of the end-to-end start-up tests, as a new account sees it: it signs the
// account in with a token valid for a day, answers the server's default workspace preferences and
// no newer release, and 404 to anything else; with the configuration whose every address is on it.
#pragma once

#include "config/app_config.h"

#include "services/auth/auth_service_fixture.h"
#include "support/fake_backend.h"
#include "support/valid_app_config.h"

#include <chrono>

namespace qv::test {

// From now on the backend signs `email` in.
inline void answerSignInOf(FakeBackend& backend, const QString& email) {
  const auto inADay = std::chrono::duration_cast<std::chrono::seconds>(
      (std::chrono::system_clock::now() + std::chrono::hours(24)).time_since_epoch());
  backend.on(QStringLiteral("POST"), authPath("login/"),
             FakeAnswer::json(sessionAnswer(jwtExpiringAt(inADay.count()), QStringLiteral("refresh-1"), email)));
  backend.on(QStringLiteral("GET"), authPath("session/me/"), FakeAnswer::json(profileAnswer(email)));
}

// Signs `email` in and answers as the backend of a new account does; returns the configuration of
// a build whose every address is on the backend.
inline AppConfig serveNewAccount(FakeBackend& backend, const QString& email) {
  answerSignInOf(backend, email);
  backend.on(QStringLiteral("GET"), QStringLiteral("/api/v1/desktop/workspace/preferences/"),
             FakeAnswer::json({{"schema_version", 1}, {"locale", "es"}, {"theme", "system"}, {"page_size", 50}}));
  backend.on(QStringLiteral("GET"), QStringLiteral("/api/v1/desktop/versions/"),
             FakeAnswer::json({{"status", "up_to_date"}, {"beta_eligible", false}, {"schema_version", 2}}));
  AppConfig config = validAppConfig();
  const QString origin = backend.baseUrl();
  config.apiBaseUrl = origin;
  config.telemetryUrl = origin + QStringLiteral("/telemetry");
  config.updatesUrl = origin + QStringLiteral("/api/v1/desktop/versions/");
  config.documentationUrl = origin + QStringLiteral("/documentation/");
  config.supportUrl = origin + QStringLiteral("/help/");
  config.feedbackUrl = origin + QStringLiteral("/support/");
  config.downloadUrl = origin + QStringLiteral("/download/windows/");
  return config;
}

}  // namespace qv::test
