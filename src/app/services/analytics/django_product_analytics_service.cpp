// The REST product analytics service: each operation runs in a guard with its diagnostic context
// and reads or writes the `metrics` cache as it needs.
#include "services/analytics/django_product_analytics_service.h"

#include "core/guarded.h"
#include "core/utc_time.h"
#include "entities/analytics/product_analytics_mapper.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Joins the REST client and the local cache: answers arrive as DTOs, are mapped to BOs for the
// caller, and some are also stored as wire JSON. requestOverview looks in the cache before the
// network, while updateJob and keywordDashboard ask the network and leave a copy for
// cachedUpdateJob and cachedKeywordDashboard to read back. The guarded lambdas capture the shared
// pointers and arguments by value instead of `this`, so running work does not depend on the
// service object. Entries share one namespace and are told apart by owner and by the key functions
// below.
constexpr Duration kDashboardLifetime = 900s;
// Sets only the recorded expiry: cachedUpdateJob also accepts stale entries and does not look at
// the status.
constexpr Duration kUpdateJobLifetime = 24h;

DiagnosticContext analyticsContext(DiagnosticAction action, QList<DiagnosticVariable> variables = {}) {
  return {.area = DiagnosticArea::analytics, .action = action, .variables = std::move(variables)};
}

// Records only whether a market context was given; the uuid itself stays out of the diagnostics.
DiagnosticContext contextPresence(DiagnosticAction action, const QString& contextUuid) {
  return analyticsContext(action, {DiagnosticVariable(DiagnosticVariableName::contextPresent, !contextUuid.isEmpty())});
}

// The three instants have the same type, so swapping them compiles: they are the time of storing,
// the expiry and the time the backend gives for its own data.
LocalCacheEntryBo metricsEntry(const QString& owner, const QString& key, const Json& payload, Instant now,
                               Instant expiresAt, Instant sourceUpdatedAt) {
  LocalCacheEntryBo entry;
  entry.cacheNamespace = LocalCacheNamespace::metrics;
  entry.resourceKey = key;
  entry.payload = QString::fromUtf8(jsonText(payload));
  entry.ownerUserId = owner;
  entry.cachedAt = now;
  entry.expiresAt = expiresAt;
  entry.sourceUpdatedAt = sourceUpdatedAt;
  return entry;
}

// A stored payload that cannot be decoded or read fails the operation; it is not skipped.
template <typename Dto>
Dto cachedDto(const LocalCacheEntryBo& entry) {
  // toUtf8 undoes the fromUtf8 of metricsEntry, so the parser sees the JSON text as it was
  // written.
  return Dto::fromJson(parseJson(entry.payload.toUtf8()));
}

// The finished job a fresh cached overview stands for: nothing to poll, the app and storefront
// exactly as the caller asked.
AppOverviewJobBo cachedOverviewJob(const QString& storeAppId, const QString& storefront, const LocalCacheEntryBo& entry) {
  // The uuid is empty because no backend job stands behind this answer. "ready" is the same status
  // rememberOverview demands before it stores an overview.
  return {.uuid = QString(),
          .status = QStringLiteral("ready"),
          .storeAppId = storeAppId,
          .storefront = storefront,
          .estimatedRemainingSeconds = 0,
          .estimateBasedOnHistory = false,
          .pollAfterSeconds = 0,
          .overview = AppVisibilityOverviewDtoMapper::toBo(cachedDto<AppVisibilityOverviewDto>(entry))};
}

AppOverviewRequestDto overviewRequest(const QString& storeAppId, const QString& storefront) {
  return {.app = storeAppId, .storefront = storefront};
}

// The keyword uuids are filled in whatever the scope is, an empty list included. Fields are set by
// name because the parameter order differs from the order in the DTO.
UpdateRequestDto updateRequest(bool confirmPaused, const QString& contextUuid, const QStringList& keywordUuids,
                               UpdateScopeBo scope) {
  return {.marketContextUuid = contextUuid,
          .scope = updateScopeName(scope),
          .keywordUuids = keywordUuids,
          .confirmPaused = confirmPaused};
}

// A ready job's overview is kept until its own expiry, keyed by the app and storefront the job
// reports. The overview is a convenience: no error of this step reaches the caller.
Task<void> rememberOverview(std::shared_ptr<LocalCacheService> cache, Instant now, QString owner, AppOverviewJobDto job) {
  // Both tests are needed: a job still running has nothing to keep, and the optional is
  // dereferenced just below.
  if (job.status != u"ready" || !job.overview) co_return;
  // The try covers serialising the overview and building the entry as well as the write, so a
  // failure in any of them leaves the job's answer intact.
  try {
    // Refers into the by-value parameter `job`, which the coroutine frame keeps alive across the
    // await.
    const AppVisibilityOverviewDto& overview = *job.overview;
    // overviewJob knows only a uuid, so the app and storefront must come from the job.
    // requestOverview looks up with its caller's values, so a hit needs the same app id and a
    // storefront that differs at most in case.
    LocalCacheEntryBo entry =
        metricsEntry(owner, DjangoProductAnalyticsService::overviewKey(job.storeAppId, job.storefront),
                     overview.toJson(), now, overview.expiresAt, overview.generatedAt);
    co_await cache->put(std::move(entry));
  } catch (...) {
  }
}

// A kept dashboard carries the days of the period it was asked for beside the server's keys (the
// server does not say which period it answered for), so a screen never shows it as another
// period's. A copy kept before periods were recorded, or with a value no period has, has none.
constexpr std::string_view kKeptDashboardPeriodKey = "asked_period_days";
// 36600 days, a bound for plausibility that also fits an int.
constexpr int kMaxKeptDashboardPeriodDays = 100 * 366;

// The extra key is added at the top level of the dashboard's JSON, so its name must stay different
// from the keys KeywordDashboardDto writes, or it would overwrite one. Without a period the key is
// left out, which keptDashboardPeriod reads as none.
Json keptDashboardPayload(const KeywordDashboardDto& dashboard, std::optional<int> periodDays) {
  Json payload = dashboard.toJson();
  if (periodDays) payload[std::string(kKeptDashboardPeriodKey)] = *periodDays;
  return payload;
}

// The reverse of keptDashboardPayload. A missing or unusable value costs only the period, and the
// dashboard itself can still be shown.
std::optional<int> keptDashboardPeriod(const Json& payload) {
  const auto found = payload.find(std::string(kKeptDashboardPeriodKey));
  if (found == payload.end() || !found->is_number_integer()) return std::nullopt;
  // Read as 64 bits so the range check sees the whole number: 4294967326 is refused here, whereas
  // narrowed to 32 bits first it would pass as 30.
  const auto days = found->get<std::int64_t>();
  // 1 and 36600 are accepted; 0 and 36601 give none.
  if (days < 1 || days > kMaxKeptDashboardPeriodDays) return std::nullopt;
  return int(days);
}

// Query dates: ISO-8601 UTC at whole seconds; an instant outside the supported years fails.
std::optional<QString> queryDate(const std::optional<Instant>& instant) {
  // An absent bound stays absent, so the request carries no key for it.
  if (!instant) return std::nullopt;
  return UtcEpochSeconds::fromDateTime(*instant).iso8601();
}

}  // namespace

// The clock is kept as a plain pointer and copied into running operations, so it must outlive both
// the service and the tasks it has started.
DjangoProductAnalyticsService::DjangoProductAnalyticsService(std::shared_ptr<ProductAnalyticsApiService> api,
                                                             std::shared_ptr<LocalCacheService> cache,
                                                             const Clock& clock)
    : m_api(std::move(api)), m_cache(std::move(cache)), m_clock(&clock) {}

// App "123" with storefront "US" gives "app-visibility:v7-current-opportunities:123:us". Changing
// the fixed part makes entries stored under the old key unreachable, which is the way to drop them
// when the payload's meaning changes.
QString DjangoProductAnalyticsService::overviewKey(const QString& storeAppId, const QString& storefront) {
  return QStringLiteral("app-visibility:v7-current-opportunities:") + storeAppId + u':' + storefront.toLower();
}

QString DjangoProductAnalyticsService::dashboardKey(const QString& contextUuid) { return QStringLiteral("v1:") + contextUuid; }

// Has its own prefix because dashboards and update jobs share the namespace and owner: with the
// same one, the job and the dashboard of a market context would overwrite each other.
QString DjangoProductAnalyticsService::updateJobKey(const QString& contextUuid) {
  return QStringLiteral("update-job:") + contextUuid;
}

Task<Result<AppOverviewJobBo>> DjangoProductAnalyticsService::requestOverview(QString ownerUserId, QString storeAppId,
                                                                              QString storefront) {
  return guarded(analyticsContext(DiagnosticAction::appVisibilityOverview),
                 [api = m_api, cache = m_cache, clock = m_clock, ownerUserId, storeAppId,
                  storefront]() -> Task<AppOverviewJobBo> {
                   // The last argument is false because a stale overview is of no use here; the
                   // two cached* methods pass true to get stale entries as well.
                   const LocalCacheReadBo cached = co_await cache->read(
                       LocalCacheNamespace::metrics, ownerUserId, overviewKey(storeAppId, storefront), false);
                   // The entry is optional, so its presence is tested along with the status before
                   // it is dereferenced.
                   if (cached.status == LocalCacheReadStatus::fresh && cached.entry) {
                     co_return cachedOverviewJob(storeAppId, storefront, *cached.entry);
                   }
                   const AppOverviewJobDto job = co_await api->requestOverview(overviewRequest(storeAppId, storefront));
                   // Awaited before the answer is returned, so the write can delay the result, but
                   // rememberOverview swallows its errors. The clock is read after the network
                   // answer, which makes cachedAt the time of arrival.
                   co_await rememberOverview(cache, clock->now(), ownerUserId, job);
                   co_return AppOverviewJobDtoMapper::toBo(job);
                 });
}

// Goes to the network each time. The poll that finds the job ready stores its overview, and that
// entry is what lets a later requestOverview answer without a new job.
Task<Result<AppOverviewJobBo>> DjangoProductAnalyticsService::overviewJob(QString ownerUserId, QString jobUuid) {
  return guarded(analyticsContext(DiagnosticAction::appVisibilityOverview),
                 [api = m_api, cache = m_cache, clock = m_clock, ownerUserId, jobUuid]() -> Task<AppOverviewJobBo> {
                   const AppOverviewJobDto job = co_await api->overviewJob(jobUuid);
                   co_await rememberOverview(cache, clock->now(), ownerUserId, job);
                   co_return AppOverviewJobDtoMapper::toBo(job);
                 });
}

// Works from the cache alone: without an entry it answers none and sends no request.
Task<Result<std::optional<CachedKeywordDashboardBo>>> DjangoProductAnalyticsService::cachedKeywordDashboard(
    QString contextUuid, QString ownerUserId) {
  return guarded(contextPresence(DiagnosticAction::cachedKeywordDashboard, contextUuid),
                 [cache = m_cache, contextUuid, ownerUserId]() -> Task<std::optional<CachedKeywordDashboardBo>> {
                   const LocalCacheReadBo cached =
                       co_await cache->read(LocalCacheNamespace::metrics, ownerUserId, dashboardKey(contextUuid), true);
                   if (!cached.entry) co_return std::nullopt;
                   // Parsed here instead of through cachedDto because the payload is read twice,
                   // once for the dashboard and once for the period key beside it.
                   const Json payload = parseJson(cached.entry->payload.toUtf8());
                   KeywordDashboardBo dashboard = KeywordDashboardDtoMapper::toBo(KeywordDashboardDto::fromJson(payload));
                   dashboard.periodDays = keptDashboardPeriod(payload);
                   co_return CachedKeywordDashboardBo{.dashboard = std::move(dashboard),
                                                      .stale = cached.status == LocalCacheReadStatus::stale};
                 });
}

// Stores nothing, so cachedUpdateJob does not know the new job until updateJob has read it once.
// The diagnostics carry the number of selected keywords, not their uuids.
Task<Result<UpdateJobBo>> DjangoProductAnalyticsService::requestUpdate(bool confirmPaused, QString contextUuid,
                                                                       QStringList keywordUuids, UpdateScopeBo scope) {
  DiagnosticContext context = analyticsContext(
      DiagnosticAction::requestUpdate,
      {DiagnosticVariable(DiagnosticVariableName::contextPresent, !contextUuid.isEmpty()),
       DiagnosticVariable(DiagnosticVariableName::selectedCount, keywordUuids.size()),
       DiagnosticVariable(DiagnosticVariableName::confirmPaused, confirmPaused)});
  return guarded(std::move(context),
                 [api = m_api, body = updateRequest(confirmPaused, contextUuid, keywordUuids, scope)]() -> Task<UpdateJobBo> {
                   const UpdateJobDto job = co_await api->requestUpdate(body);
                   co_return UpdateJobDtoMapper::toBo(job);
                 });
}

Task<Result<UpdateJobBo>> DjangoProductAnalyticsService::updateJob(QString jobUuid, QString contextUuid,
                                                                   QString ownerUserId) {
  return guarded(analyticsContext(DiagnosticAction::updateJob),
                 [api = m_api, cache = m_cache, clock = m_clock, jobUuid, contextUuid,
                  ownerUserId]() -> Task<UpdateJobBo> {
                   const UpdateJobDto dto = co_await api->updateJob(jobUuid);
                   // Mapped first, so a job the client cannot read is never remembered for later.
                   UpdateJobBo job = UpdateJobDtoMapper::toBo(dto);
                   // Owner and context together identify the entry. If either is empty the job is
                   // still returned, only not remembered.
                   if (!ownerUserId.isEmpty() && !contextUuid.isEmpty()) {
                     // One clock reading serves both the storing time and the expiry, so the
                     // entry's span is exactly kUpdateJobLifetime.
                     const Instant now = clock->now();
                     // Unlike in rememberOverview, an exception from this write reaches the guard
                     // and fails the whole operation.
                     co_await cache->put(
                         metricsEntry(ownerUserId, updateJobKey(contextUuid), dto.toJson(), now, now + kUpdateJobLifetime,
                                      dto.updatedAt));
                   }
                   co_return job;
                 });
}

Task<Result<std::optional<UpdateJobBo>>> DjangoProductAnalyticsService::cachedUpdateJob(QString contextUuid,
                                                                                        QString ownerUserId) {
  return guarded(contextPresence(DiagnosticAction::cachedUpdateJob, contextUuid),
                 [cache = m_cache, contextUuid, ownerUserId]() -> Task<std::optional<UpdateJobBo>> {
                   const LocalCacheReadBo cached =
                       co_await cache->read(LocalCacheNamespace::metrics, ownerUserId, updateJobKey(contextUuid), true);
                   if (!cached.entry) co_return std::nullopt;
                   // Fresh or days old alike: the job's status tells the caller whether to poll.
                   co_return UpdateJobDtoMapper::toBo(cachedDto<UpdateJobDto>(*cached.entry));
                 });
}

Task<Result<KeywordDashboardBo>> DjangoProductAnalyticsService::keywordDashboard(QString contextUuid,
                                                                                 std::optional<Instant> fromUtc,
                                                                                 QString ownerUserId, QString storeAppId,
                                                                                 QString storefront,
                                                                                 std::optional<Instant> toUtc) {
  return guarded(analyticsContext(DiagnosticAction::keywordDashboard),
                 [api = m_api, cache = m_cache, clock = m_clock, contextUuid, fromUtc, ownerUserId, storeAppId,
                  storefront, toUtc]() -> Task<KeywordDashboardBo> {
                   // Both dates are converted before the request, so an instant that cannot be
                   // written fails the operation without reaching the network.
                   const std::optional<QString> from = queryDate(fromUtc);
                   const std::optional<QString> to = queryDate(toUtc);
                   // The client takes app, storefront and context in another order than this
                   // method's own parameters, and the compiler cannot tell the strings apart.
                   const KeywordDashboardDto dashboard =
                       co_await api->keywordDashboard(storeAppId, storefront, contextUuid, from, to);
                   // Computed from the bounds asked for, then used for both the kept copy and the
                   // answer, so the two agree.
                   const std::optional<int> periodDays = periodDaysOf(fromUtc, toUtc);
                   if (!ownerUserId.isEmpty() && !contextUuid.isEmpty()) {
                     const Instant now = clock->now();
                     // Awaited: a dashboard that could not be remembered is not returned.
                     co_await cache->put(metricsEntry(ownerUserId, dashboardKey(contextUuid),
                                                      keptDashboardPayload(dashboard, periodDays), now,
                                                      now + kDashboardLifetime, dashboard.generatedAt));
                   }
                   KeywordDashboardBo answer = KeywordDashboardDtoMapper::toBo(dashboard);
                   // Set after mapping because the period is not part of the DTO.
                   answer.periodDays = periodDays;
                   co_return answer;
                 });
}

}  // namespace qv
