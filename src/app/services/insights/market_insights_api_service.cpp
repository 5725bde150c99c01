// One request per endpoint; the calls hold the client, never this object, once they have started.
#include "services/insights/market_insights_api_service.h"

#include "core/utc_time.h"
#include "services/http/http_path.h"

#include <array>
#include <charconv>

namespace qv {
namespace {

// The common part ends in a slash, so `path` must start without one: "ratings/" gives
// "/api/v1/desktop/insights/ratings/".
QString insightsEndpoint(const char* path) { return QStringLiteral("/api/v1/desktop/insights/") + QLatin1String(path); }

// `pattern` under the common beginning, with its one {} filled by the encoded uuid.
QString insightsEndpointOf(const char* pattern, const QString& uuid) { return encodedPath(insightsEndpoint(pattern), {uuid}); }

// Every date sent from here passes through this function, so all of them share one format and one
// range check. It runs while the query is being built, which is why a bad date fails before the
// request exists.
QString dateText(Instant instant) { return UtcEpochSeconds::fromDateTime(instant).iso8601(); }

// An absent date adds no key at all, rather than a key with empty text.
void addDate(HttpQuery& query, const char* name, const std::optional<Instant>& value) {
  if (value) query.add(QLatin1String(name), dateText(*value));
}

// Zero counts as a value: a popularity of 0 goes out as "0" and a difficulty of 0 as "0.0". Only
// an absent bound is left out.
void addFilters(HttpQuery& query, const std::optional<int>& minPopularity, const std::optional<double>& maxDifficulty) {
  if (minPopularity) query.add(QStringLiteral("min_popularity"), QString::number(*minPopularity));
  if (maxDifficulty) query.add(QStringLiteral("max_difficulty"), decimalQueryText(*maxDifficulty));
}

}  // namespace

// to_chars without a format picks the shorter of the plain and exponent forms, whatever the
// locale. So 40 becomes "40" and then "40.0", while 100000 becomes "1e+05" and then "1.0e+05".
QString decimalQueryText(double value) {
  // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so 32
  // are enough.
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // to_chars writes no terminating zero, so the length has to come from the returned end.
  QString text = QString::fromLatin1(buffer.data(), error == std::errc() ? end - buffer.data() : 0);
  if (text.contains(QLatin1Char('e'))) {
    // Exponent forms keep their mantissa's point: 1e+21 → 1.0e+21.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    // A mantissa that already has a point stays as it is: 2.5e-07 is returned unchanged.
    if (!text.left(e).contains(QLatin1Char('.'))) text.insert(e, QStringLiteral(".0"));
    return text;
  }
  // Infinity and not-a-number have neither point nor exponent, so without these checks they would
  // become "inf.0" and "nan.0".
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
    text += QStringLiteral(".0");
  return text;
}

MarketInsightsApiService::MarketInsightsApiService(std::shared_ptr<HttpClient> client,
                                                   std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

// Parameters are taken by value, here and in the other calls, because a coroutine may outlive its
// caller's arguments; a reference could dangle after the first wait.
Task<SuggestionPageDto> MarketInsightsApiService::suggestions(QString contextUuid, QString sourceAppUuid,
                                                              std::optional<int> minPopularity,
                                                              std::optional<double> maxDifficulty, QString ordering,
                                                              int page, int pageSize) {
  HttpQuery query;
  query.add(QStringLiteral("market_context_uuid"), contextUuid);
  query.add(QStringLiteral("source_app_uuid"), sourceAppUuid);
  addFilters(query, minPopularity, maxDifficulty);
  query.add(QStringLiteral("ordering"), ordering);
  // Fixed, not a parameter: callers cannot ask for ideas that are already tracked.
  query.add(QStringLiteral("exclude_tracked"), QStringLiteral("true"));
  query.add(QStringLiteral("page"), QString::number(page));
  query.add(QStringLiteral("page_size"), QString::number(pageSize));
  // The client is handed over before the first wait and no member is used after it.
  co_return co_await decodedAnswer<SuggestionPageDto>(m_client, getRequest(insightsEndpoint("suggestions/"), std::move(query)));
}

Task<SuggestionPageDto> MarketInsightsApiService::extractKeywords(QString trackedKeywordUuid, QString sourceAppUuid,
                                                                  std::optional<int> minPopularity,
                                                                  std::optional<double> maxDifficulty,
                                                                  QString ordering, int page, int pageSize) {
  // The path is built first, so a uuid that cannot be a segment throws before the rest is
  // assembled.
  const QString path = insightsEndpointOf("keywords/{}/competitor-terms/", trackedKeywordUuid);
  HttpQuery query;
  query.add(QStringLiteral("source_app_uuid"), sourceAppUuid);
  addFilters(query, minPopularity, maxDifficulty);
  query.add(QStringLiteral("ordering"), ordering);
  query.add(QStringLiteral("page"), QString::number(page));
  query.add(QStringLiteral("page_size"), QString::number(pageSize));
  co_return co_await decodedAnswer<SuggestionPageDto>(m_client, getRequest(path, std::move(query)));
}

Task<RankingAppsPanelDto> MarketInsightsApiService::opportunityRankingApps(QString trackedKeywordUuid,
                                                                           QString contextUuid, Instant day,
                                                                           int page) {
  const QString path = insightsEndpointOf("opportunities/{}/apps/", trackedKeywordUuid);
  HttpQuery query;
  query.add(QStringLiteral("market_context_uuid"), contextUuid);
  // The day is required, so it skips addDate and its key is always sent.
  query.add(QStringLiteral("day"), dateText(day));
  query.add(QStringLiteral("page"), QString::number(page));
  // The service reports this same constant in its diagnostics, so the two agree as long as both
  // use it.
  query.add(QStringLiteral("page_size"), QString::number(kFixedPageSize));
  co_return co_await decodedAnswer<RankingAppsPanelDto>(m_client, getRequest(path, std::move(query)));
}

Task<RankingAppsPanelDto> MarketInsightsApiService::rankingApps(QString trackedKeywordUuid, int page) {
  const QString path = insightsEndpointOf("rankings/apps/{}/", trackedKeywordUuid);
  HttpQuery query;
  // Keyword and paging are the whole request; it takes neither a context nor a date.
  query.add(QStringLiteral("page"), QString::number(page));
  query.add(QStringLiteral("page_size"), QString::number(kFixedPageSize));
  co_return co_await decodedAnswer<RankingAppsPanelDto>(m_client, getRequest(path, std::move(query)));
}

Task<CompetitorDashboardDto> MarketInsightsApiService::competitors(QString contextUuid, std::optional<Instant> from,
                                                                   std::optional<Instant> to) {
  HttpQuery query;
  query.add(QStringLiteral("market_context_uuid"), contextUuid);
  // The range ends are independent: with only `from` set, from_date goes out alone.
  addDate(query, "from_date", from);
  addDate(query, "to_date", to);
  co_return co_await decodedAnswer<CompetitorDashboardDto>(m_client, getRequest(insightsEndpoint("competitors/"), std::move(query)));
}

Task<void> MarketInsightsApiService::addCompetitor(QString contextUuid, QString trackedAppUuid) {
  // Same path as the competitors query; only the method tells adding from reading.
  HttpRequest request{.method = QStringLiteral("POST"), .path = insightsEndpoint("competitors/")};
  request.body = JsonOut().put("market_context_uuid", contextUuid).put("tracked_app_uuid", trackedAppUuid).json();
  // The answer is dropped, but an exception from sending still reaches the caller.
  co_await m_client->send(std::move(request));
}

Task<RankingChartDto> MarketInsightsApiService::rankingHistory(QString contextUuid, QList<QString> keywordUuids,
                                                               std::optional<Instant> from,
                                                               std::optional<Instant> to) {
  HttpQuery query;
  query.add(QStringLiteral("market_context_uuid"), contextUuid);
  // The key is repeated for each uuid in list order: "a" and "b" give keyword_uuids=a and
  // keyword_uuids=b. An empty list adds no key.
  for (const QString& uuid : keywordUuids) query.add(QStringLiteral("keyword_uuids"), uuid);
  addDate(query, "from_date", from);
  addDate(query, "to_date", to);
  co_return co_await decodedAnswer<RankingChartDto>(m_client, getRequest(insightsEndpoint("rankings/history/"), std::move(query)));
}

Task<RatingsSummaryDto> MarketInsightsApiService::ratings(QString contextUuid, std::optional<Instant> from,
                                                          std::optional<Instant> to, QString search, QString ordering,
                                                          QString metric, std::optional<QString> storefront,
                                                          int page) {
  HttpQuery query;
  query.add(QStringLiteral("market_context_uuid"), contextUuid);
  addDate(query, "from_date", from);
  addDate(query, "to_date", to);
  // The search text has no absent state, so it is added even when empty.
  query.add(QStringLiteral("search"), search);
  query.add(QStringLiteral("ordering"), ordering);
  query.add(QStringLiteral("metric"), metric);
  // Without a storefront the key is left out. The "all" that the service puts in its cache key for
  // this case is not sent.
  query.addIfPresent(QStringLiteral("storefront"), storefront);
  query.add(QStringLiteral("page"), QString::number(page));
  query.add(QStringLiteral("page_size"), QString::number(kFixedPageSize));
  co_return co_await decodedAnswer<RatingsSummaryDto>(m_client, getRequest(insightsEndpoint("ratings/"), std::move(query)));
}

}  // namespace qv
