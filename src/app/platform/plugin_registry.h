// The seam between the host program and the library: the host asks for one registrar per native
// plug-in, in a fixed order, and each plug-in publishes the interface it serves. Header-only so
// the host can use it without linking the library.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

namespace qv {

class PluginRegistry;

class PluginRegistrar {
 public:
  PluginRegistrar(PluginRegistry& registry, QString pluginName)
      : m_registry(registry), m_pluginName(std::move(pluginName)) {}

  const QString& pluginName() const { return m_pluginName; }

  // Makes `plugin` the implementation of its interface (the interface names its channel).
  template <typename Interface>
  void publish(std::shared_ptr<Interface> plugin);

 private:
  PluginRegistry& m_registry;
  QString m_pluginName;
};

class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;

  // One registrar per plug-in, keyed by the plug-in's class name; the request order is kept.
  virtual PluginRegistrar registrarFor(const QString& pluginName) {
    m_order.append(pluginName);
    return PluginRegistrar(*this, pluginName);
  }

  const QStringList& registrationOrder() const { return m_order; }

  template <typename Interface>
  void publish(std::shared_ptr<Interface> plugin) {
    m_plugins[Interface::kChannel] = std::move(plugin);
  }

  // The published implementation of `Interface`, or null when no plug-in serves it.
  template <typename Interface>
  std::shared_ptr<Interface> plugin() const {
    auto it = m_plugins.find(Interface::kChannel);
    if (it == m_plugins.end()) return nullptr;
    return std::static_pointer_cast<Interface>(it->second);
  }

 private:
  QStringList m_order;
  // Keyed by channel name rather than type identity: the host and the library are separate
  // modules.
  std::map<std::string, std::shared_ptr<void>> m_plugins;
};

template <typename Interface>
void PluginRegistrar::publish(std::shared_ptr<Interface> plugin) {
  m_registry.publish<Interface>(std::move(plugin));
}

}  // namespace qv
