// The one-shot signal that aborts every request of one app search. Copies share the signal.
#pragma once

#include "core/cancel_token.h"

#include <functional>

namespace qv {

class AppSearchCancellation {
 public:
  // Completes the signal; later calls do nothing.
  void cancel() { m_token.cancel(); }
  bool isCancelled() const { return m_token.isCancelled(); }

  // Runs `listener` when the signal completes, at once when it already has (then returns 0).
  CancelToken::Subscription onCancel(std::function<void()> listener) const {
    return m_token.onCancel([listener = std::move(listener)](const QString&) { listener(); });
  }
  void unsubscribe(CancelToken::Subscription subscription) const { m_token.unsubscribe(subscription); }

  // For the requests of the search (HttpRequest::cancelToken).
  const CancelToken& token() const { return m_token; }

  friend bool operator==(const AppSearchCancellation&, const AppSearchCancellation&) = default;

 private:
  CancelToken m_token;
};

}  // namespace qv
