// State holders: a QObject that owns one immutable state value and announces every change.
#pragma once

#include <QObject>
#include <QPointer>

#include <utility>

namespace qv {

class CubitBase : public QObject {
  Q_OBJECT

 public:
  explicit CubitBase(QObject* parent = nullptr) : QObject(parent) {}

  bool isClosed() const { return m_closed; }

  // Ends the holder: later emits are ignored. Subclasses cancel timers and subscriptions here
  // and call the base at the end.
  virtual void close();

 Q_SIGNALS:
  void changed();
  void closed();

 private:
  bool m_closed = false;
};

template <typename State>
class Cubit : public CubitBase {
 public:
  explicit Cubit(State initial, QObject* parent = nullptr) : CubitBase(parent), m_state(std::move(initial)) {}

  const State& state() const { return m_state; }

  // Publishes `next` unless the holder is closed or nothing changed.
  void emit(State next) {
    if (isClosed()) return;
    if (next == m_state) return;
    m_state = std::move(next);
    Q_EMIT changed();
  }

 private:
  State m_state;
};

}  // namespace qv
