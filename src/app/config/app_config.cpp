// The compiled configuration and its release check.
#include "config/app_config.h"

#include "config/app_config_error.h"
#include "core/strict_base64.h"

#include <QByteArray>
#include <QUrl>

#include <utility>

#ifndef QV_WEB_HOST
#error "QV_WEB_HOST must be set by the build"
#endif
#ifndef QV_UPDATE_PUBLIC_KEY
#error "QV_UPDATE_PUBLIC_KEY must be set by the build"
#endif

namespace qv {
namespace {

void checkReleaseUrl(const QString& label, const QString& value) {
  const QUrl url(value.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // Plain http gets through here so that the next check can refuse it with its own message. Text
  // without a scheme, such as "example.com", ends here: QUrl reads it as a path and the host is
  // empty.
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    throw AppConfigError(label + QStringLiteral(" URL is not a valid HTTP(S) URL."));
  if (scheme == QLatin1String("http")) throw AppConfigError(label + QStringLiteral(" URL must use HTTPS in release."));
  const QString host = url.host().toLower();
  // The host is compared as text, with no name lookup. QUrl::host() gives an IPv6 address without
  // its brackets, hence "::1".
  if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
      host.startsWith(QLatin1String("192.168.")) || host.startsWith(QLatin1String("10.")))
    throw AppConfigError(label + QStringLiteral(" URL cannot be local in release."));
}

bool isEd25519PublicKey(const QString& text) {
  // Unpadded text is not a key written by the release process.
  const std::optional<QByteArray> key = decodeStrictBase64(text.trimmed());
  // 32 bytes are 44 base64 characters, the last one "=". Text that does not decode gives no key
  // and so false.
  return key && key->size() == 32;
}

}  // namespace

AppConfig AppConfig::forWebHost(const QString& host, QString updatePublicKey) {
  const QString origin = QStringLiteral("https://") + host;
  return AppConfig{
      .flavor = AppFlavor::pro,
      .apiBaseUrl = origin,
      .telemetryUrl = origin + QStringLiteral("/telemetry"),
      .updatesUrl = origin + QStringLiteral("/api/v1/desktop/versions/"),
      .documentationUrl = origin + QStringLiteral("/documentation/"),
      .supportUrl = origin + QStringLiteral("/help/"),
      .feedbackUrl = origin + QStringLiteral("/support/"),
      .downloadUrl = origin + QStringLiteral("/download/windows/"),
      .updatePublicKey = std::move(updatePublicKey),
  };
}

const AppConfig& AppConfig::compiled() {
  // Built on the first call and shared afterwards, so the returned reference stays valid until the
  // program ends. A bad build setting goes unnoticed here and surfaces only when validate() runs.
  static const AppConfig config =
      forWebHost(QStringLiteral(QV_WEB_HOST).toLower(), QStringLiteral(QV_UPDATE_PUBLIC_KEY));
  return config;
}

void AppConfig::validate() const {
  // The order decides which message is thrown when several fields are bad: the API address comes
  // first, the key after all addresses. The pairs hold pointers, so the address strings are not
  // copied.
  const std::pair<QString, const QString*> urls[] = {
      {QStringLiteral("Django API"), &apiBaseUrl},        {QStringLiteral("telemetry"), &telemetryUrl},
      {QStringLiteral("updates"), &updatesUrl},           {QStringLiteral("documentation"), &documentationUrl},
      {QStringLiteral("support"), &supportUrl},           {QStringLiteral("feedback"), &feedbackUrl},
      {QStringLiteral("download"), &downloadUrl},
  };
  for (const auto& [label, value] : urls) checkReleaseUrl(label, *value);
  if (!isEd25519PublicKey(updatePublicKey))
    throw AppConfigError(QStringLiteral("A valid Ed25519 update public key is required in pre or pro."));
}

}  // namespace qv
