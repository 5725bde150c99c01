// Row of the local cache table, as stored: names and times in the form the database keeps them.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct LocalCacheEntryDbo {
  std::int64_t id = 0;  // 0 for a row not stored yet
  QString storageKey;
  QString cacheNamespace;  // the namespace's name
  QString resourceKey;
  std::optional<QString> ownerUserId;
  QString payload;
  std::int64_t cachedAtEpochSeconds = 0;
  std::int64_t expiresAtEpochSeconds = 0;
  std::optional<QString> syncToken;
  std::optional<std::int64_t> sourceUpdatedAtEpochSeconds;

  bool operator==(const LocalCacheEntryDbo&) const = default;
};

}  // namespace qv
