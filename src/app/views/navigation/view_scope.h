// State holders and other objects that a widget provides to everything below it. A view finds
// what it needs by walking up its parent widgets, so a page never reaches for globals and a
// subtree that goes takes the holders it created with it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace qv {

class ViewScope final : public QObject {
  Q_OBJECT

 public:
  using Factory = std::function<QObject*()>;

  // The scope attached to `owner`, created on first use; it lives as long as the widget.
  static ViewScope* of(QWidget* owner);
  // The scope attached to `owner`, or null.
  static ViewScope* existing(const QWidget* owner);

  ~ViewScope() override;

  // `object` stays owned by the caller; the scope only hands it out.
  void provideBorrowed(std::type_index type, QObject* object);
  // Created at the first lookup; when the scope goes a state holder is closed, then deleted.
  void provideOwned(std::type_index type, Factory factory);
  // Created now, owned as above.
  void provideOwnedNow(std::type_index type, Factory factory);

  bool provides(std::type_index type) const { return m_entries.contains(type); }
  // The object provided for `type`, created now if it is a lazy one; null when not provided here.
  QObject* find(std::type_index type);
  // The object provided for `type` when it was already created; never creates it.
  QObject* findCreated(std::type_index type) const;

 private:
  explicit ViewScope(QWidget* owner);

  struct Entry {
    Factory factory;
    QPointer<QObject> object;
    bool owned = false;
    int order = 0;  // creation order, for release in reverse
  };
  std::unordered_map<std::type_index, Entry> m_entries;
  int m_created = 0;
};

// Provides `object` (not owned) to the subtree of `owner`.
template <typename T>
void provideBorrowed(QWidget* owner, T* object) {
  ViewScope::of(owner)->provideBorrowed(typeid(T), object);
}

// Provides a holder created by `make` at first use and released with the subtree.
template <typename T, typename Make>
void provideLazy(QWidget* owner, Make make) {
  ViewScope::of(owner)->provideOwned(typeid(T), [make = std::move(make)]() -> QObject* { return make(); });
}

// Provides a holder created at once and released with the subtree.
template <typename T>
T* provideNow(QWidget* owner, T* object) {
  ViewScope::of(owner)->provideOwnedNow(typeid(T), [object]() -> QObject* { return object; });
  return object;
}

// The nearest `T` provided at `from` or above it (the widget itself included), created if lazy;
// null when nothing above provides one.
template <typename T>
T* lookup(const QWidget* from) {
  for (const QWidget* widget = from; widget; widget = widget->parentWidget()) {
    if (ViewScope* scope = ViewScope::existing(widget); scope && scope->provides(typeid(T))) {
      return static_cast<T*>(scope->find(typeid(T)));
    }
  }
  return nullptr;
}

// As `lookup`, but a missing holder is a programming error.
template <typename T>
T& read(const QWidget* from) {
  if (T* found = lookup<T>(from)) return *found;
  throw std::logic_error("No provider above this widget for the requested holder");
}

}  // namespace qv
