// Accepts a release only when its Ed25519 signature verifies under the configured update key and
// every field passes the rules below; everything the client later downloads or opens is checked
// against the manifest it returns.
#pragma once

#include "config/app_config.h"
#include "entities/update/client_build_bo.h"
#include "entities/update/update_dtos.h"
#include "entities/update/update_manifest_bo.h"

#include <QSet>
#include <QString>
#include <QUrl>

namespace qv {

// The hosts of the update-manifest and Windows download page addresses, lower-cased: the only
// hosts an artifact may come from.
QSet<QString> trustedArtifactHosts(const AppConfig& config);

// An https link (http too when `allowInsecure`) whose host, lower-cased, is one of `trustedHosts`.
bool isTrustedArtifactLink(const QUrl& link, const QSet<QString>& trustedHosts, bool allowInsecure = false);

class UpdateManifestVerifier {
 public:
  // `publicKey`: the update key as base64 (32 bytes). The version check never allows http links.
  UpdateManifestVerifier(QString publicKey, QSet<QString> trustedHosts, bool allowInsecure = false);

  // The release of `check` as a manifest for the client described by `build`. Any rule that
  // fails raises a FormatError that does not say which: schema version 2, a release present,
  // platform "macos", the client's architecture, a build newer than the client's, channel
  // "production" or "beta", a valid signature over the eleven signed values, a trusted artifact
  // link, a lower-case SHA-256 digest, a positive size, a non-blank signing identity and, when
  // present, a readable publication time.
  UpdateManifestBo verify(const UpdateCheckDto& check, const ClientBuildBo& build) const;

 private:
  QString m_publicKey;
  QSet<QString> m_trustedHosts;
  bool m_allowInsecure;
};

}  // namespace qv
