// Provided objects of one widget and their release order.
#include "views/navigation/view_scope.h"

#include "core/cubit.h"

#include <algorithm>
#include <vector>

namespace qv {
namespace {

constexpr const char* kScopeName = "qvViewScope";

}  // namespace

ViewScope::ViewScope(QWidget* owner) : QObject(owner) { setObjectName(QString::fromLatin1(kScopeName)); }

ViewScope* ViewScope::of(QWidget* owner) {
  if (ViewScope* scope = existing(owner)) return scope;
  return new ViewScope(owner);
}

ViewScope* ViewScope::existing(const QWidget* owner) {
  if (!owner) return nullptr;
  return owner->findChild<ViewScope*>(QString::fromLatin1(kScopeName), Qt::FindDirectChildrenOnly);
}

ViewScope::~ViewScope() {
  // Later holders may use earlier ones while they close, so they go first.
  std::vector<Entry*> created;
  for (auto& [type, entry] : m_entries) {
    if (entry.owned && entry.object) created.push_back(&entry);
  }
  std::sort(created.begin(), created.end(), [](const Entry* a, const Entry* b) { return a->order > b->order; });
  for (Entry* entry : created) {
    if (auto* cubit = qobject_cast<CubitBase*>(entry->object); cubit && !cubit->isClosed()) cubit->close();
    // A holder's coroutine may still be suspended inside one of its own calls: deleting it from
    // the event loop lets that call unwind first (it checks its guard after resuming).
    entry->object->deleteLater();
  }
}

void ViewScope::provideBorrowed(std::type_index type, QObject* object) {
  m_entries.insert_or_assign(type, Entry{.factory = {}, .object = object, .owned = false, .order = 0});
}

void ViewScope::provideOwned(std::type_index type, Factory factory) {
  m_entries.insert_or_assign(type, Entry{.factory = std::move(factory), .object = nullptr, .owned = true, .order = 0});
}

void ViewScope::provideOwnedNow(std::type_index type, Factory factory) {
  provideOwned(type, std::move(factory));
  find(type);
}

QObject* ViewScope::find(std::type_index type) {
  auto it = m_entries.find(type);
  if (it == m_entries.end()) return nullptr;
  Entry& entry = it->second;
  if (!entry.object && entry.factory) {
    entry.object = entry.factory();
    entry.order = ++m_created;
  }
  return entry.object;
}

QObject* ViewScope::findCreated(std::type_index type) const {
  auto it = m_entries.find(type);
  return it == m_entries.end() ? nullptr : it->second.object;
}

}  // namespace qv
