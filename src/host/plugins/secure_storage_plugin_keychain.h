// The credential store's keychain: qtkeychain over the Secret Service, never its plain-text
// fallback.
#pragma once

#include "platform/secure_storage_plugin.h"

namespace qv::host {

class KeychainSecureStoragePlugin final : public SecureStoragePlugin {
 public:
  explicit KeychainSecureStoragePlugin(QString service = QStringLiteral("com.quorvanta.desktop"))
      : m_service(std::move(service)) {}

  QCoro::Task<SecureStorageOutcome> read(QString account, SecureStorageOptions options) override;
  QCoro::Task<SecureStorageOutcome> write(QString account, QString value, SecureStorageOptions options) override;
  QCoro::Task<SecureStorageOutcome> remove(QString account, SecureStorageOptions options) override;

 private:
  QString serviceFor(const SecureStorageOptions& options) const {
    return options.service.isEmpty() ? m_service : options.service;
  }

  QString m_service;
};

}  // namespace qv::host

namespace qv {
using host::KeychainSecureStoragePlugin;
}
