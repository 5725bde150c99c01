/*
 * Runs one clearing or draft-preserving operation over a list of storage participants fixed at
 * construction. Both public operations pass a member pointer to the same sequential runner, which
 * awaits each participant before calling the next. A failure therefore leaves earlier participants
 * done and later ones untouched.
 */
#include "services/auth/default_session_recovery_service.h"

#include <stdexcept>
#include <utility>

namespace qv {

DefaultSessionRecoveryService::DefaultSessionRecoveryService(std::shared_ptr<ConditionalHttpCacheService> httpCache,
                                                             std::shared_ptr<ObjectBoxLocalCacheService> localCache)
    : DefaultSessionRecoveryService(QList<std::shared_ptr<SafeDraftPersistence>>{std::move(httpCache), std::move(localCache)}) {}

DefaultSessionRecoveryService::DefaultSessionRecoveryService(QList<std::shared_ptr<SafeDraftPersistence>> participants)
    : m_participants(std::move(participants)) {
  for (const auto& participant : m_participants) {
    // Refused here because the runner dereferences every entry without a check; this also covers a
    // null cache passed to the two-cache constructor.
    if (!participant) throw std::invalid_argument("session recovery needs every participant");
  }
}

Task<void> DefaultSessionRecoveryService::clearProtectedData() {
  return runAll(m_participants, &SafeDraftPersistence::clearProtectedData);
}

Task<void> DefaultSessionRecoveryService::preserveAllowedDrafts() {
  return runAll(m_participants, &SafeDraftPersistence::preserveAllowedDrafts);
}

Task<void> DefaultSessionRecoveryService::runAll(QList<std::shared_ptr<SafeDraftPersistence>> participants,
                                                 Task<void> (SafeDraftPersistence::*operation)()) {
  // The list is a copy, so the sequence does not depend on this object outliving it.
  for (const auto& participant : participants) {
    // The next participant's operation is not even started until this task has finished.
    Task<void> step = ((*participant).*operation)();
    co_await std::move(step);
  }
}

}  // namespace qv
