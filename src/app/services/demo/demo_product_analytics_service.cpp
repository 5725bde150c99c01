/*
 * Produces the demo apps' visibility, opportunity and keyword dashboard figures from fixed
 * formulas chosen by an app's story. The two asynchronous reads look the app up by store id inside
 * `guarded`, then hand it with the catalogue to the builders `visibilityOverview` and `dashboard`,
 * which use only their arguments. `requestOverview` awaits the visibility read and wraps its
 * result as a job that is already finished. Cache lookups succeed with nothing, while update
 * requests and job lookups answer with `demoNoUpdateFailure`. Dates hang on the repository's
 * closed day, which also limits how far a dashboard range may reach.
 */
#include "services/demo/demo_product_analytics_service.h"

#include "core/guarded.h"
#include "services/demo/demo_date_range.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The top counts are cumulative: `top3` includes `top1`, and `top10` includes `top3`.
// `visibilityOverview` subtracts neighbours to get separate bands, so the formulas must keep
// `top1` <= `top3` <= `top10` or a band turns negative.
struct StoryCounts {
  double value;
  std::int64_t keywordCount;
  std::int64_t top1;
  std::int64_t top3;
  std::int64_t top10;
};

// Integer division truncates toward zero; i is never negative here.
StoryCounts countsFor(const QString& story, std::int64_t i) {
  // The remainder term is a sawtooth that makes the curve dip although its trend rises: day 4
  // gives 9128 and day 5 gives 9025. Day 9 gives the value 10053, 160 keywords and top counts of
  // 20, 37 and 58.
  if (story == QLatin1String("excellent"))
    return {static_cast<double>(8100 + 185 * i + 72 * (i % 5)), 142 + 2 * i, 18 + i / 4, 34 + i / 3, 49 + i};
  // Same pattern with a seven-day sawtooth. Day 13 gives 4250 + 494 + 630 = 5374, 129 keywords and
  // top counts of 4, 11 and 35.
  if (story == QLatin1String("opportunity"))
    return {static_cast<double>(4250 + 38 * i + 105 * (i % 7)), 116 + i, 3 + i / 12, 10 + i / 8, 31 + i / 3};
  // Any other story lands here and falls. The clamps stop the top counts at 2, 5 and 12: on day 40
  // the raw 2, 11 and 8 become 2, 11 and 12, which keeps them in ascending order. The value and
  // the keyword count have no floor.
  return {static_cast<double>(6700 - 115 * i + 80 * (i % 4)), 188 - i, std::clamp<std::int64_t>(12 - i / 4, 2, 12),
          std::clamp<std::int64_t>(24 - i / 3, 5, 24), std::clamp<std::int64_t>(48 - i, 12, 48)};
}

// `a` is the keyword's place in the list and indexes two tables of three entries, so it must be 0,
// 1 or 2; the caller ensures this by taking at most three keywords.
KeywordOpportunityBo opportunityFor(const TrackedKeywordBo& keyword, int a, Instant day) {
  static const QStringList categories{QStringLiteral("quick_win"), QStringLiteral("recovery"),
                                      QStringLiteral("competitive_gap")};
  // Read together with the previous and target positions below, the three rows go from 7 to 7 with
  // target 3, from 3 to 12 with target 3, and from 7 to 0 with target 10.
  static const std::int64_t currentPositions[] = {7, 12, 0};
  KeywordOpportunityBo item;
  item.keywordUuid = keyword.keywordUuid;
  item.keyword = keyword.keyword;
  // Gives 78, 69 and 60, so the items come out in descending score order without sorting.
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
  // All three timestamps follow the generated day, so each entry of the history looks as if it was
  // scanned on its own day.
  item.scannedAt = day;
  item.popularityRegisteredAt = day;
  item.difficultyRegisteredAt = day;
  return item;
}

// Only this exact name declines. `countsFor` and `demoDashboardBase` instead send every name they
// don't list to their last branch, so a new story has to be considered in all three places.
bool demoAnalyticsDeclines(const QString& story) { return story == QLatin1String("decline"); }

// The base of a story's visibility; the download estimate is 2.7 times it.
double demoDashboardBase(const QString& story) {
  // With the factor 2.7 the three bases lead to download estimates of 36234, 15984 and 8586.
  if (story == QLatin1String("excellent")) return 13420;
  if (story == QLatin1String("opportunity")) return 5920;
  return 3180;
}

// 14 points from `start` by `step`: straight down for a declining story, otherwise up with a
// small wobble every third point.
QList<double> demoSparkline(const QString& story, double start, double step) {
  // With start 24 and step 1 a rising story yields 24, 25.5, 27, 27, 28.5 and so on: the wobble
  // adds 0, a half or a whole step, so every third point repeats its predecessor. A declining
  // story yields 24, 23, 22 and so on.
  QList<double> points;
  for (int i = 0; i < DemoProductAnalyticsService::kSparklinePoints; ++i)
    points.append(demoAnalyticsDeclines(story) ? start - i * step : start + i * step + step * (i % 3) / 2.0);
  return points;
}

// A range reaching past the last closed day slides back to end there, keeping its length.
DemoDateRange demoDashboardRange(std::optional<Instant> from, std::optional<Instant> to, Instant closedDay) {
  // The shift counts whole calendar days, so an end later on the closed day itself moves nothing.
  // With closed day 100, a range from 90 to 103 becomes 87 to 100. This must run before `to` is
  // overwritten below, and a range without a start or an end is not shifted.
  if (from && to && *to > closedDay)
    *from -= std::chrono::floor<std::chrono::days>(*to) - std::chrono::floor<std::chrono::days>(closedDay);
  if (!to || *to >= closedDay) to = closedDay;
  return DemoDateRange::of(from, to, closedDay);
}

}  // namespace

DemoProductAnalyticsService::DemoProductAnalyticsService(std::shared_ptr<DemoFixtureRepository> repository)
    : m_repository(std::move(repository)) {}

// Builds the history from the oldest day to the closed day, one visibility point and one
// opportunity day per step, then adds a single metadata event and copies the newest opportunities
// to the top level.
AppVisibilityOverviewBo DemoProductAnalyticsService::visibilityOverview(const DemoFixtureRepository& repository,
                                                                        const DemoAppProfile& app,
                                                                        const QString& storefront,
                                                                        const DemoCatalog& catalog) {
  const Instant day0 = repository.closedDayStartUtc();
  // `mid` returns fewer entries when the app has fewer than three keywords, and none for an empty
  // list; the loops and counts below follow the actual size.
  const QList<TrackedKeywordBo> opportunityKeywords = repository.keywords(app, storefront, catalog).mid(0, 3);

  AppVisibilityOverviewBo overview;
  overview.storeAppId = app.storeAppId;
  overview.storefront = storefront;
  overview.generatedAt = day0;
  for (int i = 0; i < kVisibilityDays; ++i) {
    // The last index lands exactly on `day0`, and index 0 lies `kVisibilityDays` - 1 days before
    // it.
    const Instant day = day0 - std::chrono::days(kVisibilityDays - 1 - i);
    const StoryCounts counts = countsFor(app.story, i);
    // Turns the cumulative counts into separate bands. Day 9 of the "excellent" story, with 20, 37
    // and 58 of 160 keywords, becomes 20, 17, 21 and 102 beyond the top ten.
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
  // The "opportunity" story gets the version change alone; the others also show a rewritten
  // description.
  if (app.story != QLatin1String("opportunity"))
    event.changes.append(MetadataChangeBo{.label = QStringLiteral("Descripción"),
                                          .before = QStringLiteral("Descripción anterior orientada a funciones."),
                                          .after = QStringLiteral("Descripción optimizada para intención de búsqueda.")});
  overview.metadataChanges = {event};
  overview.opportunityCount = opportunityKeywords.size();
  // Taken from the last generated day, so the current list and the end of the history agree.
  // `last` needs a non-empty list, hence `kVisibilityDays` must stay above zero.
  overview.opportunities = overview.opportunityDays.last().items;
  return overview;
}

Task<Result<AppVisibilityOverviewBo>> DemoProductAnalyticsService::appVisibilityOverview(QString storeAppId,
                                                                                        QString storefront) {
  // The lambda holds its own share of the repository and copies of the strings instead of `this`,
  // so the work doesn't depend on the service object staying alive.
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
  // The overview travels inside the answer and the poll delay is zero. Callers have to take it
  // from here, because `overviewJob` answers every lookup with a failure.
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
  // An empty cache is a success holding no value, not an error.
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

KeywordDashboardBo DemoProductAnalyticsService::dashboard(const DemoFixtureRepository& repository,
                                                          const DemoAppProfile& app, const QString& storefront,
                                                          const DemoCatalog& catalog, std::optional<Instant> fromUtc,
                                                          std::optional<Instant> toUtc) {
  const QList<TrackedKeywordBo> keywords = repository.keywords(app, storefront, catalog);
  std::int64_t top3 = 0, top10 = 0, top50 = 0, top100 = 0, popularitySum = 0, measured = 0;
  for (const TrackedKeywordBo& keyword : keywords) {
    // A keyword without a rank becomes 999 and so falls outside every band below.
    const int rank = keyword.rank.value_or(999);
    if (rank >= 1 && rank <= 3) ++top3;
    // The top three are counted here as well, whereas the next two bands exclude everything above
    // them: rank 2 raises `top3` and `top10`, rank 30 only `top50`.
    if (rank >= 1 && rank <= 10) ++top10;
    if (rank >= 11 && rank <= 50) ++top50;
    if (rank >= 51 && rank <= 100) ++top100;
    if (keyword.popularity) {
      popularitySum += *keyword.popularity;
      ++measured;
    }
  }

  const QString& story = app.story;
  const bool declines = demoAnalyticsDeclines(story);
  const double base = demoDashboardBase(story);
  const double estimate = 2.7 * base;
  const Instant closedDay = repository.closedDayUtc();
  // Only the volume history uses this adjusted range; `periodDays` below is computed from the
  // dates as the caller passed them.
  const DemoDateRange range = demoDashboardRange(fromUtc, toUtc, closedDay);

  // The distribution needs disjoint bands, so the top three are taken out of `top10`. The
  // popularity sparkline is built with a fixed rising story and its delta is a fixed 4, so
  // popularity grows even for a declining app.
  KeywordDashboardBo dashboard{
      .keywordCount = keywords.size(),
      .top3Count = top3,
      .top10Count = top10,
      .estimatedDownloads = std::llround(estimate),
      .generatedAt = closedDay,
      .distribution = {.positions1To3 = top3,
                       .positions4To10 = top10 - top3,
                       .positions11To50 = top50,
                       .positions51To100 = top100},
      .deltas = {.top3 = declines ? -18 : 12,
                 .top10 = declines ? -24 : 16,
                 .popularity = 4,
                 .visibility = declines ? -21 : 18,
                 .estimatedDownloads = declines ? -19 : 15},
      .sparklines = {.top3 = demoSparkline(story, 24, 1),
                     .top10 = demoSparkline(story, 62, 2),
                     .popularity = demoSparkline(QStringLiteral("opportunity"), 4800, 40),
                     .visibility = demoSparkline(story, base, 95),
                     .estimatedDownloads = demoSparkline(story, estimate, 240)},
      .periodDays = periodDaysOf(fromUtc, toUtc)};
  // Every day repeats the same totals. Keywords with popularity 40, none and 60 give a value of
  // 100 with 2 measured keywords on each day.
  for (int i = 0; i < range.days; ++i)
    dashboard.volumeHistory.append(
        VolumePointBo{.day = range.day(i), .value = popularitySum, .measuredKeywords = measured});
  return dashboard;
}

Task<Result<KeywordDashboardBo>> DemoProductAnalyticsService::keywordDashboard(QString, std::optional<Instant> fromUtc,
                                                                              QString, QString storeAppId,
                                                                              QString storefront,
                                                                              std::optional<Instant> toUtc) {
  return guarded(DiagnosticContext{.area = DiagnosticArea::analytics, .action = DiagnosticAction::keywordDashboard},
                 [repository = m_repository, storeAppId, storefront, fromUtc,
                  toUtc]() -> Task<KeywordDashboardBo> {
                   const DemoAppProfile app = repository->appByStoreAppId(storeAppId);
                   co_return dashboard(*repository, app, storefront, repository->catalog(), fromUtc, toUtc);
                 });
}

}  // namespace qv
