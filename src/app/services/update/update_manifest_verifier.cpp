// The acceptance rules of a release manifest, applied in order and stopping at the first failure.
#include "services/update/update_manifest_verifier.h"

#include "core/format_error.h"
#include "core/strict_base64.h"
#include "core/utc_time.h"
#include "services/update/ed25519_signature.h"

#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>
#include <utility>

namespace qv {
namespace {

// The reason stays inside: the user only ever learns that the check failed.
[[noreturn]] void reject() { throw FormatError(QStringLiteral("Update manifest rejected.")); }

// Turns each rule into one line of verify(); a false rule throws, so the lines after it may rely
// on it.
void require(bool rule) {
  if (!rule) reject();
}

// The eleven values the release process signs, joined with "|", as UTF-8.
QByteArray signedMessage(const UpdateCheckDto& check, const UpdateReleaseDto& release) {
  // Order, number format and separator are part of what was signed, so changing any of them
  // invalidates existing signatures. A message begins like "2|production|". The schema version is
  // dereferenced without a test because verify() has already required it to be 2.
  const QStringList values{
      QString::number(*check.schemaVersion),
      release.channel,
      release.version,
      QString::number(release.build),
      release.platform,
      release.architecture,
      release.artifactUrl,
      QString::number(release.fileSize),
      release.artifactSha256,
      release.codeSigningIdentity,
      check.mandatory ? QStringLiteral("true") : QStringLiteral("false"),
  };
  return values.join(QLatin1Char('|')).toUtf8();
}

bool hasValidSignature(const QString& publicKey, const QByteArray& message, const QString& signature) {
  // The configured key may carry surrounding blanks and is trimmed; the signature is decoded
  // exactly as received. Text that does not decode is rejected before OpenSSL is called.
  const std::optional<QByteArray> key = decodeStrictBase64(publicKey.trimmed());
  const std::optional<QByteArray> bytes = decodeStrictBase64(signature);
  if (!key || !bytes) reject();
  try {
    return verifyEd25519(*key, message, *bytes);
  } catch (const std::runtime_error&) {
    reject();  // a configured key OpenSSL cannot use
  }
}

}  // namespace

QSet<QString> trustedArtifactHosts(const AppConfig& config) {
  // Lower-casing here matches the lower-casing in isTrustedArtifactLink. Two addresses on one host
  // collapse into a single entry, and a blank address adds an empty host.
  return {QUrl(config.updatesUrl.trimmed()).host().toLower(), QUrl(config.downloadUrl.trimmed()).host().toLower()};
}

bool isTrustedArtifactLink(const QUrl& link, const QSet<QString>& trustedHosts, bool allowInsecure) {
  const QString scheme = link.scheme().toLower();
  const bool schemeAllowed = scheme == QLatin1String("https") || (allowInsecure && scheme == QLatin1String("http"));
  const QString host = link.host().toLower();
  // The empty host is excluded explicitly because the trusted set can contain one. The match is on
  // the whole host name, so a subdomain of a trusted host does not pass.
  return link.isValid() && schemeAllowed && !host.isEmpty() && trustedHosts.contains(host);
}

UpdateManifestVerifier::UpdateManifestVerifier(QString publicKey, QSet<QString> trustedHosts, bool allowInsecure)
    : m_publicKey(std::move(publicKey)), m_trustedHosts(std::move(trustedHosts)), m_allowInsecure(allowInsecure) {}

UpdateManifestBo UpdateManifestVerifier::verify(const UpdateCheckDto& check, const ClientBuildBo& build) const {
  static const QRegularExpression digest(QStringLiteral("^[a-f0-9]{64}$"));

  // An absent version compares unequal to 2 and is rejected too. This must stay ahead of
  // signedMessage(), which dereferences it.
  require(check.schemaVersion == 2);
  require(check.release.has_value());
  const UpdateReleaseDto& release = *check.release;
  require(release.platform == QLatin1String("macos"));
  require(release.architecture == build.architecture);
  // Strictly newer: a client on build 317 accepts 318 but neither 317 nor 316, which rules out
  // reinstalls and downgrades.
  require(release.build > build.build);
  require(release.channel == QLatin1String("production") || release.channel == QLatin1String("beta"));
  // The signature covers the values as received, so it is checked on the raw link text before that
  // is parsed into a QUrl.
  require(hasValidSignature(m_publicKey, signedMessage(check, release), release.signature));
  // StrictMode leaves a malformed address invalid, where the default mode would try to repair it;
  // the next rule then rejects it.
  const QUrl link(release.artifactUrl, QUrl::StrictMode);
  require(isTrustedArtifactLink(link, m_trustedHosts, m_allowInsecure));
  require(digest.match(release.artifactSha256).hasMatch());
  require(release.fileSize > 0);
  require(!release.codeSigningIdentity.trimmed().isEmpty());
  // A missing publication time is accepted; one that is present has to parse.
  if (release.publishedAt) require(parseUtcDate(Json(release.publishedAt->toStdString())).value.has_value());

  // Built only after every rule has held. The channel is one of two known names by now, so
  // anything but "beta" is production.
  return UpdateManifestBo{
      .version = release.version,
      .build = release.build,
      .channel = release.channel == QLatin1String("beta") ? UpdateChannelBo::beta : UpdateChannelBo::production,
      .platform = release.platform,
      .architecture = release.architecture,
      .artifactUrl = link,
      .sha256 = release.artifactSha256,
      .fileSize = release.fileSize,
      .codeSigningIdentity = release.codeSigningIdentity,
      .mandatory = check.mandatory,
      .releaseNotes = release.releaseNotes,
  };
}

}  // namespace qv
