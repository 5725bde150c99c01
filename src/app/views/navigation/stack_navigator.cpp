// Page stack, deferred navigation and the observer calls of the root view's navigator.
#include "views/navigation/stack_navigator.h"

#include <QStackedWidget>

namespace qv {

// Keeps named pages as a stack whose last entry is the one shown in the QStackedWidget. Navigation
// calls go through run(), which queues them, and apply(), which builds a page where one is needed,
// changes the stack, shows the new top and tells the observers. The view is the navigator's
// QObject parent, so deleting the view deletes the navigator too.
StackNavigator::StackNavigator(RouteFactory factory, QWidget* parent)
    : RouteNavigator(nullptr), m_factory(std::move(factory)), m_view(new QStackedWidget(parent)) {
  setParent(m_view);
  m_view->setObjectName(QStringLiteral("navigatorView"));
}

StackNavigator::~StackNavigator() = default;

void StackNavigator::addObserver(std::shared_ptr<NavigatorObserver> observer) {
  m_observers.push_back(std::move(observer));
}

void StackNavigator::pushNamed(const QString& name) { run(Operation::push, name); }

void StackNavigator::pushNamedAndRemoveAll(const QString& name) { run(Operation::pushAndRemoveAll, name); }

void StackNavigator::pushReplacementNamed(const QString& name) { run(Operation::replace, name); }

void StackNavigator::pop() { run(Operation::pop, {}); }

QString StackNavigator::currentRouteName() const { return topName().value_or(QString()); }

QStringList StackNavigator::routeNames() const {
  QStringList names;
  for (const Entry& entry : m_stack) names << entry.name;
  return names;
}

QWidget* StackNavigator::currentPage() const { return m_stack.empty() ? nullptr : m_stack.back().page.data(); }

void StackNavigator::run(Operation operation, const QString& name) {
  m_queued.emplace_back(operation, name);
  // A call made from a page builder or an observer only leaves its request here; the outer loop
  // runs it later, so m_stack does not change under the operation in progress. If building A asks
  // for B, A is shown and announced before B is built.
  if (m_changing) return;
  m_changing = true;
  while (!m_queued.empty()) {
    auto [next, nextName] = std::move(m_queued.front());
    m_queued.pop_front();
    try {
      apply(next, nextName);
    } catch (...) {
      // Requests waiting behind the failed one are dropped. The flag must be cleared as well, or
      // later calls would be queued and not run.
      m_queued.clear();
      m_changing = false;
      throw;
    }
  }
  m_changing = false;
}

void StackNavigator::apply(Operation operation, const QString& name) {
  const std::optional<QString> previous = topName();
  switch (operation) {
    case Operation::push: {
      m_stack.push_back(build(name));
      show(m_stack.back());
      for (const auto& observer : m_observers) observer->didPush(m_stack.back().name, previous);
      return;
    }
    case Operation::pushAndRemoveAll: {
      // Built before the stack is touched, so a factory or page builder that throws leaves the old
      // routes in place.
      Entry added = build(name);
      std::vector<Entry> removed = std::move(m_stack);
      m_stack = {added};
      show(added);
      // `previous` was read before the stack was replaced, so it still names the old top.
      for (const auto& observer : m_observers) observer->didPush(added.name, previous);
      // Top first, as they are taken off.
      for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        retire(*it);
        for (const auto& observer : m_observers) observer->didRemove(it->name);
      }
      return;
    }
    case Operation::replace: {
      if (m_stack.empty()) {
        apply(Operation::push, name);
        return;
      }
      Entry added = build(name);
      Entry old = std::move(m_stack.back());
      m_stack.back() = added;
      show(added);
      // Comes after show(), because QStackedWidget picks another page by itself when its current
      // one is removed.
      retire(old);
      for (const auto& observer : m_observers) observer->didReplace(added.name, old.name);
      return;
    }
    case Operation::pop: {
      // The bottom route stays: with one entry or none, nothing changes and no observer is called.
      if (m_stack.size() < 2) return;
      Entry popped = std::move(m_stack.back());
      m_stack.pop_back();
      show(m_stack.back());
      retire(popped);
      for (const auto& observer : m_observers) observer->didPop(popped.name, topName());
      return;
    }
  }
}

StackNavigator::Entry StackNavigator::build(const QString& name) {
  NavigatorRoute route = m_factory(name);
  QWidget* page = route.buildPage ? route.buildPage(m_view) : nullptr;
  if (!page) page = new QWidget(m_view);
  m_view->addWidget(page);
  return {std::move(route.name), page};
}

void StackNavigator::show(const Entry& entry) {
  if (entry.page) m_view->setCurrentWidget(entry.page);
}

void StackNavigator::retire(Entry& entry) {
  if (!entry.page) return;
  // The page may be the one whose handler asked for this change: it goes once that returns. It
  // stays a child of the view meanwhile, so whatever it still looks up is found.
  m_view->removeWidget(entry.page);
  entry.page->hide();
  entry.page->deleteLater();
}

std::optional<QString> StackNavigator::topName() const {
  if (m_stack.empty()) return std::nullopt;
  return m_stack.back().name;
}

}  // namespace qv
