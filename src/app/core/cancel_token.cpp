/*
 * Keeps the cancelled flag, the reason and the callbacks in one state shared by the copies of a
 * token.
 */
#include "core/cancel_token.h"

namespace qv {

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel(const QString& reason) {
  if (m_state->cancelled) return;
  m_state->cancelled = true;
  m_state->reason = reason;
  // Moved out before the loop, since callbacks may subscribe or unsubscribe meanwhile;
  // unsubscribing one of this batch no longer stops it.
  auto callbacks = std::move(m_state->callbacks);
  m_state->callbacks.clear();
  for (auto& [id, callback] : callbacks) callback(reason);
}

bool CancelToken::isCancelled() const { return m_state->cancelled; }

QString CancelToken::reason() const { return m_state->reason; }

CancelToken::Subscription CancelToken::onCancel(Callback callback) const {
  if (m_state->cancelled) {
    callback(m_state->reason);
    return 0;
  }
  const auto id = m_state->nextId++;
  m_state->callbacks.emplace(id, std::move(callback));
  return id;
}

// An id of 0 erases nothing, as real ids start at 1.
void CancelToken::unsubscribe(Subscription subscription) const { m_state->callbacks.erase(subscription); }

}  // namespace qv
