// Session recovery over a fixed list of participants: the ETag cache, then the local cache.
#pragma once

#include "services/auth/session_recovery_service.h"
#include "services/http/interceptors/conditional_http_cache_service.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/safe_draft_persistence.h"

#include <QList>

#include <memory>

namespace qv {

class DefaultSessionRecoveryService final : public SessionRecoveryService {
 public:
  DefaultSessionRecoveryService(std::shared_ptr<ConditionalHttpCacheService> httpCache,
                                std::shared_ptr<ObjectBoxLocalCacheService> localCache);
  // Participants are called in this order.
  explicit DefaultSessionRecoveryService(QList<std::shared_ptr<SafeDraftPersistence>> participants);

  // One participant at a time, in order; the first failure ends the sequence and is thrown.
  Task<void> clearProtectedData() override;
  Task<void> preserveAllowedDrafts() override;

 private:
  static Task<void> runAll(QList<std::shared_ptr<SafeDraftPersistence>> participants,
                           Task<void> (SafeDraftPersistence::*operation)());

  const QList<std::shared_ptr<SafeDraftPersistence>> m_participants;
};

}  // namespace qv
