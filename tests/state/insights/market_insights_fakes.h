// A scripted market insights service for the state holders and views: answers per operation from
// functions (or a failure when none is set), every call recorded, and a gate per operation that
// holds its calls until the test lets them go. Plus small builders of the insights objects.
#pragma once

#include "core/clock.h"
#include "services/insights/market_insights_service.h"

#include "support/call_gate.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qv::test {

// Midnight is taken in UTC and not in the zone of the machine, so the same day gives the same
// instant wherever the tests run.
inline Instant insightsDay(int year, int month, int day) {
  const QDateTime at(QDate(year, month, day), QTime(0, 0), QTimeZone::utc());
  return Instant(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// A chart of `days` consecutive days from 1 May 2024; each series gets its positions as given.
inline RankingChartBo rankingChart(int days, QList<RankingSeriesBo> series) {
  // The number of positions is not checked against the dates, so the caller passes as many as
  // there are days.
  RankingChartBo chart{.generatedAt = insightsDay(2024, 5, 1), .dates = {}, .series = std::move(series), .maxSeries = 8};
  // Steps of 24 hours stay on midnight because UTC has no clock changes: 3 days give 1, 2 and 3
  // May, and 0 gives no dates.
  for (int i = 0; i < days; ++i) chart.dates << insightsDay(2024, 5, 1) + std::chrono::hours(24 * i);
  return chart;
}

inline RankingSeriesBo rankingSeries(QString uuid, QString keyword, QList<std::optional<int>> positions) {
  return {.trackedKeywordUuid = std::move(uuid), .keyword = std::move(keyword), .positions = std::move(positions)};
}

// The total, the average and the change are fixed and are not worked out from the stores. Passing
// other stores changes only the storefront count and the page.
inline RatingsSummaryBo ratingsSummary(QList<RatingStoreBo> stores = {{.storefront = QStringLiteral("us"),
                                                                          .displayName = QStringLiteral("Estados Unidos"),
                                                                          .ratingCount = 5400,
                                                                          .averageRating = 4.6,
                                                                          .ratingChange = 35,
                                                                          .lastUpdatedAt = std::nullopt}}) {
  RatingsSummaryBo summary;
  summary.appUuid = QStringLiteral("a1");
  summary.ratingTotal = 5400;
  summary.averageRating = 4.6;
  summary.ratingChange = 35;
  summary.storefrontCount = int(stores.size());
  summary.metric = QStringLiteral("total");
  summary.stores = PageBo<RatingStoreBo>{.count = int(stores.size()), .page = 1, .pageSize = 100, .items = stores};
  return summary;
}

inline CompetitorInsightBo competitorInsight(QString name, std::optional<double> rating = 4.2,
                                             std::optional<QString> storeAppId = QStringLiteral("555")) {
  // The app uuid is built from the name before the name is moved into its own field. Braced
  // initialisers are evaluated in the order written, so this holds as long as the uuid comes
  // first.
  return {.appUuid = QStringLiteral("app-") + name,
          .storeAppId = std::move(storeAppId),
          .name = std::move(name),
          .artworkUrl = std::nullopt,
          .overlapCount = 12,
          .rankingFrequency = 0.4,
          .averageRating = rating,
          .quality = 71.25};
}

inline CompetitorDashboardBo competitorDashboard(QList<CompetitorInsightBo> competitors) {
  return {.storefront = QStringLiteral("us"), .keywordCount = 30, .competitors = std::move(competitors)};
}

// The count stands for the whole list and is independent of the ids given, so a panel can hold one
// app and still claim 250.
inline RankingAppsPanelBo rankingPanel(QString keywordUuid, QList<QString> appIds, int count, int page) {
  RankingAppsPanelBo panel{.trackedKeywordUuid = std::move(keywordUuid),
                           .keyword = QStringLiteral("photo"),
                           .storefront = QStringLiteral("us"),
                           .registeredAt = std::nullopt,
                           .page = {}};
  panel.page.count = count;
  panel.page.page = page;
  panel.page.pageSize = 100;
  // Positions go on across pages of 100: the first app of page 1 gets 1, and the first of page 3
  // gets 201.
  int position = (page - 1) * 100;
  for (const QString& id : appIds) panel.page.items << RankingAppBo{.appUuid = id, .storeAppId = id, .position = ++position};
  return panel;
}

// The message can be varied so that a test can tell two failures apart when it checks which one
// was reported.
inline AppError insightsFailure(QString message = QStringLiteral("Sin conexión"),
                                AppErrorCode code = AppErrorCode::offline) {
  return AppError(code, std::move(message), true);
}

// The scripted operations follow the same steps: record the call, wait at the gate, then look up
// the answer. A held call is therefore already visible in the records, and an answer replaced
// while it is held is the one it gets. Parameters are taken by value because the coroutine still
// needs them after the wait.
class ScriptedMarketInsightsService final : public MarketInsightsService {
 public:
  // Returns the concrete type, so that a test can reach the records, answers and gates and still
  // pass it on as the service.
  static std::shared_ptr<ScriptedMarketInsightsService> create() {
    return std::make_shared<ScriptedMarketInsightsService>();
  }

  // Calls as "history <ctx>", "ratings <ctx> <metric> <owner> <storefront|all> <ordering> <page> [<search>]",
  // "competitors <ctx>", "apps <keyword> <page>", "opportunity <ctx> <keyword> <page>", "add <ctx> <app>".
  QStringList calls;
  // Keeps the range of a ratings call, which the text in the call list leaves out.
  struct RatingsCall {
    QString metric;
    std::optional<QString> storefront;
    std::optional<Instant> from;
    std::optional<Instant> to;
    QString ordering;
    int page = 0;
    QString search;
  };
  QList<RatingsCall> ratingsCalls;
  // Each pair is the start and the end of the range as received, one entry per call, in call
  // order.
  QList<std::pair<std::optional<Instant>, std::optional<Instant>>> competitorRanges, historyRanges;
  QList<Instant> opportunityDays;  // the day of each "opportunity" call

  std::function<Result<RankingChartBo>(const QString& context)> historyAnswer;
  std::function<Result<RatingsSummaryBo>(const RatingsCall& call)> ratingsAnswer;
  std::function<Result<CompetitorDashboardBo>(const QString& context)> competitorsAnswer;
  std::function<Result<RankingAppsPanelBo>(const QString& keyword, int page)> rankingAppsAnswer;
  std::function<Result<void>(const QString& app)> addAnswer;
  // Checked after the gate and before the answer, so it wins over an answer that is set.
  bool throwOnCompetitors = false;
  // The ranking-apps gate also holds the opportunity calls, so both kinds wait in the same place.
  CallGate historyGate, ratingsGate, competitorsGate, rankingAppsGate, addGate;

  // This operation and the next are not scripted: they fail at once, without a record or a gate.
  Task<Result<SuggestionPageBo>> suggestions(QString, int, QString, std::optional<double>, std::optional<int>, QString,
                                             int) override {
    co_return Failure{insightsFailure()};
  }
  Task<Result<SuggestionPageBo>> extractKeywords(int, QString, QString, std::optional<double>, std::optional<int>,
                                                 QString, int) override {
    co_return Failure{insightsFailure()};
  }
  // Shares its answer function with the plain ranking apps, so the recorded text is what tells the
  // two requests apart. The answer sees neither the context nor the day.
  Task<Result<RankingAppsPanelBo>> opportunityRankingApps(QString contextUuid, Instant day, QString trackedKeywordUuid,
                                                          int page) override {
    calls << QStringLiteral("opportunity %1 %2 %3").arg(contextUuid, trackedKeywordUuid).arg(page);
    opportunityDays << day;
    co_await rankingAppsGate.pass();
    co_return answerOrFail(rankingAppsAnswer, trackedKeywordUuid, page);
  }
  Task<Result<RankingAppsPanelBo>> rankingApps(int page, QString trackedKeywordUuid) override {
    calls << QStringLiteral("apps %1 %2").arg(trackedKeywordUuid).arg(page);
    co_await rankingAppsGate.pass();
    co_return answerOrFail(rankingAppsAnswer, trackedKeywordUuid, page);
  }
  Task<Result<CompetitorDashboardBo>> competitors(QString contextUuid, std::optional<Instant> fromUtc,
                                                  std::optional<Instant> toUtc) override {
    calls << QStringLiteral("competitors %1").arg(contextUuid);
    competitorRanges.append({fromUtc, toUtc});
    co_await competitorsGate.pass();
    // Thrown inside the coroutine, so the exception reaches whoever awaits the task.
    if (throwOnCompetitors) throw std::runtime_error("scripted");
    co_return answerOrFail(competitorsAnswer, contextUuid);
  }
  // The answer gets just the app; the context can be checked only in the recorded text.
  Task<Result<void>> addCompetitor(QString contextUuid, QString trackedAppUuid) override {
    calls << QStringLiteral("add %1 %2").arg(contextUuid, trackedAppUuid);
    co_await addGate.pass();
    if (!addAnswer) co_return Failure{insightsFailure()};
    co_return addAnswer(trackedAppUuid);
  }
  // The list of keywords is ignored and not recorded, so a test cannot check it here.
  Task<Result<RankingChartBo>> rankingHistory(QString contextUuid, std::optional<Instant> from, QList<QString>,
                                              std::optional<Instant> to) override {
    calls << QStringLiteral("history %1").arg(contextUuid);
    historyRanges.append({from, to});
    co_await historyGate.pass();
    co_return answerOrFail(historyAnswer, contextUuid);
  }
  Task<Result<RatingsSummaryBo>> ratings(QString contextUuid, QString metric, QString ownerUserId,
                                         std::optional<QString> storefront, std::optional<Instant> from,
                                         QString ordering, int page, QString search,
                                         std::optional<Instant> to) override {
    // Trimming removes the space left by an empty search, so the text ends in "storefront 1"
    // without one and in "1 es" when searching for "es".
    calls << QStringLiteral("ratings %1 %2 %3 %4 %5 %6 %7")
                 .arg(contextUuid, metric, ownerUserId, storefront.value_or(QStringLiteral("all")), ordering)
                 .arg(page)
                 .arg(search)
                 .trimmed();
    // The same object is recorded and handed to the answer, which can therefore depend on any of
    // its fields, such as the metric.
    const RatingsCall call{metric, storefront, from, to, ordering, page, search};
    ratingsCalls << call;
    co_await ratingsGate.pass();
    if (!ratingsAnswer) co_return Failure{insightsFailure()};
    co_return ratingsAnswer(call);
  }

 private:
  // The argument types of the answer are deduced from its own signature, and the values passed
  // have a separate pack. With a single pack, a parameter declared as a const QString reference
  // and a plain QString value would deduce different types and not compile.
  template <typename T, typename... Args>
  static Result<T> answerOrFail(const std::function<Result<T>(Args...)>& answer, const auto&... args) {
    if (!answer) return Failure{insightsFailure()};
    return answer(args...);
  }
};

}  // namespace qv::test
