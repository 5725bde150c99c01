// Ed25519 verification through OpenSSL 3's one-shot digest-verify interface. libcrypto is loaded
// with the first check rather than with the program: only an update check needs it, and a start
// that never verifies anything should not map it.
#include "services/update/ed25519_signature.h"

#include <QLibrary>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

// The few libcrypto functions a check calls, resolved once and kept for the life of the process.
struct Crypto {
  decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
  decltype(&EVP_PKEY_free) freeKey = nullptr;
  decltype(&EVP_MD_CTX_new) newContext = nullptr;
  decltype(&EVP_MD_CTX_free) freeContext = nullptr;
  decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
  decltype(&EVP_DigestVerify) verify = nullptr;
};

template <typename Function>
void resolve(QLibrary& library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(library.resolve(name));
  if (!function) throw std::runtime_error(std::string("libcrypto lacks ") + name);
}

Crypto loadCrypto() {
  QLibrary library(QStringLiteral("crypto"), 3);
  library.setLoadHints(QLibrary::PreventUnloadHint);
  if (!library.load()) throw std::runtime_error("libcrypto cannot be loaded: " + library.errorString().toStdString());
  Crypto crypto;
  resolve(library, "EVP_PKEY_new_raw_public_key", crypto.newRawPublicKey);
  resolve(library, "EVP_PKEY_free", crypto.freeKey);
  resolve(library, "EVP_MD_CTX_new", crypto.newContext);
  resolve(library, "EVP_MD_CTX_free", crypto.freeContext);
  resolve(library, "EVP_DigestVerifyInit", crypto.verifyInit);
  resolve(library, "EVP_DigestVerify", crypto.verify);
  return crypto;
}

// A failed load throws and is tried again at the next check.
const Crypto& crypto() {
  static const Crypto loaded = loadCrypto();
  return loaded;
}

const unsigned char* bytesOf(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }

}  // namespace

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
  const Crypto& c = crypto();
  const std::unique_ptr<EVP_PKEY, decltype(c.freeKey)> key(
      c.newRawPublicKey(EVP_PKEY_ED25519, nullptr, bytesOf(publicKey), static_cast<size_t>(publicKey.size())),
      c.freeKey);
  if (!key) throw std::runtime_error("the Ed25519 public key is unusable");
  const std::unique_ptr<EVP_MD_CTX, decltype(c.freeContext)> context(c.newContext(), c.freeContext);
  if (!context || c.verifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    throw std::runtime_error("cannot start an Ed25519 verification");
  // 1 is a valid signature; 0 a wrong one and negative values a malformed one: both reject.
  return c.verify(context.get(), bytesOf(signature), static_cast<size_t>(signature.size()), bytesOf(message),
                  static_cast<size_t>(message.size())) == 1;
}

}  // namespace qv
