/*
 * Stores, finds and tears down the type-erased registrations that the typed calls in the header
 * produce. One container owns them in registration order and the other indexes them by key, so the
 * two must change together. Both are emptied before the first dispose step is awaited.
 */
#include "core/service_locator.h"

namespace qv {

std::string ServiceLocator::describe(const Key& k) {
  std::string text = k.type.name();
  if (!k.name.isEmpty()) text += " (" + k.name.toStdString() + ")";
  return text;
}

void ServiceLocator::add(Key k, Registration r) {
  if (m_index.count(k)) throw ServiceLocatorError("Already registered: " + describe(k));
  m_registrations.push_back(std::make_unique<Registration>(std::move(r)));
  m_index.emplace(k, m_registrations.back().get());
}

ServiceLocator::Registration& ServiceLocator::find(const Key& k) {
  auto it = m_index.find(k);
  if (it == m_index.end()) throw ServiceLocatorError("Not registered: " + describe(k));
  return *it->second;
}

Task<void> ServiceLocator::reset() {
  // Take the registrations out first so a dispose step cannot observe a half-torn locator.
  auto registrations = std::move(m_registrations);
  m_registrations.clear();
  m_index.clear();
  // Later services may depend on earlier ones, so they are disposed first.
  for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
    auto& r = **it;
    if (r.instance && r.dispose) co_await r.dispose(r.instance);
  }
}

ServiceLocator& serviceLocator() {
  static ServiceLocator locator;
  return locator;
}

}  // namespace qv
