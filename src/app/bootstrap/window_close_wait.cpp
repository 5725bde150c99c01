// Putting off the window's close while an answer it must wait for is outstanding.
#include "bootstrap/window_close_wait.h"

#include "views/components/qv_modal_presenter.h"
#include "views/shell/close_wait_notice.h"

#include <QEvent>
#include <QMainWindow>

namespace qv {

WindowCloseWait* WindowCloseWait::install(QMainWindow* window, CloseWaits& waits, Scheduler& scheduler,
                                          Duration limit) {
  if (!window) return nullptr;
  auto* wait = new WindowCloseWait(window, waits, scheduler, limit);
  window->installEventFilter(wait);
  return wait;
}

WindowCloseWait::WindowCloseWait(QMainWindow* window, CloseWaits& waits, Scheduler& scheduler, Duration limit)
    : QObject(window), m_window(window), m_waits(waits), m_scheduler(scheduler), m_limit(limit) {
  const QPointer<WindowCloseWait> self(this);
  // The callback holds a QPointer, so a notification that arrives after this object is gone does
  // nothing. The destructor also removes the registration, which is keyed on `this`.
  m_waits.setOnChange(this, [self] {
    if (self) self->followHolds();
  });
}

WindowCloseWait::~WindowCloseWait() { m_waits.clearOnChange(this); }

CloseWaitNotice* WindowCloseWait::notice() const { return m_notice; }

bool WindowCloseWait::eventFilter(QObject* watched, QEvent* event) {
  // Once closeNow has set m_closingNow, its own close() passes here untouched, even with holds
  // left.
  if (watched != m_window.data() || event->type() != QEvent::Close || m_closingNow) return false;
  // While waiting, a further close is swallowed even when the holds are already gone, because
  // closeNow is then queued and will close the window itself.
  if (!m_waiting && m_waits.idle()) return false;
  event->ignore();
  if (!m_waiting) startWaiting();
  return true;
}

void WindowCloseWait::startWaiting() {
  // Must be set before followHolds runs, which returns at once while it is false.
  m_waiting = true;
  m_waits.setClosing(true);
  auto* window = qobject_cast<QMainWindow*>(m_window.data());
  // Without a central widget there is no notice, but the wait and its deadline run all the same.
  if (QWidget* content = window ? window->centralWidget() : nullptr) {
    auto* notice = new CloseWaitNotice();
    m_notice = notice;
    m_presenter = QvModalPresenter::present(
        content, {.content = notice, .width = CloseWaitNotice::kWidth, .canDismiss = [] { return false; }});
  }
  const QPointer<WindowCloseWait> self(this);
  m_deadline = m_scheduler.singleShot(m_limit, [self] {
    if (self) self->closeNow();
  });
  // Shows the first reason now instead of at the next change of the holds.
  followHolds();
}

void WindowCloseWait::followHolds() {
  if (!m_waiting) return;
  if (m_waits.idle()) {
    // Not from inside the release: the operation that let go is still on the stack.
    QMetaObject::invokeMethod(this, &WindowCloseWait::closeNow, Qt::QueuedConnection);
    // Several changes can queue closeNow more than once; the later calls stop at m_closingNow.
    return;
  }
  const CloseWaits::Reason reason = m_waits.reason();
  if (m_notice) m_notice->setReason(reason.title, reason.detail);
}

void WindowCloseWait::closeNow() {
  if (m_closingNow || !m_window) return;
  // Set before close(), which sends the Close event through eventFilter synchronously. After the
  // deadline holds may remain, and the filter would otherwise put this close off too.
  m_closingNow = true;
  m_deadline.cancel();
  m_window->close();
}

}  // namespace qv
