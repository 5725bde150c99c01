// The configuration a build carries: flavour, backend and web page addresses, and the key that
// verifies update manifests. Fixed when the program is built; nothing at run time changes it.
#pragma once

#include "config/app_flavor.h"

#include <QString>

namespace qv {

struct AppConfig {
  AppFlavor flavor = AppFlavor::pro;
  QString apiBaseUrl{};  // scheme and host, no path
  QString telemetryUrl{};
  QString updatesUrl{};
  QString documentationUrl{};
  QString supportUrl{};
  QString feedbackUrl{};
  QString downloadUrl{};
  QString updatePublicKey{};  // Ed25519, 32 bytes as standard base64

  // Every address on https://<host> with its fixed path.
  static AppConfig forWebHost(const QString& host, QString updatePublicKey);
  // The configuration of this build (web host and key from the build settings).
  static const AppConfig& compiled();

  // Throws AppConfigError with the message of the first unusable field: addresses must be https
  // and not local, the key must decode to 32 bytes.
  void validate() const;

  bool operator==(const AppConfig&) const = default;
};

}  // namespace qv
