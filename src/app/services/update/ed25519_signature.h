// Ed25519 signature checks (OpenSSL libcrypto, loaded at the first check) for what the release
// process signs.
#pragma once

#include <QByteArray>

namespace qv {

// True when `signature` is a valid Ed25519 signature of `message` under the raw 32-byte
// `publicKey`; false for any other signature. A key OpenSSL cannot use, or a libcrypto that cannot
// be loaded, throws std::runtime_error.
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

}  // namespace qv
