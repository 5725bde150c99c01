// Where the bearer-token step of the main client and the session state holder meet: the step
// reports a session that can no longer be renewed, the state holder asks the user to sign in
// again, and until someone does, the step sends nothing.
#pragma once

#include "core/task.h"
#include "entities/auth/auth_session_bo.h"

#include <QObject>

namespace qv {

class SessionExpirationService : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // True from notifyExpired() until the next notifyRenewed().
  virtual bool isExpired() const = 0;
  // Both emit even when the flag does not change; listeners have run when they return.
  virtual void notifyExpired() = 0;
  virtual void notifyRenewed(const AuthSessionBo& session) = 0;
  // Ends both signals for good.
  virtual Task<void> dispose() = 0;

 Q_SIGNALS:
  // Emitted inside notifyExpired(), before it returns.
  void expirations();
  // Emitted inside notifyRenewed(), before it returns.
  void renewals(const qv::AuthSessionBo& session);
};

}  // namespace qv
