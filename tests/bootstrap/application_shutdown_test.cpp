// The quit order: the window's views go first, their holders close and start their last writes,
// the event loop turns until those writes and the preference writes still queued end, the closed
// holders are deleted, and only then do the services go.
#include "bootstrap/application_shutdown.h"

#include "core/async_event.h"
#include "core/cubit.h"
#include "core/final_writes.h"
#include "views/navigation/view_scope.h"

#include "support/fake_preference_store.h"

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

// A preference written just before the close (the first-run guide's step as the last slide
// shows), still queued behind a write that has not answered: the quit waits for both, within its
// limit, before the services (and the store with them) go.
TEST(ApplicationShutdown, preferenceWritesStillQueuedAtTheCloseAreStoredBeforeTheServicesGo) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the store answers" : "the store never answers");
    auto log = std::make_shared<QStringList>();
    auto store = test::FakePreferenceStore::create();
    ServiceLocator locator;
    locator.registerSingleton<ShutdownService>(std::make_shared<ShutdownService>(),
                                               [log](std::shared_ptr<ShutdownService>) -> Task<void> {
                                                 *log << QStringLiteral("services reset");
                                                 co_return;
                                               });
    store->holdWrites(true);
    const auto written = [log](const QString& what) {
      return [log, what](bool stored) {
        if (stored) *log << what;
      };
    };
    detach([](std::shared_ptr<test::FakePreferenceStore> s, std::function<void(bool)> done) -> Task<void> {
      done(co_await s->setBool(QStringLiteral("desktop.sidebar.hidden"), true));
    }(store, written(QStringLiteral("sidebar"))));
    detach([](std::shared_ptr<test::FakePreferenceStore> s, std::function<void(bool)> done) -> Task<void> {
      done(co_await s->setInt(QStringLiteral("onboarding.v1.step"), 3));
    }(store, written(QStringLiteral("step"))));
    ASSERT_EQ(store->waitingWrites(), 1u);
    EXPECT_FALSE(finalWrites().idle());
    // The store answers once the quit waits.
    if (answers) QTimer::singleShot(0, [store] { store->holdWrites(false); });

    QMainWindow window;
    window.setCentralWidget(new QWidget());
    shutDownApplication(&window, locator, std::chrono::milliseconds(answers ? 5000 : 20));
    if (answers) {
      ASSERT_EQ(log->size(), 3);
      EXPECT_TRUE(log->contains(QStringLiteral("sidebar")) && log->contains(QStringLiteral("step")));
      EXPECT_EQ(log->last(), QStringLiteral("services reset"));
      EXPECT_EQ(store->getInt(QStringLiteral("onboarding.v1.step")), 3);
      EXPECT_TRUE(finalWrites().idle());
    } else {
      EXPECT_EQ(*log, QStringList{"services reset"}) << "the limit ends the wait";
      store->holdWrites(false);
      EXPECT_TRUE(finalWrites().idle());
    }
  }
}

}  // namespace
}  // namespace qv
