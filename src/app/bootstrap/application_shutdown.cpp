// The quit order: views and their holders, their last writes, then the services.
#include "bootstrap/application_shutdown.h"

#include "core/final_writes.h"
#include "core/task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace qv {
namespace {

Task<void> resetAndMark(ServiceLocator* locator, std::shared_ptr<bool> done) {
  co_await locator->reset();
  *done = true;
}

// Turns the event loop until the holders' last writes have ended, or `limit` has passed.
void awaitFinalWrites(std::chrono::milliseconds limit) {
  FinalWrites& writes = finalWrites();
  if (writes.idle()) return;
  QEventLoop loop;
  writes.setOnIdle([&loop] { loop.quit(); });
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  loop.exec();
  writes.setOnIdle({});
}

}  // namespace

void shutDownServices(ServiceLocator& locator, std::chrono::milliseconds limit) {
  auto done = std::make_shared<bool>(false);
  detach(resetAndMark(&locator, done));
  if (*done) return;
  // Every dispose step finishes at once today; should one wait for an answer, the event loop
  // turns for it here, after the main loop has ended.
  QEventLoop loop;
  QTimer check;
  check.callOnTimeout([&] {
    if (*done) loop.quit();
  });
  check.start(10);
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  loop.exec();
}

void shutDownServicesOnQuit(QObject* context, ServiceLocator& locator) {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, context,
                   [locator = &locator] { shutDownServices(*locator); });
}

void shutDownApplication(QMainWindow* window, ServiceLocator& locator, std::chrono::milliseconds limit) {
  if (window) {
    // The views go first: their scopes close the holders they provided, which start their last
    // writes (or keep them locally) while every service they use is still there.
    delete window->takeCentralWidget();
  }
  awaitFinalWrites(limit);
  // Closed holders were handed to deleteLater; they go before the services they hold.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  shutDownServices(locator, limit);
}

void shutDownApplicationOnQuit(QMainWindow* window, ServiceLocator& locator) {
  const QPointer<QMainWindow> target(window);
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
                   [target, locator = &locator] { shutDownApplication(target.data(), *locator); });
}

}  // namespace qv
