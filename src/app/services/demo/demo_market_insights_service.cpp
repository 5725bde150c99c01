/*
 * Answers the insights screens of the demo (keyword ideas, ranking apps, competitors, ranking
 * history and ratings) with rows computed from the fixture repository. Apart from addCompetitor,
 * which refuses at once, each method hands guarded a coroutine that resolves the context or
 * catalogue, builds the rows and returns them. The helpers above the class methods hold the
 * formulas and throw when something is not found. Lists are built whole, then filtered, sorted and
 * finally paged, and that order keeps the pages consistent. The service keeps only the shared
 * repository, so repeated requests within one UTC day give equal answers.
 */
#include "services/demo/demo_market_insights_service.h"

#include "core/guarded.h"
#include "services/demo/demo_date_range.h"
#include "services/demo/demo_paging.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

// Fixes the area, so a caller names only the action that its failures are reported under.
DiagnosticContext demoInsightsContext(DiagnosticAction action) {
  return {.area = DiagnosticArea::insights, .action = action};
}

// Only the exact text "decline" counts; an unknown story is treated as not declining.
bool demoInsightsDeclines(const QString& story) { return story == QLatin1String("decline"); }

// A generated row id: a fixed prefix and the row index in hexadecimal, 12 digits.
QString demoInsightsRowUuid(const char* prefix, int row) {
  return QLatin1String(prefix) + QString::number(row, 16).rightJustified(12, QLatin1Char('0'));
}

// Any story other than the first two gets the cooking names. competitors() takes a remainder by
// the list's size, so no branch may return an empty list.
QStringList demoCompetitorNames(const QString& story) {
  if (story == QLatin1String("excellent"))
    return {QStringLiteral("Forest Focus"), QStringLiteral("FlowTimer"), QStringLiteral("Zen Sessions"),
            QStringLiteral("Habit Peak"),   QStringLiteral("Deeply"),    QStringLiteral("TimeCraft")};
  if (story == QLatin1String("opportunity"))
    return {QStringLiteral("PictureThis"), QStringLiteral("Plant Parent"), QStringLiteral("Blossom"),
            QStringLiteral("Plantum"),     QStringLiteral("Flora Care"),   QStringLiteral("Leaf Doctor")};
  return {QStringLiteral("Tasty"),   QStringLiteral("Kitchen Stories"), QStringLiteral("SideChef"),
          QStringLiteral("Mealime"), QStringLiteral("Yummly"),          QStringLiteral("Cookpad")};
}

// An ordering text split into its field and direction: "-frequency" is frequency, descending.
struct DemoInsightsOrdering {
  // Without the leading "-". The callers compare it with the names they know and use a default
  // order for anything else.
  QString field;
  bool descending = false;

  // Only one leading "-" is taken off. A lone "-" leaves an empty field, which means the caller's
  // default order, descending.
  explicit DemoInsightsOrdering(const QString& ordering)
      : field(ordering.startsWith(QLatin1Char('-')) ? ordering.mid(1) : ordering),
        descending(ordering.startsWith(QLatin1Char('-'))) {}

  // Sorts by `less` in the ordering's direction; rows that compare equal keep their order.
  template <typename T, typename Less>
  void sort(QList<T>& rows, Less less) const {
    // Descending swaps the arguments instead of reversing the sorted list, because a reversal
    // would also turn round the rows that compare equal. `less` must be a strict comparison for
    // either direction to work.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const T& a, const T& b) { return descending ? less(b, a) : less(a, b); });
  }
};

// The keyword ideas of one app in one storefront: its keywords from the 46th on.
SuggestionPageBo demoSuggestions(const DemoFixtureRepository& repository, const DemoAppProfile& app,
                                 const QString& storefront, const DemoCatalog& catalog, int pageSize,
                                 std::optional<double> maxDifficulty, std::optional<int> minPopularity,
                                 const QString& ordering, int page) {
  // The ideas come from the same generated list as the tracked keywords, so their popularity and
  // difficulty follow the same formulas and their keyword ids are real ones.
  const QList<TrackedKeywordBo> keywords = repository.keywords(app, storefront, catalog);
  QList<KeywordSuggestionBo> suggestions;
  // An app with too few keywords skips the loop altogether, and the page is then built from an
  // empty list.
  for (qsizetype i = DemoMarketInsightsService::kSuggestionsSkipped; i < keywords.size(); ++i) {
    const TrackedKeywordBo& keyword = keywords[i];
    // An idea is made 12 points easier than its keyword and kept within 0 to 100, so 17 becomes 5.
    // A missing difficulty counts as 50, giving 38. The frequency runs from 4 to 21 and follows
    // the rank: rank 16 gives 20, while rank 18 wraps round to 4.
    suggestions.append(
        KeywordSuggestionBo{.keywordUuid = keyword.keywordUuid,
                            .keyword = keyword.keyword + QStringLiteral(" ideas"),
                            .popularity = keyword.popularity,
                            .difficulty = std::clamp(keyword.difficulty.value_or(50) - 12, 0.0, 100.0),
                            .frequency = 4 + keyword.rank.value_or(1) % 18,
                            .sources = {QStringLiteral("competitors"), QStringLiteral("related_keywords")},
                            .alreadyTracked = false});
  }
  // An unknown popularity counts as 0, so a positive minimum removes it. Filtering comes before
  // paging, so that the page is cut from matching rows only.
  if (minPopularity)
    suggestions.removeIf([&](const KeywordSuggestionBo& s) { return s.popularity.value_or(0) < *minPopularity; });
  // Compares the lowered difficulty, not the keyword's own: with a maximum of 48, a keyword of
  // difficulty 60 still passes. An unknown difficulty counts as 101, above the whole 0 to 100
  // scale.
  if (maxDifficulty)
    suggestions.removeIf([&](const KeywordSuggestionBo& s) { return s.difficulty.value_or(101) > *maxDifficulty; });

  // A field that is not recognised falls through to frequency but keeps its direction. Unknown
  // popularity or difficulty counts as -1, so it comes first in ascending order.
  const DemoInsightsOrdering order(ordering);
  using Row = KeywordSuggestionBo;
  if (order.field == QLatin1String("popularity"))
    order.sort(suggestions,
               [](const Row& a, const Row& b) { return a.popularity.value_or(-1) < b.popularity.value_or(-1); });
  else if (order.field == QLatin1String("difficulty"))
    order.sort(suggestions,
               [](const Row& a, const Row& b) { return a.difficulty.value_or(-1) < b.difficulty.value_or(-1); });
  else if (order.field == QLatin1String("keyword"))
    order.sort(suggestions, [](const Row& a, const Row& b) { return a.keyword.toLower() < b.keyword.toLower(); });
  else
    order.sort(suggestions, [](const Row& a, const Row& b) { return a.frequency < b.frequency; });
  return SuggestionPageBo{.page = demoPage(suggestions, page, pageSize)};
}

// The apps ranking for a tracked keyword of any catalogue app; throws when no app tracks it.
RankingAppsPanelBo demoRankingPanel(DemoFixtureRepository& repository, int page, const QString& trackedKeywordUuid) {
  // Nothing maps a tracked keyword to its app, so the lists of each app and storefront are
  // generated in turn until one holds the id. The cost grows with the catalogue, and an unknown id
  // walks all of it before the throw.
  const DemoCatalog& catalog = repository.catalog();
  for (const DemoAppProfile& app : catalog.apps) {
    for (const QString& storefront : app.stores) {
      const QList<TrackedKeywordBo> keywords = repository.keywords(app, storefront, catalog);
      const auto found = std::find_if(keywords.cbegin(), keywords.cend(), [&](const TrackedKeywordBo& keyword) {
        return keyword.uuid == trackedKeywordUuid;
      });
      if (found == keywords.cend()) continue;
      // Turns the 1-based rank into a row index: rank 3 makes row 2 the app's own, shown at
      // position 3. When the rank is greater than the number of rows, no row is its own.
      const int target = found->rank.value_or(1) - 1;
      QList<RankingAppBo> rows;
      for (int j = 0; j < DemoMarketInsightsService::kRankingAppRows; ++j) {
        const bool own = j == target;
        // The own row carries the app's real ids. The others get made-up ids from the row index,
        // so row 10 ends in "00000000000a" and has store id 920000010. The first four rows also
        // get a tracked app id, whether or not one of them is the own row.
        rows.append(
            RankingAppBo{.appUuid = own ? app.appUuid : demoInsightsRowUuid("da000000-0000-4000-8000-", j),
                         .storeAppId = own ? app.storeAppId : QString::number(j + 920000000),
                         .position = j + 1,
                         .trackedAppUuid =
                             j < 4 ? std::optional(demoInsightsRowUuid("db000000-0000-4000-8000-", j)) : std::nullopt});
      }
      // The storefront and time are those of the match and the closed day; opportunityRankingApps
      // replaces both with its own.
      return RankingAppsPanelBo{.trackedKeywordUuid = trackedKeywordUuid,
                                .keyword = found->keyword,
                                .storefront = storefront,
                                .registeredAt = repository.closedDayUtc(),
                                .page = demoPage(rows, page, DemoMarketInsightsService::kRowsPerPage)};
    }
  }
  // Reached only after all apps and storefronts have been searched.
  throw std::out_of_range("no demo app tracks this keyword");
}

// The ratings of one app: a row per store of the app, then filtered, sorted and paged; the totals
// count every row. Throws when a store of the app is not in the catalogue.
RatingsSummaryBo demoRatings(DemoFixtureRepository& repository, const DemoAppProfile& app, const QString& metric,
                             const std::optional<QString>& storefront, const DemoDateRange& range,
                             const QString& ordering, int page, const QString& search) {
  const DemoCatalog& catalog = repository.catalog();
  const Instant closedDay = repository.closedDayUtc();
  const bool declines = demoInsightsDeclines(app.story);
  // Any story that is neither "decline" nor "excellent" takes the middle figures below.
  const bool excellent = app.story == QLatin1String("excellent");

  QList<RatingStoreBo> rows;
  int ratingTotal = 0;
  for (int j = 0; j < app.stores.size(); ++j) {
    const QString& code = app.stores[j];
    const auto store = std::find_if(catalog.stores.cbegin(), catalog.stores.cend(),
                                    [&](const DemoStore& each) { return each.code == code; });
    // The row needs the store's display name, so a code without a catalogue entry stops the whole
    // request instead of leaving a gap in the totals.
    if (store == catalog.stores.cend()) throw std::out_of_range("a store of the demo app is not in the catalogue");
    // Grows with the store's place in the app's list: the third store has 3460 + 2600 = 6060
    // ratings, or 30060 for an "excellent" app.
    const int ratingCount = 1730 * j + 2600 + (excellent ? 24000 : 0);
    ratingTotal += ratingCount;
    // The average moves through four steps, 4.5 to 4.8, or 3.9 to 4.2 when declining, and starts
    // again at the fifth store. The change grows with the index, away from zero: the third store
    // gains 30, or loses 20 when declining.
    rows.append(RatingStoreBo{.storefront = code,
                              .displayName = store->name,
                              .ratingCount = ratingCount,
                              .averageRating = (declines ? 3.9 : 4.5) + (j % 4) / 10.0,
                              .ratingChange = declines ? -18 - j : 3 * j + 24,
                              .lastUpdatedAt = closedDay});
  }
  // Taken before the filters, like the rating total, so that the header figures stay the same
  // while the user searches the table.
  const int storefrontCount = static_cast<int>(rows.size());
  // The storefront must match exactly, while the search looks for part of the display name in any
  // letter case. Given both, a row must pass both.
  if (storefront) rows.removeIf([&](const RatingStoreBo& row) { return row.storefront != *storefront; });
  const QString needle = search.toLower();
  if (!needle.isEmpty())
    rows.removeIf([&](const RatingStoreBo& row) { return !row.displayName.toLower().contains(needle); });

  // Anything but the three numeric fields sorts by display name, ignoring case. Sorting must come
  // before demoPage, or each page would be ordered only within itself.
  const DemoInsightsOrdering order(ordering);
  using Row = RatingStoreBo;
  if (order.field == QLatin1String("rating_count"))
    order.sort(rows,
               [](const Row& a, const Row& b) { return a.ratingCount.value_or(-1) < b.ratingCount.value_or(-1); });
  else if (order.field == QLatin1String("average_rating"))
    order.sort(rows,
               [](const Row& a, const Row& b) { return a.averageRating.value_or(-1) < b.averageRating.value_or(-1); });
  else if (order.field == QLatin1String("rating_change"))
    order.sort(rows,
               [](const Row& a, const Row& b) { return a.ratingChange.value_or(-1) < b.ratingChange.value_or(-1); });
  else
    order.sort(rows, [](const Row& a, const Row& b) { return a.displayName.toLower() < b.displayName.toLower(); });

  QList<RatingHistoryPointBo> history;
  // One point per day of the range, computed from the day's index and not its date, so a range
  // that starts earlier still begins at the same value.
  for (int i = 0; i < range.days; ++i) {
    double value = 0;
    // "average" moves by 0.004 a day: after 29 days 4.4 becomes 4.516, and a declining 4.3 becomes
    // 4.184. Any other metric gives a count, which rises for every story. A declining app reaches
    // 9300 + 46 * 29 = 10634 on the same day.
    if (metric == QLatin1String("average"))
      value = declines ? 4.3 - 0.004 * i : 4.4 + 0.004 * i;
    else
      value = declines ? 9300 + 46 * i : excellent ? 31000 + 132 * i : 31000 + 46 * i;
    // The storefront only labels the point; the values do not depend on it.
    history.append(RatingHistoryPointBo{.registeredAt = range.day(i), .value = value, .storefront = storefront});
  }

  // The average and the change are constants chosen by story, not computed from the rows, and the
  // averages repeat those of the repository's snapshot. The version marker lies 18 days before the
  // closed day whatever range was asked for, so it can fall outside the history.
  return RatingsSummaryBo{.appUuid = app.appUuid,
                          .storeAppId = app.storeAppId,
                          .ratingTotal = ratingTotal,
                          .averageRating = declines    ? 3.91
                                           : excellent ? 4.83
                                                       : 4.46,
                          .ratingChange = declines ? -84 : 326,
                          .storefrontCount = storefrontCount,
                          .stale = false,
                          .metric = metric,
                          .history = history,
                          .versionMarkers = {RatingVersionMarkerBo{.releasedAt = closedDay - std::chrono::days(18),
                                                                   .version = app.version}},
                          .stores = demoPage(rows, page, DemoMarketInsightsService::kRowsPerPage)};
}

}  // namespace

// The methods copy this pointer into their lambdas instead of capturing `this`, so the work inside
// uses the repository without touching the service object.
DemoMarketInsightsService::DemoMarketInsightsService(std::shared_ptr<DemoFixtureRepository> repository)
    : m_repository(std::move(repository)) {}

// The unnamed text parameter is ignored. Filters, ordering and paging are passed on to
// demoSuggestions unchanged.
Task<Result<SuggestionPageBo>> DemoMarketInsightsService::suggestions(QString contextUuid, int pageSize, QString,
                                                                      std::optional<double> maxDifficulty,
                                                                      std::optional<int> minPopularity,
                                                                      QString ordering, int page) {
  return guarded(demoInsightsContext(DiagnosticAction::suggestions),
                 [repository = m_repository, contextUuid, pageSize, maxDifficulty, minPopularity, ordering,
                  page]() -> Task<SuggestionPageBo> {
                   // This lookup must come first: it throws for an unknown context, whereas
                   // storefrontForContext would answer "us" and mix one app with another market.
                   const DemoAppProfile app = repository->appByContextUuid(contextUuid);
                   co_return demoSuggestions(*repository, app, repository->storefrontForContext(contextUuid),
                                             repository->catalog(), pageSize, maxDifficulty, minPopularity, ordering,
                                             page);
                 });
}

// Both unnamed texts are ignored, so the answer is the same for whatever input was given: the
// ideas of the first app in its first storefront.
Task<Result<SuggestionPageBo>> DemoMarketInsightsService::extractKeywords(int pageSize, QString, QString,
                                                                          std::optional<double> maxDifficulty,
                                                                          std::optional<int> minPopularity,
                                                                          QString ordering, int page) {
  return guarded(
      demoInsightsContext(DiagnosticAction::extractKeywords),
      [repository = m_repository, pageSize, maxDifficulty, minPopularity, ordering, page]() -> Task<SuggestionPageBo> {
        const DemoCatalog& catalog = repository->catalog();
        // first() must not be called on an empty list, so both lists are checked before either is
        // used.
        if (catalog.apps.isEmpty() || catalog.apps.first().stores.isEmpty())
          throw std::out_of_range("the demo catalogue has no first market");
        // A reference into the memoised catalogue, which the captured repository keeps alive.
        const DemoAppProfile& app = catalog.apps.first();
        co_return demoSuggestions(*repository, app, app.stores.first(), catalog, pageSize, maxDifficulty, minPopularity,
                                  ordering, page);
      });
}

// Takes a keyword id, while demoRankingPanel searches by tracked keyword id. The keyword is
// therefore looked up in the context's own list first, and its tracked id is passed on.
Task<Result<RankingAppsPanelBo>> DemoMarketInsightsService::opportunityRankingApps(QString contextUuid, Instant day,
                                                                                   QString keywordUuid, int page) {
  // The lambda returns a Result, not a bare value, so that a missing keyword can be answered with
  // its own notFound failure instead of an exception.
  return guarded(
      demoInsightsContext(DiagnosticAction::opportunityRankingApps),
      [repository = m_repository, contextUuid, day, keywordUuid, page]() -> Task<Result<RankingAppsPanelBo>> {
        const DemoAppProfile app = repository->appByContextUuid(contextUuid);
        const QString storefront = repository->storefrontForContext(contextUuid);
        const QList<TrackedKeywordBo> keywords = repository->keywords(app, storefront, repository->catalog());
        const auto found = std::find_if(keywords.cbegin(), keywords.cend(),
                                        [&](const TrackedKeywordBo& k) { return k.keywordUuid == keywordUuid; });
        if (found == keywords.cend()) co_return demoMissingKeywordFailure();
        RankingAppsPanelBo panel = demoRankingPanel(*repository, page, found->uuid);
        // The panel must echo the request, so the id the caller used, the context's storefront and
        // the requested day replace the values set by the helper. The day is only a label here:
        // the rows and positions do not depend on it.
        panel.trackedKeywordUuid = keywordUuid;
        panel.storefront = storefront;
        panel.registeredAt = day;
        co_return Success{std::move(panel)};
      });
}

// Has no context to narrow the search, so the helper goes through the whole catalogue. An unknown
// id ends in its out_of_range, inside guarded.
Task<Result<RankingAppsPanelBo>> DemoMarketInsightsService::rankingApps(int page, QString trackedKeywordUuid) {
  return guarded(demoInsightsContext(DiagnosticAction::rankingApps),
                 [repository = m_repository, page, trackedKeywordUuid]() -> Task<RankingAppsPanelBo> {
                   co_return demoRankingPanel(*repository, page, trackedKeywordUuid);
                 });
}

// Both dates are ignored: the rows depend only on the app's story and the row index.
Task<Result<CompetitorDashboardBo>> DemoMarketInsightsService::competitors(QString contextUuid, std::optional<Instant>,
                                                                           std::optional<Instant>) {
  return guarded(
      demoInsightsContext(DiagnosticAction::competitors),
      [repository = m_repository, contextUuid]() -> Task<CompetitorDashboardBo> {
        const DemoAppProfile app = repository->appByContextUuid(contextUuid);
        const QStringList names = demoCompetitorNames(app.story);
        // Safe to ask for the storefront now, since the lookup above has already thrown for a
        // context that does not exist.
        CompetitorDashboardBo dashboard{.storefront = repository->storefrontForContext(contextUuid),
                                        .keywordCount = kCompetitorKeywordCount};
        for (int i = 0; i < kCompetitorRows; ++i) {
          // Past the end of the names they repeat with the row's number added: row 7 of an
          // "excellent" app is "FlowTimer 8". The remainders keep the figures within bounds, with
          // overlap 18 to 111, frequency 0.28 to 0.87, rating 3.8 to 4.8 and quality 42 to 96. Row
          // 20, for example, has overlap 18 + 140 mod 94 = 64.
          dashboard.competitors.append(CompetitorInsightBo{
              .appUuid = demoInsightsRowUuid("dd000000-0000-4000-8000-", i),
              .storeAppId = QString::number(i + 930000000),
              .name = i < names.size() ? names[i] : names[i % names.size()] + QLatin1Char(' ') + QString::number(i + 1),
              .overlapCount = 18 + (7 * i) % 94,
              .rankingFrequency = 0.28 + (i % 60) / 100.0,
              .averageRating = 3.8 + (i % 11) / 10.0,
              .quality = 42.0 + (5 * i) % 55});
        }
        co_return dashboard;
      });
}

// Refuses without looking at its arguments, so an unknown context also gets the read-only failure.
Task<Result<void>> DemoMarketInsightsService::addCompetitor(QString, QString) { return demoReadOnly<void>(); }

// One series per chosen keyword, each with exactly one position per entry of the chart's dates.
Task<Result<RankingChartBo>> DemoMarketInsightsService::rankingHistory(QString contextUuid, std::optional<Instant> from,
                                                                       QList<QString> keywordUuids,
                                                                       std::optional<Instant> to) {
  return guarded(
      demoInsightsContext(DiagnosticAction::rankingHistory),
      [repository = m_repository, contextUuid, from, keywordUuids, to]() -> Task<RankingChartBo> {
        const DemoAppProfile app = repository->appByContextUuid(contextUuid);
        const QString storefront = repository->storefrontForContext(contextUuid);
        QList<TrackedKeywordBo> chosen = repository->keywords(app, storefront, repository->catalog());
        // Despite the parameter's name, the ids are compared with the tracked keyword's uuid, not
        // its keywordUuid. An empty list means no filter, while a list that matches nothing gives
        // a chart with dates and no series.
        if (!keywordUuids.isEmpty())
          chosen.removeIf([&](const TrackedKeywordBo& k) { return !keywordUuids.contains(k.uuid); });
        // Cut after the filter, so that chosen keywords are not lost to ones that were not asked
        // for. The series keep the repository's order, not that of the request.
        chosen = chosen.mid(0, kMaxSeries);

        const Instant closedDay = repository->closedDayUtc();
        // Both missing bounds and the chart's own time rest on the same closed day, read once
        // above.
        const DemoDateRange range = DemoDateRange::of(from, to, closedDay);
        // Earlier days lie further from the base, upward for a declining app, downward
        // otherwise; later series move less.
        const int direction = demoInsightsDeclines(app.story) ? 1 : -1;
        RankingChartBo chart{.generatedAt = closedDay, .maxSeries = kMaxSeries};
        // Filled with the same loop bounds as the positions below, so that entry i of each series
        // belongs to date i.
        for (int i = 0; i < range.days; ++i) chart.dates.append(range.day(i));
        for (int k = 0; k < chosen.size(); ++k) {
          const int base = chosen[k].rank.value_or(40);
          RankingSeriesBo series{.trackedKeywordUuid = chosen[k].uuid, .keyword = chosen[k].keyword};
          // Integer division makes the drift move in steps, and i % 3 - 1 adds a wobble of -1, 0
          // or 1. With base 10, 30 days, the first series and a direction of -1, day 0 gives 10 -
          // 30 / 9 - 1 = 6. The last day gives 10 - 0 + 1 = 11, so the line ends within one place
          // of the current rank. The clamp keeps positions from 1 to 100.
          for (int i = 0; i < range.days; ++i)
            series.positions.append(std::clamp(base + direction * ((range.days - i) / (k + 9)) + i % 3 - 1, 1, 100));
          chart.series.append(series);
        }
        co_return chart;
      });
}

// The unnamed text is ignored. The storefront narrows the table and labels the history, while the
// dates affect only the history.
Task<Result<RatingsSummaryBo>> DemoMarketInsightsService::ratings(QString contextUuid, QString metric, QString,
                                                                  std::optional<QString> storefront,
                                                                  std::optional<Instant> from, QString ordering,
                                                                  int page, QString search, std::optional<Instant> to) {
  return guarded(demoInsightsContext(DiagnosticAction::ratings),
                 [repository = m_repository, contextUuid, metric, storefront, from, ordering, page, search,
                  to]() -> Task<RatingsSummaryBo> {
                   const DemoAppProfile app = repository->appByContextUuid(contextUuid);
                   // The range is worked out here against the closed day, so demoRatings receives
                   // a ready number of days and never sees the raw bounds.
                   co_return demoRatings(*repository, app, metric, storefront,
                                         DemoDateRange::of(from, to, repository->closedDayUtc()), ordering, page,
                                         search);
                 });
}

}  // namespace qv
