// One entry of the expiring local cache: a JSON payload under a namespace, a key and an owner.
#pragma once

#include "core/clock.h"
#include "entities/storage/local_cache_namespace.h"

#include <QString>

#include <optional>

namespace qv {

struct LocalCacheEntryBo {
  LocalCacheNamespace cacheNamespace = LocalCacheNamespace::apps;
  QString resourceKey;
  QString payload;  // JSON text
  std::optional<QString> ownerUserId;  // none only for global catalog entries
  Instant cachedAt;
  Instant expiresAt;  // fresh strictly before this instant
  std::optional<QString> syncToken;
  std::optional<Instant> sourceUpdatedAt;

  // An entry expiring exactly now is already stale.
  bool isStaleAt(Instant now) const { return !(expiresAt > now); }

  bool operator==(const LocalCacheEntryBo&) const = default;
};

}  // namespace qv
