// Ed25519 verification through OpenSSL 3's one-shot digest-verify interface.
#include "services/update/ed25519_signature.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace qv {
namespace {

struct FreeKey {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeContext {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

const unsigned char* bytesOf(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }

}  // namespace

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
  const std::unique_ptr<EVP_PKEY, FreeKey> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(publicKey), static_cast<size_t>(publicKey.size())));
  if (!key) throw std::runtime_error("the Ed25519 public key is unusable");
  const std::unique_ptr<EVP_MD_CTX, FreeContext> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    throw std::runtime_error("cannot start an Ed25519 verification");
  // 1 is a valid signature; 0 a wrong one and negative values a malformed one: both reject.
  return EVP_DigestVerify(context.get(), bytesOf(signature), static_cast<size_t>(signature.size()), bytesOf(message),
                          static_cast<size_t>(message.size())) == 1;
}

}  // namespace qv
