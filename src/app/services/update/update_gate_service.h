// The gate that holds backend calls back while the start-up version check runs and refuses them
// while an update is mandatory. The update state holder drives it; the build-header interceptor
// applies it to every call that is not exempt.
//
//   open     (not blocked, no pending check)  calls go out
//   checking (blocked, pending check)         calls wait for the check, up to 45 s each
//   closed   (blocked, no pending check)      calls fail at once with a synthetic 426
//
// Every requireUpdate() is counted: a version check's answer speaks for this build only when no
// demand arrived while it was out, so the update holder compares the count before and after.
#pragma once

#include <QObject>

#include <memory>

namespace qv {

// Declared only: moc cannot read the coroutine headers behind it.
class AsyncEvent;

class UpdateGateService : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual bool blocked() const = 0;
  // Set when the running version check ends; null when no check is being waited for.
  virtual std::shared_ptr<AsyncEvent> pendingCheck() const = 0;
  // Calls of requireUpdate() since the gate was made, whatever state they found.
  virtual quint64 updateDemands() const = 0;
  // Refusing calls because an update is required (or for good), not merely holding them for a check.
  bool closed() const { return blocked() && !pendingCheck(); }

  // Holds calls until clear() or requireUpdate(); does nothing when already blocked.
  virtual void blockUntilChecked() = 0;
  // Opens the gate; waiting calls are sent. Emits `opened` only when the gate was blocked.
  virtual void clear() = 0;
  // Closes the gate; waiting calls fail. Emits `changes` only when the gate was open.
  virtual void requireUpdate() = 0;
  // Closes the gate for good, releases waiting calls (they fail) and ends `changes`.
  virtual void dispose() = 0;

 Q_SIGNALS:
  // Emitted inside the requireUpdate() call that closed an open gate.
  void changes();
  // Emitted inside the clear() call that opened a blocked gate, after the waiting calls resumed:
  // what was refused while it was blocked may be asked for again.
  void opened();
};

}  // namespace qv
