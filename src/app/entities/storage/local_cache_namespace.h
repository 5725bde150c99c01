// The namespaces of the local cache and their stored names.
#pragma once

#include <QString>

#include <array>

namespace qv {

enum class LocalCacheNamespace { apps, appSnapshots, appContexts, trackedKeywords, metrics, histories, ratings, catalogs };

inline constexpr std::array<LocalCacheNamespace, 8> kAllLocalCacheNamespaces = {
    LocalCacheNamespace::apps,      LocalCacheNamespace::appSnapshots, LocalCacheNamespace::appContexts,
    LocalCacheNamespace::trackedKeywords, LocalCacheNamespace::metrics, LocalCacheNamespace::histories,
    LocalCacheNamespace::ratings,   LocalCacheNamespace::catalogs};

class LocalCacheNamespaceStorage {
 public:
  // The name a namespace is stored under, exactly as the enumerator is spelled.
  static QString name(LocalCacheNamespace ns);
  // Exact, case-sensitive inverse of name(); throws StorageFormatError for anything else.
  static LocalCacheNamespace parse(const QString& text);
  // Catalog entries are shared by every user of the machine; all other namespaces are per user.
  static bool isGlobal(LocalCacheNamespace ns) { return ns == LocalCacheNamespace::catalogs; }
};

}  // namespace qv
