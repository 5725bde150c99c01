// A release process in miniature for the update tests: an Ed25519 key generated per test, and
// version-check responses whose release is signed with it.
#pragma once

#include "core/json.h"
#include "entities/update/client_build_bo.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv::test {

class TestSigningKey {
 public:
  TestSigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
    if (!m_key) throw std::runtime_error("cannot generate an Ed25519 key");
  }

  // Standard base64 of the raw 32-byte public key, as the configuration holds it.
  QString publicKey() const {
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(m_key.get(), raw, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(length)).toBase64());
  }

  QByteArray signatureOf(const QByteArray& message) const {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t length = sizeof signature;
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size())) != 1)
      throw std::runtime_error("cannot sign");
    return QByteArray(reinterpret_cast<const char*>(signature), static_cast<int>(length));
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

// The client the tests check for: build 120 of the macOS x64 client.
inline ClientBuildBo testClientBuild(int build = 120) {
  return ClientBuildBo{.version = QStringLiteral("1.3.0"), .build = build};
}

// What the release process publishes; every field valid for testClientBuild() by default.
struct PublishedRelease {
  Json schemaVersion = 2;  // null: the key is left out
  Json mandatory = false;  // null: the key is left out
  QString channel = QStringLiteral("production");
  QString version = QStringLiteral("1.4.0");
  int build = 121;
  QString platform = QStringLiteral("macos");
  QString architecture = QStringLiteral("x64");
  QString artifactUrl = QStringLiteral("https://quorvanta.test/downloads/Quorvanta-1.4.0.dmg");
  std::int64_t fileSize = 48'213'504;
  QString sha256 = QStringLiteral("3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b");
  QString identity = QStringLiteral("Developer ID Application: Quorvanta Labs (QV4K2M9T7P)");
  std::optional<QString> publishedAt = QStringLiteral("2024-05-01T10:00:00Z");
  QString releaseNotes = QStringLiteral("Mejoras de estabilidad.");

  // The eleven values the release process signs, in its order.
  QByteArray signedMessage() const {
    const QString schema = schemaVersion.is_number() ? QString::number(static_cast<qint64>(schemaVersion.get<double>()))
                                                     : QStringLiteral("0");
    const QString flag = mandatory == Json(true) ? QStringLiteral("true") : QStringLiteral("false");
    return QStringList{schema,       channel,     version, QString::number(build), platform, architecture,
                       artifactUrl, QString::number(fileSize), sha256, identity, flag}
        .join(QLatin1Char('|'))
        .toUtf8();
  }

  // The version-check response carrying this release, signed with `key`.
  Json response(const TestSigningKey& key) const {
    Json body = Json::object();
    body["status"] = "update_available";
    body["beta_eligible"] = true;
    if (!schemaVersion.is_null()) body["schema_version"] = schemaVersion;
    if (!mandatory.is_null()) body["mandatory"] = mandatory;
    body["current"] = Json{{"version", "1.3.0"}, {"build", 120}};
    Json release = Json::object();
    release["version"] = version.toStdString();
    release["build"] = build;
    release["channel"] = channel.toStdString();
    release["release_notes"] = releaseNotes.toStdString();
    if (publishedAt) release["published_at"] = publishedAt->toStdString();
    release["platform"] = platform.toStdString();
    release["architecture"] = architecture.toStdString();
    release["file_size"] = fileSize;
    release["artifact_url"] = artifactUrl.toStdString();
    release["artifact_sha256"] = sha256.toStdString();
    release["code_signing_identity"] = identity.toStdString();
    release["signature"] = key.signatureOf(signedMessage()).toBase64().toStdString();
    body["release"] = release;
    return body;
  }
};

}  // namespace qv::test
