// The process-wide registry of services: singletons, lazy singletons, factories (with none,
// one or two text parameters) and named instances, with dispose steps run on reset.
#pragma once

#include "core/task.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace qv {

// Signals a wiring mistake: a duplicate key, an unregistered one, the wrong kind of lookup or a
// circular construction.
class ServiceLocatorError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Each register call fills one part of a Registration and files it under type and name; the
// lookups then go by which part is set. Pointers are held as void, and casting back is valid
// because the T in the key is also the T the pointer was stored from. A service registered as an
// interface is therefore found only through that interface, not through its concrete class.
class ServiceLocator {
 public:
  template <typename T>
  using Dispose = std::function<Task<void>(std::shared_ptr<T>)>;

  template <typename T>
  void registerSingleton(std::shared_ptr<T> instance, Dispose<T> dispose = {}, const QString& name = {}) {
    Registration r;
    r.instance = instance;
    r.dispose = wrapDispose<T>(std::move(dispose));
    add(key<T>(name), std::move(r));
  }

  template <typename T>
  void registerLazySingleton(std::function<std::shared_ptr<T>()> create, Dispose<T> dispose = {},
                             const QString& name = {}) {
    Registration r;
    // Converting to shared_ptr<void> keeps the original deleter, so the object is still destroyed
    // as what it was created as.
    r.create = [create = std::move(create)]() -> std::shared_ptr<void> { return create(); };
    r.dispose = wrapDispose<T>(std::move(dispose));
    add(key<T>(name), std::move(r));
  }

  template <typename T>
  void registerFactory(std::function<std::shared_ptr<T>()> create, const QString& name = {}) {
    // There is no dispose step to set, since the locator keeps no reference to what a factory
    // makes.
    Registration r;
    r.factory = [create = std::move(create)]() -> std::shared_ptr<void> { return create(); };
    add(key<T>(name), std::move(r));
  }

  template <typename T>
  void registerFactoryParam(std::function<std::shared_ptr<T>(QString)> create, const QString& name = {}) {
    Registration r;
    r.factory1 = [create = std::move(create)](QString a) -> std::shared_ptr<void> { return create(std::move(a)); };
    add(key<T>(name), std::move(r));
  }

  template <typename T>
  void registerFactoryParam2(std::function<std::shared_ptr<T>(QString, QString)> create, const QString& name = {}) {
    Registration r;
    r.factory2 = [create = std::move(create)](QString a, QString b) -> std::shared_ptr<void> {
      return create(std::move(a), std::move(b));
    };
    add(key<T>(name), std::move(r));
  }

  template <typename T>
  bool isRegistered(const QString& name = {}) const {
    return m_index.count(key<T>(name)) > 0;
  }

  // Singletons and lazy singletons give their one instance; factories a new one per call.
  template <typename T>
  std::shared_ptr<T> get(const QString& name = {}) {
    // The reference stays valid while create runs, even if create registers more services, because
    // each Registration has its own heap block.
    auto& r = find(key<T>(name));
    if (r.factory) return std::static_pointer_cast<T>(r.factory());
    if (!r.instance && r.create) {
      // A create that asks for its own service, directly or through others, finds the flag still
      // set; without this check it would recurse without end.
      if (r.creating) throw ServiceLocatorError("Circular construction of " + describe(key<T>(name)));
      r.creating = true;
      try {
        r.instance = r.create();
      } catch (...) {
        // Cleared so that a later get can try again instead of reporting a cycle that is not
        // there.
        r.creating = false;
        throw;
      }
      r.creating = false;
    }
    // Reached for a null singleton, a create that returned null, or a key registered with a
    // parameter factory. A null from create is not remembered, so the next get calls create again.
    if (!r.instance) throw ServiceLocatorError("No instance for " + describe(key<T>(name)));
    return std::static_pointer_cast<T>(r.instance);
  }

  // Two strings select this overload and are passed on as parameters, whereas a single string
  // given to get is the name.
  template <typename T>
  std::shared_ptr<T> get(const QString& a, const QString& b, const QString& name = {}) {
    auto& r = find(key<T>(name));
    if (!r.factory2) throw ServiceLocatorError("Not a two-parameter factory: " + describe(key<T>(name)));
    return std::static_pointer_cast<T>(r.factory2(a, b));
  }

  // Has a name of its own because get with one string already means a named lookup.
  template <typename T>
  std::shared_ptr<T> getWith(const QString& a, const QString& name = {}) {
    auto& r = find(key<T>(name));
    if (!r.factory1) throw ServiceLocatorError("Not a one-parameter factory: " + describe(key<T>(name)));
    return std::static_pointer_cast<T>(r.factory1(a));
  }

  // Runs the dispose step of every existing instance in reverse registration order, awaiting
  // each, then drops every registration. Lazy singletons never built are not disposed.
  Task<void> reset();

  std::size_t size() const { return m_registrations.size(); }

 private:
  // Type is compared first and then name, so the unnamed service and the named ones of a type are
  // separate entries.
  struct Key {
    std::type_index type;
    QString name;
    bool operator<(const Key& o) const {
      if (type != o.type) return type < o.type;
      return name < o.name;
    }
  };
  // A singleton sets instance, a lazy one create and, once built, instance too; a factory sets
  // just one of the three factory members.
  struct Registration {
    std::shared_ptr<void> instance;
    std::function<std::shared_ptr<void>()> create;
    std::function<std::shared_ptr<void>()> factory;
    std::function<std::shared_ptr<void>(QString)> factory1;
    std::function<std::shared_ptr<void>(QString, QString)> factory2;
    std::function<Task<void>(std::shared_ptr<void>)> dispose;
    bool creating = false;
  };

  template <typename T>
  static Key key(const QString& name) {
    return Key{std::type_index(typeid(T)), name};
  }

  template <typename T>
  static std::function<Task<void>(std::shared_ptr<void>)> wrapDispose(Dispose<T> dispose) {
    // An empty step stays empty so that reset can skip it; wrapped in the lambda, it would look
    // callable.
    if (!dispose) return {};
    return [dispose = std::move(dispose)](std::shared_ptr<void> p) -> Task<void> {
      return dispose(std::static_pointer_cast<T>(p));
    };
  }

  static std::string describe(const Key& k);
  void add(Key k, Registration r);
  Registration& find(const Key& k);

  // Owns the registrations, in the order that reset walks backwards.
  std::vector<std::unique_ptr<Registration>> m_registrations;
  std::map<Key, Registration*> m_index;
};

// The single locator of the process.
ServiceLocator& serviceLocator();

}  // namespace qv
