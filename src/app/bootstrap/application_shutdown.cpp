// The reset at quit time, waited for before the application object goes.
#include "bootstrap/application_shutdown.h"

#include "core/task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <memory>

namespace qv {
namespace {

Task<void> resetAndMark(ServiceLocator* locator, std::shared_ptr<bool> done) {
  co_await locator->reset();
  *done = true;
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

}  // namespace qv
