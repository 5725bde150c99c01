#include "services/demo/demo_product_analytics_service.h"

#include "core/guarded.h"

#include <algorithm>

namespace qv {

namespace {

struct StoryCounts {
  double value;
  std::int64_t keywordCount;
  std::int64_t top1;
  std::int64_t top3;
  std::int64_t top10;
};

// Integer division truncates toward zero; i is never negative here.
StoryCounts countsFor(const QString& story, std::int64_t i) {
  if (story == QLatin1String("excellent"))
    return {static_cast<double>(8100 + 185 * i + 72 * (i % 5)), 142 + 2 * i, 18 + i / 4, 34 + i / 3, 49 + i};
  if (story == QLatin1String("opportunity"))
    return {static_cast<double>(4250 + 38 * i + 105 * (i % 7)), 116 + i, 3 + i / 12, 10 + i / 8, 31 + i / 3};
  return {static_cast<double>(6700 - 115 * i + 80 * (i % 4)), 188 - i, std::clamp<std::int64_t>(12 - i / 4, 2, 12),
          std::clamp<std::int64_t>(24 - i / 3, 5, 24), std::clamp<std::int64_t>(48 - i, 12, 48)};
}

KeywordOpportunityBo opportunityFor(const TrackedKeywordBo& keyword, int a, Instant day) {
  static const QStringList categories{QStringLiteral("quick_win"), QStringLiteral("recovery"),
                                      QStringLiteral("competitive_gap")};
  static const std::int64_t currentPositions[] = {7, 12, 0};
  KeywordOpportunityBo item;
  item.keywordUuid = keyword.keywordUuid;
  item.keyword = keyword.keyword;
  item.score = 78 - 9 * a;
  item.confidence = 85;
  item.popularity = keyword.popularity.value_or(50);
  item.difficulty = 35;
  item.currentPosition = currentPositions[a];
  item.resultCount = 100;
  item.competitorCount = 2;
  item.category = categories[a];
  item.recommendedAction = QStringLiteral("keyword_field");
  item.reasons = {QStringLiteral("Ejemplo Demo: oportunidad basada en posicionamiento y relevancia.")};
  item.previousPosition = a == 1 ? 3 : 7;
  item.targetPosition = a == 2 ? 10 : 3;
  item.scannedAt = day;
  item.popularityRegisteredAt = day;
  item.difficultyRegisteredAt = day;
  return item;
}

}  // namespace

DemoProductAnalyticsService::DemoProductAnalyticsService(std::shared_ptr<DemoFixtureRepository> repository)
    : m_repository(std::move(repository)) {}

AppVisibilityOverviewBo DemoProductAnalyticsService::visibilityOverview(const DemoFixtureRepository& repository,
                                                                        const DemoAppProfile& app,
                                                                        const QString& storefront,
                                                                        const DemoCatalog& catalog) {
  const Instant day0 = repository.closedDayStartUtc();
  const QList<TrackedKeywordBo> opportunityKeywords = repository.keywords(app, storefront, catalog).mid(0, 3);

  AppVisibilityOverviewBo overview;
  overview.storeAppId = app.storeAppId;
  overview.storefront = storefront;
  overview.generatedAt = day0;
  for (int i = 0; i < kVisibilityDays; ++i) {
    const Instant day = day0 - std::chrono::days(kVisibilityDays - 1 - i);
    const StoryCounts counts = countsFor(app.story, i);
    overview.points.append(AppVisibilityPointBo{
        .registeredAt = day,
        .value = counts.value,
        .keywordCount = counts.keywordCount,
        .position1Count = counts.top1,
        .positions2To3Count = counts.top3 - counts.top1,
        .positions4To10Count = counts.top10 - counts.top3,
        .beyond10Count = std::clamp<std::int64_t>(counts.keywordCount - counts.top10, 0, counts.keywordCount)});
    OpportunityDayBo opportunityDay{.day = day, .analyzedCount = opportunityKeywords.size()};
    for (int a = 0; a < opportunityKeywords.size(); ++a)
      opportunityDay.items.append(opportunityFor(opportunityKeywords[a], a, day));
    overview.opportunityDays.append(opportunityDay);
  }

  MetadataChangeEventBo event{.registeredAt = day0 - std::chrono::days(18)};
  event.changes.append(MetadataChangeBo{
      .label = QStringLiteral("Nueva versión"),
      .before = app.story == QLatin1String("decline") ? QStringLiteral("5.0.0") : QStringLiteral("8.3.1"),
      .after = app.version});
  if (app.story != QLatin1String("opportunity"))
    event.changes.append(MetadataChangeBo{.label = QStringLiteral("Descripción"),
                                          .before = QStringLiteral("Descripción anterior orientada a funciones."),
                                          .after = QStringLiteral("Descripción optimizada para intención de búsqueda.")});
  overview.metadataChanges = {event};
  overview.opportunityCount = opportunityKeywords.size();
  overview.opportunities = overview.opportunityDays.last().items;
  return overview;
}

Task<Result<AppVisibilityOverviewBo>> DemoProductAnalyticsService::appVisibilityOverview(QString storeAppId,
                                                                                        QString storefront) {
  return guarded(DiagnosticContext{.area = DiagnosticArea::analytics, .action = DiagnosticAction::appVisibilityOverview},
                 [repository = m_repository, storeAppId, storefront]() -> Task<AppVisibilityOverviewBo> {
                   const DemoAppProfile app = repository->appByStoreAppId(storeAppId);
                   co_return visibilityOverview(*repository, app, storefront, repository->catalog());
                 });
}

Task<Result<AppOverviewJobBo>> DemoProductAnalyticsService::requestOverview(QString, QString storeAppId,
                                                                           QString storefront) {
  Result<AppVisibilityOverviewBo> overview = co_await appVisibilityOverview(storeAppId, storefront);
  if (overview.isFailure()) co_return Failure{overview.error()};
  co_return Success{AppOverviewJobBo{.uuid = QString(),
                                     .status = QStringLiteral("ready"),
                                     .storeAppId = storeAppId,
                                     .storefront = storefront,
                                     .estimatedRemainingSeconds = kEstimatedSeconds,
                                     .estimateBasedOnHistory = false,
                                     .pollAfterSeconds = 0,
                                     .overview = overview.value()}};
}

Task<Result<AppOverviewJobBo>> DemoProductAnalyticsService::overviewJob(QString, QString) {
  co_return demoNoUpdateFailure();
}

Task<Result<std::optional<CachedKeywordDashboardBo>>> DemoProductAnalyticsService::cachedKeywordDashboard(QString,
                                                                                                          QString) {
  co_return Success<std::optional<CachedKeywordDashboardBo>>{std::nullopt};
}

Task<Result<UpdateJobBo>> DemoProductAnalyticsService::requestUpdate(bool, QString, QStringList, UpdateScopeBo) {
  co_return demoNoUpdateFailure();
}

Task<Result<UpdateJobBo>> DemoProductAnalyticsService::updateJob(QString, QString, QString) {
  co_return demoNoUpdateFailure();
}

Task<Result<std::optional<UpdateJobBo>>> DemoProductAnalyticsService::cachedUpdateJob(QString, QString) {
  co_return Success<std::optional<UpdateJobBo>>{std::nullopt};
}

Task<Result<KeywordDashboardBo>> DemoProductAnalyticsService::keywordDashboard(QString, std::optional<Instant>, QString,
                                                                              QString, QString,
                                                                              std::optional<Instant>) {
  co_return demoNoUpdateFailure();
}

}  // namespace qv
