// In-memory ETag cache of the slow-changing backend resources (paths containing "/catalogs/" or
// ending in "/snapshot/"): revalidates them with "If-None-Match" and turns the backend's 304 into
// a 200 carrying the stored body, so nothing after it in the main client's chain, nor the caller,
// sees a 304. Emptied with the signed-in user's other data.
#pragma once

#include "core/json.h"
#include "services/http/interceptor.h"
#include "services/storage/safe_draft_persistence.h"

#include <QHash>
#include <QString>

#include <memory>

namespace qv {

class ConditionalHttpCacheService final : public Interceptor, public SafeDraftPersistence {
 public:
  struct CacheEntry {
    QString etag;  // as received
    // The decoded body as the client delivered it; handed out as it is at every hit.
    std::shared_ptr<const Json> data;
  };

  Task<RequestStep> onRequest(HttpRequest request) override;
  Task<ResponseStep> onResponse(HttpResponse response) override;

  Task<void> clearProtectedData() override;
  Task<void> preserveAllowedDrafts() override;

  // A GET of a catalog or snapshot resource.
  static bool isCovered(const HttpRequest& request);
  // The path, "?", then the query parameters sorted by name as "name=value" joined by "&";
  // nothing is percent-encoded, so "?b=2&a=1" and "?a=1&b=2" share an entry.
  static QString cacheKey(const HttpRequest& request);

 private:
  QHash<QString, CacheEntry> m_entries;
};

}  // namespace qv
