// A local cache that keeps nothing: every read misses and every write or invalidation is
// accepted, for code that must be given a cache but whose test does not look at it.
#pragma once

#include "services/storage/local_cache_service.h"

namespace qv::test {

class NullLocalCacheService final : public LocalCacheService {
 public:
  Task<void> put(LocalCacheEntryBo) override { co_return; }
  Task<LocalCacheReadBo> read(LocalCacheNamespace, std::optional<QString>, QString, bool) override {
    co_return LocalCacheReadBo{};
  }
  Task<void> invalidate(LocalCacheNamespace, QString) override { co_return; }
  Task<void> clearPrivateData() override { co_return; }
  Task<void> removeOtherOwners(QString) override { co_return; }
};

}  // namespace qv::test
