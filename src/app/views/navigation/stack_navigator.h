// The navigator of the root view: a stack of pages over one QStackedWidget, routes made by name
// through a factory, and observers told of every change.
#pragma once

#include "views/navigation/navigator_observer.h"
#include "views/navigation/route_navigator.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QStackedWidget;

namespace qv {

// A route as the factory answers it: the name it is known by (which may differ from the name
// asked for) and the builder of its page, called with the page's parent when it is shown.
struct NavigatorRoute {
  QString name;
  // May answer null; the page is then an empty box.
  std::function<QWidget*(QWidget* parent)> buildPage;
};

class StackNavigator final : public RouteNavigator {
  Q_OBJECT

 public:
  // Every name is turned into a route by `factory`, which always answers one.
  using RouteFactory = std::function<NavigatorRoute(const QString& requested)>;

  // The navigator belongs to its view, which `parent` receives.
  StackNavigator(RouteFactory factory, QWidget* parent);
  ~StackNavigator() override;

  // The widget that shows the top page.
  QStackedWidget* view() const { return m_view; }

  void addObserver(std::shared_ptr<NavigatorObserver> observer);

  void pushNamed(const QString& name) override;
  void pushNamedAndRemoveAll(const QString& name) override;
  // Shows the page of `name` in place of the top one.
  void pushReplacementNamed(const QString& name);
  void pop() override;
  QString currentRouteName() const override;

  // Bottom first.
  QStringList routeNames() const;
  // The page of the top route, or null before the first one.
  QWidget* currentPage() const;

 private:
  struct Entry {
    QString name;
    QPointer<QWidget> page;
  };
  enum class Operation { push, pushAndRemoveAll, replace, pop };

  // A page may ask to navigate while it is being built; that runs once the current change is done.
  void run(Operation operation, const QString& name);
  void apply(Operation operation, const QString& name);
  Entry build(const QString& name);
  void show(const Entry& entry);
  void retire(Entry& entry);
  std::optional<QString> topName() const;

  RouteFactory m_factory;
  QStackedWidget* m_view;
  std::vector<Entry> m_stack;
  std::vector<std::shared_ptr<NavigatorObserver>> m_observers;
  std::deque<std::pair<Operation, QString>> m_queued;
  bool m_changing = false;
};

}  // namespace qv
