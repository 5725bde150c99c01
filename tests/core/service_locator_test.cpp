// The service locator: kinds of registration, lookups and the reset order.
#include "core/service_locator.h"
#include "support/async_wait.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Checks a container that hands out shared objects by type and optional name. Each test fills its
// own ServiceLocator, so registrations cannot leak between tests. Registrations come first and
// lookups follow. The reset test then awaits an asynchronous teardown whose dispose callbacks
// write into one log, and that log shows both the order and which instances existed.
struct Named {
  explicit Named(QString n) : name(std::move(n)) {}
  QString name;
};
struct Other {};
struct Pair {
  QString a, b;
};

// The name is taken by value so that the coroutine keeps its own copy. The log is only pointed to,
// so it must outlive the awaited task.
Task<void> recordDispose(QStringList* log, QString name) {
  log->append(name);
  co_return;
}

TEST(ServiceLocator, lazySingletonIsBuiltOnceOnFirstLookup) {
  ServiceLocator locator;
  int built = 0;
  locator.registerLazySingleton<Named>([&] {
    ++built;
    return std::make_shared<Named>(QStringLiteral("lazy"));
  });
  // Registering must not run the builder. An eager build would still pass the count of 1 below.
  EXPECT_EQ(built, 0);
  auto first = locator.get<Named>();
  auto second = locator.get<Named>();
  EXPECT_EQ(built, 1);
  EXPECT_EQ(first.get(), second.get());
}

TEST(ServiceLocator, factoriesBuildPerLookupAndTakeParameters) {
  ServiceLocator locator;
  locator.registerFactory<Other>([] { return std::make_shared<Other>(); });
  locator.registerFactoryParam2<Pair>([](QString a, QString b) { return std::make_shared<Pair>(Pair{a, b}); });
  // Both temporaries live until the comparison is done, so equal addresses could only mean a
  // shared object.
  EXPECT_NE(locator.get<Other>().get(), locator.get<Other>().get());
  auto pair = locator.get<Pair>(QStringLiteral("ctx-1"), QStringLiteral("ana@x.com"));
  EXPECT_EQ(pair->a, QStringLiteral("ctx-1"));
  EXPECT_EQ(pair->b, QStringLiteral("ana@x.com"));
}

TEST(ServiceLocator, namedInstancesAreSeparateFromTheUnnamedOne) {
  ServiceLocator locator;
  locator.registerSingleton(std::make_shared<Named>(QStringLiteral("main")));
  // The empty braces stand for "no dispose callback", so that the name lands in the third
  // argument.
  locator.registerSingleton(std::make_shared<Named>(QStringLiteral("auth")), {}, QStringLiteral("authentication"));
  EXPECT_EQ(locator.get<Named>()->name, QStringLiteral("main"));
  EXPECT_EQ(locator.get<Named>(QStringLiteral("authentication"))->name, QStringLiteral("auth"));
  EXPECT_TRUE(locator.isRegistered<Named>(QStringLiteral("authentication")));
  EXPECT_FALSE(locator.isRegistered<Named>(QStringLiteral("updates")));
  EXPECT_FALSE(locator.isRegistered<Other>());
  EXPECT_THROW(locator.get<Other>(), ServiceLocatorError);
  // A second unnamed registration of the same type is refused and does not replace "main".
  EXPECT_THROW(locator.registerSingleton(std::make_shared<Named>(QStringLiteral("again"))), ServiceLocatorError);
}

TEST(ServiceLocator, resetDisposesExistingInstancesInReverseOrderAndSkipsUnbuiltLazies) {
  ServiceLocator locator;
  QStringList log;
  auto dispose = [&log](QString name) {
    return [&log, name](std::shared_ptr<Named>) { return recordDispose(&log, name); };
  };
  locator.registerSingleton(std::make_shared<Named>(QStringLiteral("first")), ServiceLocator::Dispose<Named>(dispose(QStringLiteral("first"))));
  locator.registerLazySingleton<Named>([] { return std::make_shared<Named>(QStringLiteral("never")); },
                                       dispose(QStringLiteral("never")), QStringLiteral("never"));
  locator.registerLazySingleton<Named>([] { return std::make_shared<Named>(QStringLiteral("built")); },
                                       dispose(QStringLiteral("built")), QStringLiteral("built"));
  locator.registerSingleton(std::make_shared<Named>(QStringLiteral("last")), ServiceLocator::Dispose<Named>(dispose(QStringLiteral("last"))),
                            QStringLiteral("last"));
  // "built" comes to life here, after "last" was registered, yet it is disposed of after "last".
  // The reset therefore reverses the order of registration, not of construction.
  locator.get<Named>(QStringLiteral("built"));

  test::await(locator.reset());
  EXPECT_EQ(log, (QStringList{QStringLiteral("last"), QStringLiteral("built"), QStringLiteral("first")}));
  EXPECT_EQ(locator.size(), 0u);
  EXPECT_FALSE(locator.isRegistered<Named>());
}

}  // namespace
}  // namespace qv
