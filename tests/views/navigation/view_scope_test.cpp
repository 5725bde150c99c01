// Provided holders: nearest provider wins, lazy creation, release in reverse creation order.
#include "core/cubit.h"
#include "views/navigation/view_scope.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace qv {
namespace {

// Exercises how holders attached to widgets are found from a descendant, made on first request and
// closed with their widget. The two cubit types share one plain state, and each writes its name to
// a list outside it when closed, so a test can still read the closing order after the holders are
// gone. Closing and deleting are separate steps here: the log fills as the widget dies, while the
// objects go once the deferred deletes are sent.
struct Counter {
  bool operator==(const Counter&) const = default;
  int value = 0;
};

class CounterCubit final : public Cubit<Counter> {
 public:
  // The log is borrowed and must outlive the cubit, since close() writes through the pointer.
  CounterCubit(QString name, QStringList* closedLog) : Cubit<Counter>({}), m_name(std::move(name)), m_log(closedLog) {}
  void close() override {
    // Logged before the base closes, so the list keeps the order in which the close calls began.
    m_log->append(m_name);
    Cubit<Counter>::close();
  }

 private:
  QString m_name;
  QStringList* m_log;
};

class OtherCubit final : public Cubit<Counter> {
 public:
  OtherCubit(QStringList* closedLog) : Cubit<Counter>({}), m_log(closedLog) {}
  void close() override {
    m_log->append(QStringLiteral("other"));
    Cubit<Counter>::close();
  }

 private:
  QStringList* m_log;
};

TEST(ViewScopeTest, NearestProviderWinsAndMissingIsNull) {
  QStringList log;
  QWidget root;
  auto* middle = new QWidget(&root);
  auto* leaf = new QWidget(middle);
  // Declared after root, so both cubits die before it; the window's teardown must not touch its
  // borrowed holders.
  CounterCubit outer(QStringLiteral("outer"), &log);
  CounterCubit inner(QStringLiteral("inner"), &log);
  provideBorrowed<CounterCubit>(&root, &outer);
  EXPECT_EQ(lookup<CounterCubit>(leaf), &outer);
  provideBorrowed<CounterCubit>(middle, &inner);
  EXPECT_EQ(lookup<CounterCubit>(leaf), &inner);
  EXPECT_EQ(lookup<CounterCubit>(&root), &outer);
  EXPECT_EQ(lookup<OtherCubit>(leaf), nullptr);
  EXPECT_THROW(read<OtherCubit>(leaf), std::logic_error);
}

TEST(ViewScopeTest, LazyHoldersAreCreatedOnceAndReleasedInReverseOrderWithTheirWidget) {
  QStringList log;
  int made = 0;
  QPointer<CounterCubit> counter;
  QPointer<OtherCubit> other;
  {
    auto root = std::make_unique<QWidget>();
    provideLazy<CounterCubit>(root.get(), [&] {
      ++made;
      return new CounterCubit(QStringLiteral("counter"), &log);
    });
    provideLazy<OtherCubit>(root.get(), [&] { return new OtherCubit(&log); });
    EXPECT_EQ(made, 0);
    // Asks without creating; a lookup here would run the factory and hide a holder made too early.
    EXPECT_EQ(ViewScope::existing(root.get())->findCreated(typeid(CounterCubit)), nullptr);
    counter = lookup<CounterCubit>(root.get());
    EXPECT_EQ(lookup<CounterCubit>(root.get()), counter.data());
    other = lookup<OtherCubit>(root.get());
    EXPECT_EQ(made, 1);
    // A borrowed holder is neither closed nor deleted.
    CounterCubit borrowed(QStringLiteral("borrowed"), &log);
    auto* child = new QWidget(root.get());
    provideBorrowed<CounterCubit>(child, &borrowed);
    // No event loop runs inside this block, so the child goes with root, after the borrowed cubit
    // has left scope.
    child->deleteLater();
  }
  EXPECT_EQ(log, (QStringList{QStringLiteral("other"), QStringLiteral("counter")}));
  EXPECT_TRUE(counter);  // deleted from the event loop
  // Deferred deletes are requested by type, which delivers them without a running event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(counter);
  EXPECT_FALSE(other);
}

TEST(ViewScopeTest, ANeverUsedLazyHolderIsNeverCreated) {
  int made = 0;
  {
    QWidget root;
    provideLazy<CounterCubit>(&root, [&] {
      ++made;
      return static_cast<CounterCubit*>(nullptr);
    });
  }
  EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace qv
