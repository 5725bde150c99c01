// A watcher on the widget's paint events that queues the action behind the paint.
#include "bootstrap/after_first_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace qv {
namespace {

class FirstFrameWatcher final : public QObject {
 public:
  FirstFrameWatcher(QWidget* widget, std::function<void()> action, std::chrono::milliseconds fallback)
      : QObject(widget), m_widget(widget), m_action(std::move(action)) {
    widget->installEventFilter(this);
    m_fallback.setSingleShot(true);
    m_fallback.callOnTimeout(this, [this] { fire(); });
    m_fallback.start(fallback);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees the paint before the widget does; the queued call runs after the repaint
    // that holds it has been flushed to the window.
    if (watched == m_widget && event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { fire(); });
    return false;
  }

 private:
  void fire() {
    if (m_fired) return;
    m_fired = true;
    m_fallback.stop();
    m_widget->removeEventFilter(this);
    // The action may delete the widget, and this watcher with it.
    const std::function<void()> action = std::move(m_action);
    deleteLater();
    action();
  }

  QWidget* m_widget;
  std::function<void()> m_action;
  QTimer m_fallback;
  bool m_fired = false;
};

}  // namespace

void runAfterFirstFrame(QWidget* widget, std::function<void()> action, std::chrono::milliseconds fallback) {
  new FirstFrameWatcher(widget, std::move(action), fallback);
}

}  // namespace qv
