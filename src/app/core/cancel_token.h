// Cooperative cancellation shared between a caller and the work it started.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace qv {

class CancelToken {
 public:
  using Callback = std::function<void(const QString& reason)>;
  using Subscription = std::uint64_t;

  CancelToken();

  // Cancels once; later calls do nothing. Callbacks run synchronously, in subscription order.
  void cancel(const QString& reason = QString());
  bool isCancelled() const;
  QString reason() const;

  // Runs `callback` when cancelled, at once when already cancelled (then returns 0).
  Subscription onCancel(Callback callback) const;
  void unsubscribe(Subscription subscription) const;

  friend bool operator==(const CancelToken& a, const CancelToken& b) { return a.m_state == b.m_state; }

 private:
  struct State {
    bool cancelled = false;
    QString reason;
    Subscription nextId = 1;
    std::map<Subscription, Callback> callbacks;
  };
  std::shared_ptr<State> m_state;
};

}  // namespace qv
