// A configuration that passes the release check, for tests that build the client over their own
// configuration rather than the compiled one.
#pragma once

#include "config/app_config.h"

#include <QString>

namespace qv::test {

// Ed25519, 32 bytes as padded standard base64.
inline const QString kValidUpdatePublicKey = QStringLiteral("Ykjjl8b1hOgBi0oFe7FaO58L9I/AD1YlGYwYx+bA91E=");

// Every address on https://quorvanta.test, with kValidUpdatePublicKey.
inline AppConfig validAppConfig() {
  return AppConfig::forWebHost(QStringLiteral("quorvanta.test"), kValidUpdatePublicKey);
}

}  // namespace qv::test
