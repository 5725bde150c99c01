// The quit order: the window's views go first, their holders close and start their last writes,
// the event loop turns until those writes end, the closed holders are deleted, and only then do
// the services go.
#include "bootstrap/application_shutdown.h"

#include "core/async_event.h"
#include "core/cubit.h"
#include "core/final_writes.h"
#include "views/navigation/view_scope.h"

#include "support/async_wait.h"

#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using ShutdownLog = std::shared_ptr<QStringList>;

// A write that only ends once the event loop has turned.
Task<void> shutdownLastWrite(ShutdownLog log) {
  auto answered = std::make_shared<AsyncEvent>();
  QTimer::singleShot(0, [answered] { answered->set(); });
  co_await answered->wait();
  *log << QStringLiteral("last write");
}

class ShutdownHolder final : public Cubit<int> {
 public:
  explicit ShutdownHolder(ShutdownLog log) : Cubit(0), m_log(std::move(log)) {}
  ~ShutdownHolder() override { *m_log << QStringLiteral("holder deleted"); }
  void close() override {
    *m_log << QStringLiteral("holder closed");
    finalWrites().track(shutdownLastWrite(m_log));
    Cubit::close();
  }

 private:
  ShutdownLog m_log;
};

struct ShutdownService {};

TEST(ApplicationShutdown, viewsAndHoldersCloseAndTheirLastWritesEndBeforeTheServicesGo) {
  auto log = std::make_shared<QStringList>();
  ServiceLocator locator;
  locator.registerSingleton<ShutdownService>(std::make_shared<ShutdownService>(),
                                             [log](std::shared_ptr<ShutdownService>) -> Task<void> {
                                               *log << QStringLiteral("services reset");
                                               co_return;
                                             });
  QMainWindow window;
  auto* content = new QWidget();
  window.setCentralWidget(content);
  provideLazy<ShutdownHolder>(content, [log] { return new ShutdownHolder(log); });
  ASSERT_TRUE(lookup<ShutdownHolder>(content));

  shutDownApplication(&window, locator);
  EXPECT_EQ(*log, (QStringList{"holder closed", "last write", "holder deleted", "services reset"}));
  EXPECT_FALSE(window.centralWidget());
  EXPECT_TRUE(finalWrites().idle());
  EXPECT_FALSE(locator.isRegistered<ShutdownService>());
}

}  // namespace
}  // namespace qv
