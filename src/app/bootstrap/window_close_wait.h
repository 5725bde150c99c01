// A close of the main window while an answer it must wait for is outstanding (core/close_waits.h,
// a restore whose answer carries the safety backup): the close is put off, `closing()` is set so
// the operation keeps what it holds without asking anything, and the window shows what it waits
// for over everything else (a modal notice without buttons, Escape ignored). It closes by itself,
// and so quits as always, once the last hold goes, or once `limit` has passed: the request ends
// itself within its own time-outs (60 s for the answer once it was sent), the limit only bounds a
// wait that something else keeps from ending. Further closes while it waits change nothing.
// A close with nothing held passes at once.
#pragma once

#include "core/clock.h"
#include "core/close_waits.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class QMainWindow;

namespace qv {

class CloseWaitNotice;
class QvModalPresenter;

class WindowCloseWait final : public QObject {
  Q_OBJECT

 public:
  static constexpr Duration kLimit = std::chrono::seconds(150);

  // Watches `window`'s closes from now on; owned by the window. `waits` and `scheduler` must
  // outlive it.
  static WindowCloseWait* install(QMainWindow* window, CloseWaits& waits = closeWaits(),
                                  Scheduler& scheduler = systemScheduler(), Duration limit = kLimit);
  ~WindowCloseWait() override;

  bool waiting() const { return m_waiting; }
  // The notice on screen while the close waits.
  CloseWaitNotice* notice() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowCloseWait(QMainWindow* window, CloseWaits& waits, Scheduler& scheduler, Duration limit);
  void startWaiting();
  // Follows the holds: a new reason is shown, the last release closes the window.
  void followHolds();
  void closeNow();

  // Not QPointer<QMainWindow>: events still reach the filter while the window is being destroyed,
  // when it is no longer one.
  QPointer<QWidget> m_window;
  CloseWaits& m_waits;
  Scheduler& m_scheduler;
  Duration m_limit;
  bool m_waiting = false;
  bool m_closingNow = false;
  QPointer<QvModalPresenter> m_presenter;
  QPointer<CloseWaitNotice> m_notice;
  TimerHandle m_deadline;
};

}  // namespace qv
