// The process's one SessionExpirationService: a flag and two signals delivered synchronously.
#pragma once

#include "services/auth/session_expiration_service.h"

namespace qv {

class SessionExpirationNotifier final : public SessionExpirationService {
  Q_OBJECT

 public:
  using SessionExpirationService::SessionExpirationService;

  bool isExpired() const override { return m_expired; }
  void notifyExpired() override;
  void notifyRenewed(const AuthSessionBo& session) override;
  Task<void> dispose() override;

 private:
  bool m_expired = false;
  bool m_disposed = false;
};

}  // namespace qv
