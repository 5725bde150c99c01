// The market insights over the REST client, each operation in its guard; ratings also through the
// local cache.
#include "services/insights/django_market_insights_service.h"

#include "core/guarded.h"
#include "entities/insights/market_insights_mapper.h"

#include <exception>

namespace qv {
namespace {

using Name = DiagnosticVariableName;

// Contexts and entries are built outside the coroutines: GCC 12 miscompiles braced lists there.
DiagnosticContext insightsContext(DiagnosticAction action, QList<DiagnosticVariable> variables) {
  // The list is taken by value and moved into the context, so callers can pass a braced temporary.
  // Fields not named here keep their defaults.
  return {.area = DiagnosticArea::insights, .action = action, .variables = std::move(variables)};
}

// Records only whether a context was given: "" gives false, any other text gives true. The uuid
// itself stays out of the diagnostics, so keep it that way when adding variables.
DiagnosticVariable contextPresent(const QString& contextUuid) {
  return DiagnosticVariable(Name::contextPresent, !contextUuid.isEmpty());
}

// An absent instant gives empty text, which still fills its place in the cache key. Rounding goes
// down to the whole millisecond: 1.5 seconds after the epoch gives "1500", and half a millisecond
// before it gives "-1", not "0". Instants within the same millisecond therefore share a key.
QString millisText(const std::optional<Instant>& instant) {
  if (!instant) return QString();
  return QString::number(std::chrono::floor<std::chrono::milliseconds>(*instant).time_since_epoch().count());
}

// Stores the answer as the DTO's own JSON, not the mapped object, so the fallback in ratings can
// decode and map it exactly like a network answer. Both times come from the one `now`, which puts
// the expiry exactly 21,600 seconds, or six hours, after the caching time. The owner is a field of
// its own because the resource key does not contain it.
LocalCacheEntryBo ratingsEntry(const RatingsSummaryDto& dto, const QString& key, const QString& owner, Instant now) {
  return {.cacheNamespace = LocalCacheNamespace::metrics,
          .resourceKey = key,
          .payload = QString::fromUtf8(jsonText(dto.toJson())),
          .ownerUserId = owner,
          .cachedAt = now,
          .expiresAt = now + DjangoMarketInsightsService::kRatingsLifetime,
          .syncToken = std::nullopt,
          .sourceUpdatedAt = dto.latestDataAt};
}

}  // namespace

// Writing and reading must build the same text, so a change to the order or format of the parts
// makes entries already stored unreachable. Context "c1", page 2, ordering "storefront", no
// search, metric "m", no storefront and no range give "ratings:c1:2:storefront::m:all::".
QString DjangoMarketInsightsService::ratingsResourceKey(const QString& contextUuid, int page, const QString& ordering,
                                                        const QString& search, const QString& metric,
                                                        const std::optional<QString>& storefront,
                                                        const std::optional<Instant>& from,
                                                        const std::optional<Instant>& to) {
  const QStringList parts{QStringLiteral("ratings"), contextUuid, QString::number(page), ordering, search, metric,
                          storefront.value_or(QStringLiteral("all")), millisText(from), millisText(to)};
  // Empty parts are joined too, so every part keeps its position and a range with only a start
  // differs from one with only an end.
  return parts.join(QLatin1Char(':'));
}

// The clock is kept by reference, not owned. It must outlive this object and also any ratings call
// still running after the object is gone, since that call holds the clock's address.
DjangoMarketInsightsService::DjangoMarketInsightsService(std::shared_ptr<MarketInsightsApiService> api,
                                                         std::shared_ptr<LocalCacheService> cache, const Clock& clock)
    : m_api(std::move(api)), m_cache(std::move(cache)), m_clock(clock) {}

// Every body holds its own references to the client and the cache, so a call does not depend on
// this object once it started.

Task<Result<SuggestionPageBo>> DjangoMarketInsightsService::suggestions(QString contextUuid, int pageSize,
                                                                        QString sourceAppUuid,
                                                                        std::optional<double> maxDifficulty,
                                                                        std::optional<int> minPopularity,
                                                                        QString ordering, int page) {
  // The body is a coroutine lambda, whose captures live in the lambda object and not in the
  // coroutine's frame. It can use them after a wait only while the guard keeps that object, so
  // never start such a body from a temporary lambda. Values are captured, not `this`.
  return guarded(insightsContext(DiagnosticAction::suggestions,
                                 {DiagnosticVariable(Name::page, page), DiagnosticVariable(Name::pageSize, pageSize),
                                  contextPresent(contextUuid)}),
                 [api = m_api, contextUuid, pageSize, sourceAppUuid, maxDifficulty, minPopularity, ordering,
                  page]() -> Task<SuggestionPageBo> {
                   // The client takes the popularity bound before the difficulty bound, the
                   // reverse of this method. Both are optional numbers that convert into each
                   // other, so swapping them would still compile.
                   const SuggestionPageDto dto = co_await api->suggestions(contextUuid, sourceAppUuid, minPopularity,
                                                                           maxDifficulty, ordering, page, pageSize);
                   // Mapping runs inside the guarded body, so an exception from it ends in the
                   // Result just as a failed request does.
                   co_return SuggestionPageMapper::toBo(dto);
                 });
}

Task<Result<SuggestionPageBo>> DjangoMarketInsightsService::extractKeywords(int pageSize, QString sourceAppUuid,
                                                                            QString trackedKeywordUuid,
                                                                            std::optional<double> maxDifficulty,
                                                                            std::optional<int> minPopularity,
                                                                            QString ordering, int page) {
  // There is no context argument here, so the diagnostics carry the paging alone.
  return guarded(insightsContext(DiagnosticAction::extractKeywords,
                                 {DiagnosticVariable(Name::page, page), DiagnosticVariable(Name::pageSize, pageSize)}),
                 [api = m_api, pageSize, sourceAppUuid, trackedKeywordUuid, maxDifficulty, minPopularity, ordering,
                  page]() -> Task<SuggestionPageBo> {
                   // The keyword comes first and the source app second, the reverse of this
                   // method's parameters. Both are strings, so the compiler would not notice a
                   // swap.
                   const SuggestionPageDto dto = co_await api->extractKeywords(
                       trackedKeywordUuid, sourceAppUuid, minPopularity, maxDifficulty, ordering, page, pageSize);
                   co_return SuggestionPageMapper::toBo(dto);
                 });
}

Task<Result<RankingAppsPanelBo>> DjangoMarketInsightsService::opportunityRankingApps(QString contextUuid, Instant day,
                                                                                     QString trackedKeywordUuid,
                                                                                     int page) {
  // The caller cannot choose a page size, so the diagnostics take the same constant that the
  // client sends.
  return guarded(insightsContext(DiagnosticAction::opportunityRankingApps,
                                 {DiagnosticVariable(Name::page, page),
                                  DiagnosticVariable(Name::pageSize, MarketInsightsApiService::kFixedPageSize),
                                  contextPresent(contextUuid)}),
                 [api = m_api, contextUuid, day, trackedKeywordUuid, page]() -> Task<RankingAppsPanelBo> {
                   // The client expects the keyword before the context; here the context comes
                   // first, and both are plain strings.
                   const RankingAppsPanelDto dto =
                       co_await api->opportunityRankingApps(trackedKeywordUuid, contextUuid, day, page);
                   co_return RankingAppsPanelMapper::toBo(dto);
                 });
}

Task<Result<RankingAppsPanelBo>> DjangoMarketInsightsService::rankingApps(int page, QString trackedKeywordUuid) {
  return guarded(insightsContext(DiagnosticAction::rankingApps,
                                 {DiagnosticVariable(Name::page, page),
                                  DiagnosticVariable(Name::pageSize, MarketInsightsApiService::kFixedPageSize)}),
                 [api = m_api, page, trackedKeywordUuid]() -> Task<RankingAppsPanelBo> {
                   const RankingAppsPanelDto dto = co_await api->rankingApps(trackedKeywordUuid, page);
                   co_return RankingAppsPanelMapper::toBo(dto);
                 });
}

Task<Result<CompetitorDashboardBo>> DjangoMarketInsightsService::competitors(QString contextUuid,
                                                                             std::optional<Instant> fromUtc,
                                                                             std::optional<Instant> toUtc) {
  // Only the presence of the context is recorded; the range ends are not.
  return guarded(insightsContext(DiagnosticAction::competitors, {contextPresent(contextUuid)}),
                 [api = m_api, contextUuid, fromUtc, toUtc]() -> Task<CompetitorDashboardBo> {
                   const CompetitorDashboardDto dto = co_await api->competitors(contextUuid, fromUtc, toUtc);
                   co_return CompetitorDashboardMapper::toBo(dto);
                 });
}

Task<Result<void>> DjangoMarketInsightsService::addCompetitor(QString contextUuid, QString trackedAppUuid) {
  return guarded(insightsContext(DiagnosticAction::addCompetitor, {contextPresent(contextUuid)}),
                 [api = m_api, contextUuid, trackedAppUuid]() -> Task<void> {
                   // No value comes back, so a successful Result means only that sending did not
                   // throw.
                   co_await api->addCompetitor(contextUuid, trackedAppUuid);
                 });
}

Task<Result<RankingChartBo>> DjangoMarketInsightsService::rankingHistory(QString contextUuid,
                                                                         std::optional<Instant> from,
                                                                         QList<QString> keywordUuids,
                                                                         std::optional<Instant> to) {
  // The list is copied into the lambda, not moved. The order in which function arguments are
  // evaluated is unspecified, so a move could empty the list before its size is read here. An
  // empty selection is recorded as 0.
  return guarded(insightsContext(DiagnosticAction::rankingHistory,
                                 {contextPresent(contextUuid),
                                  DiagnosticVariable(Name::selectedCount, static_cast<int>(keywordUuids.size()))}),
                 [api = m_api, contextUuid, from, keywordUuids, to]() -> Task<RankingChartBo> {
                   const RankingChartDto dto = co_await api->rankingHistory(contextUuid, keywordUuids, from, to);
                   co_return RankingChartMapper::toBo(dto);
                 });
}

Task<Result<RatingsSummaryBo>> DjangoMarketInsightsService::ratings(QString contextUuid, QString metric,
                                                                    QString ownerUserId,
                                                                    std::optional<QString> storefront,
                                                                    std::optional<Instant> from, QString ordering,
                                                                    int page, QString search,
                                                                    std::optional<Instant> to) {
  // Built once before the body starts, so the write after a good answer and the read after a
  // failure use the same key.
  const QString key = ratingsResourceKey(contextUuid, page, ordering, search, metric, storefront, from, to);
  // The clock is captured as a pointer: capturing `this` would tie the running call to the
  // service, and capturing the reference by value would copy the clock.
  return guarded(
      insightsContext(DiagnosticAction::ratings,
                      {DiagnosticVariable(Name::page, page),
                       DiagnosticVariable(Name::pageSize, MarketInsightsApiService::kFixedPageSize),
                       contextPresent(contextUuid)}),
      [api = m_api, cache = m_cache, clock = &m_clock, key, contextUuid, metric, ownerUserId, storefront, from,
       ordering, page, search, to]() -> Task<RatingsSummaryBo> {
        // Carries the first failure out of the handler, to be thrown again if the cache has
        // nothing to offer.
        std::exception_ptr requestFailure;
        try {
          const RatingsSummaryDto dto =
              co_await api->ratings(contextUuid, from, to, search, ordering, metric, storefront, page);
          // The clock is read after the answer has arrived, so a slow request does not shorten the
          // entry's lifetime.
          co_await cache->put(ratingsEntry(dto, key, ownerUserId, clock->now()));
          co_return RatingsSummaryMapper::toBo(dto);
        } catch (...) {
          // Every exception from the block above lands here, whether from the request, the
          // decoding, the cache write or the mapping.
          requestFailure = std::current_exception();
        }
        // Outside the handler: a coroutine cannot wait inside one.
        const LocalCacheReadBo read = co_await cache->read(LocalCacheNamespace::metrics, ownerUserId, key, true);
        // With nothing cached, the caller gets the original failure and not a cache miss, so the
        // Result still tells why the request failed.
        if (!read.entry) std::rethrow_exception(requestFailure);
        const Json payload = parseJson(read.entry->payload.toUtf8());
        // Reverses what ratingsEntry did. The DTO's JSON writer and reader must stay in step, or
        // stored answers stop decoding.
        RatingsSummaryBo cached = RatingsSummaryMapper::toBo(fromJsonValue<RatingsSummaryDto>(payload));
        // Marks the figures as stored ones, since the mapping is the same as for a fresh answer.
        cached.servedFromCache = true;
        co_return cached;
      });
}

}  // namespace qv
