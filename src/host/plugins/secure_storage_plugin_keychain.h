// The credential store's keychain: qtkeychain over the Secret Service, never its plain-text
// fallback.
#pragma once

#include "platform/secure_storage_plugin.h"

#include <memory>

namespace qv::host {

class SecretServiceWarmUp;

class KeychainSecureStoragePlugin final : public SecureStoragePlugin {
 public:
  explicit KeychainSecureStoragePlugin(QString service = QStringLiteral("com.quorvanta.desktop"));
  ~KeychainSecureStoragePlugin() override;

  // Opens the session bus and starts the Secret Service on a worker thread (once).
  void prepare() override;

  QCoro::Task<SecureStorageOutcome> read(QString account, SecureStorageOptions options) override;
  QCoro::Task<SecureStorageOutcome> write(QString account, QString value, SecureStorageOptions options) override;
  QCoro::Task<SecureStorageOutcome> remove(QString account, SecureStorageOptions options) override;

 private:
  QString serviceFor(const SecureStorageOptions& options) const {
    return options.service.isEmpty() ? m_service : options.service;
  }

  QString m_service;
  std::unique_ptr<SecretServiceWarmUp> m_warmUp;
};

}  // namespace qv::host

namespace qv {
using host::KeychainSecureStoragePlugin;
}
