// The platform keychain. Every operation answers with an outcome instead of throwing, so the
// credential store can classify failures.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace qv {

struct SecureStorageOutcome {
  bool ok = false;
  std::optional<QString> value;  // reads only; empty when the item does not exist
  QString errorCode;             // platform code when !ok
  QString errorMessage;
};

class SecureStoragePlugin {
 public:
  static constexpr const char* kChannel = "quorvanta/secure_storage";
  virtual ~SecureStoragePlugin() = default;
  virtual QCoro::Task<SecureStorageOutcome> read(QString account) = 0;
  virtual QCoro::Task<SecureStorageOutcome> write(QString account, QString value) = 0;
  virtual QCoro::Task<SecureStorageOutcome> remove(QString account) = 0;
};

}  // namespace qv
