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
  QString errorCode;             // platform code when !ok, as text so callers can classify it
  QString errorMessage;
};

// Item attributes the caller chooses per call. Only the service name has a Secret Service
// counterpart; an empty one leaves the plug-in's own default.
struct SecureStorageOptions {
  QString service{};
};

class SecureStoragePlugin {
 public:
  static constexpr const char* kChannel = "quorvanta/secure_storage";
  virtual ~SecureStoragePlugin() = default;
  // Starts bringing up what the keychain's first call would otherwise wait for (a bus, a service),
  // without blocking; calls work whether it ran or not. Called once the first frame is on screen.
  virtual void prepare() {}
  virtual QCoro::Task<SecureStorageOutcome> read(QString account, SecureStorageOptions options) = 0;
  virtual QCoro::Task<SecureStorageOutcome> write(QString account, QString value, SecureStorageOptions options) = 0;
  virtual QCoro::Task<SecureStorageOutcome> remove(QString account, SecureStorageOptions options) = 0;
};

}  // namespace qv
