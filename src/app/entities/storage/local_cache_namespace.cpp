// Stored names of the cache namespaces.
#include "entities/storage/local_cache_namespace.h"

#include "entities/storage/storage_errors.h"

namespace qv {

QString LocalCacheNamespaceStorage::name(LocalCacheNamespace ns) {
  // There is no default case, so a compiler can warn when a new enumerator lacks a name. The empty
  // text below is left for values outside the enumeration.
  switch (ns) {
    case LocalCacheNamespace::apps: return QStringLiteral("apps");
    case LocalCacheNamespace::appSnapshots: return QStringLiteral("appSnapshots");
    case LocalCacheNamespace::appContexts: return QStringLiteral("appContexts");
    case LocalCacheNamespace::trackedKeywords: return QStringLiteral("trackedKeywords");
    case LocalCacheNamespace::metrics: return QStringLiteral("metrics");
    case LocalCacheNamespace::histories: return QStringLiteral("histories");
    case LocalCacheNamespace::ratings: return QStringLiteral("ratings");
    case LocalCacheNamespace::catalogs: return QStringLiteral("catalogs");
  }
  return {};
}

LocalCacheNamespace LocalCacheNamespaceStorage::parse(const QString& text) {
  // Compares against name(), so there is no second table to keep in step; a namespace missing from
  // kAllLocalCacheNamespaces could be stored but not read back.
  for (LocalCacheNamespace ns : kAllLocalCacheNamespaces) {
    if (name(ns) == text) return ns;
  }
  throw StorageFormatError(QStringLiteral("Unknown cache namespace."), text);
}

}  // namespace qv
