/*
 * Polls a condition between event loop turns, so the condition runs on the calling thread.
 */
#include "support/async_wait.h"

#include <QThread>

namespace qv::test {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents alone can leave deferred deletions pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

}  // namespace qv::test
