/*
 * Remembers the ETag and body of covered 200 answers, offers the tag on the next matching request
 * and answers a 304 from the stored body. The response step derives its key again from the request
 * the response carries, so both steps meet at the same entry without keeping anything per call.
 * The map is the one state the calls share.
 */
#include "services/http/interceptors/conditional_http_cache_service.h"

#include <QStringList>

#include <algorithm>

namespace qv {

bool ConditionalHttpCacheService::isCovered(const HttpRequest& request) {
  return request.method.toUpper() == QLatin1String("GET") &&
         (request.path.contains(QLatin1String("/catalogs/")) || request.path.endsWith(QLatin1String("/snapshot/")));
}

QString ConditionalHttpCacheService::cacheKey(const HttpRequest& request) {
  QList<HttpQuery::Parameter> parameters = request.query.parameters();
  // Stable, so parameters of the same name keep their given order: "b=2&a=1&a=0" becomes
  // "a=1&a=0&b=2".
  std::stable_sort(parameters.begin(), parameters.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
  QStringList pairs;
  // A list value reads as on the wire: its name repeated once per value, in order.
  for (const auto& parameter : parameters) {
    for (const QString& value : parameter.values) pairs.append(parameter.name + QLatin1Char('=') + value);
  }
  return request.path + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

Task<RequestStep> ConditionalHttpCacheService::onRequest(HttpRequest request) {
  if (isCovered(request)) {
    const auto entry = m_entries.constFind(cacheKey(request));
    if (entry != m_entries.cend()) request.headers.set(QStringLiteral("If-None-Match"), entry->etag);
  }
  co_return RequestStep::next(std::move(request));
}

Task<ResponseStep> ConditionalHttpCacheService::onResponse(HttpResponse response) {
  if (!isCovered(response.request)) co_return ResponseStep::next(std::move(response));
  const QString key = cacheKey(response.request);

  if (response.statusCode == 304) {
    // No entry: the cache was emptied while the conditional request was out; the 304 goes on.
    const auto entry = m_entries.constFind(key);
    if (entry != m_entries.cend()) {
      // Just the status code and the body are replaced; the headers stay those of the 304. The
      // body is shared with the entry, not copied.
      response.statusCode = 200;
      response.data = entry->data;
    }
  } else if (response.statusCode == 200) {
    const std::optional<QString> etag = response.headers.value(QStringLiteral("etag"));
    // A 200 without an ETag or with a null body leaves an older entry in place; a complete one
    // replaces it.
    if (etag && response.data && !response.data->is_null()) m_entries.insert(key, CacheEntry{*etag, response.data});
  }
  co_return ResponseStep::next(std::move(response));
}

Task<void> ConditionalHttpCacheService::clearProtectedData() {
  m_entries.clear();
  co_return;
}

Task<void> ConditionalHttpCacheService::preserveAllowedDrafts() { co_return; }

}  // namespace qv
