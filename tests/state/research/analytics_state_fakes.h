// A scripted product analytics service for the state holders: visibility-job answers queued per
// app and per job, keyword-dashboard reads answered per call from functions, update jobs queued,
// every call recorded (with the time it was made at), and gates that hold a kind of call until the
// test lets it go.
#pragma once

#include "core/clock.h"
#include "services/analytics/product_analytics_service.h"

#include "support/call_gate.h"

#include <QHash>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qv::test {

inline AppVisibilityOverviewBo visibilityOverview(QList<AppVisibilityPointBo> points, QString storefront = "us") {
  return {.storeAppId = QStringLiteral("111"), .storefront = std::move(storefront), .points = std::move(points)};
}

inline AppVisibilityPointBo visibilityPoint(double value, std::int64_t keywordCount) {
  return {.value = value, .keywordCount = keywordCount};
}

inline AppOverviewJobBo overviewJob(QString uuid, QString status, QString storeAppId, QString storefront,
                                    std::int64_t pollAfterSeconds = 10, std::int64_t estimate = 120,
                                    std::optional<AppVisibilityOverviewBo> overview = std::nullopt) {
  return {.uuid = std::move(uuid),
          .status = std::move(status),
          .storeAppId = std::move(storeAppId),
          .storefront = std::move(storefront),
          .estimatedRemainingSeconds = estimate,
          .pollAfterSeconds = pollAfterSeconds,
          .overview = std::move(overview)};
}

// The overview, keyword-dashboard and data-update operations are scripted.
class ScriptedAnalyticsService final : public ProductAnalyticsService {
 public:
  ScriptedAnalyticsService() : ScriptedAnalyticsService(systemClock()) {}
  explicit ScriptedAnalyticsService(const Clock& clock) : m_clock(clock) {}
  static std::shared_ptr<ScriptedAnalyticsService> create() { return std::make_shared<ScriptedAnalyticsService>(); }

  // Answers in order per store app id (request) and per job uuid (read); once a queue is empty
  // its last answer repeats, and a key without answers fails.
  QHash<QString, std::deque<Result<AppOverviewJobBo>>> requestAnswers, readAnswers;
  QStringList calls;                 // "request <owner> <app> <storefront>", "read <owner> <job>"
  std::vector<Duration> callTimes;   // monotonic time of each call
  CallGate requestGate, readGate;
  bool throwOnRead = false;

  void answerRequest(const QString& app, Result<AppOverviewJobBo> answer) { requestAnswers[app].push_back(answer); }
  void answerRead(const QString& job, Result<AppOverviewJobBo> answer) { readAnswers[job].push_back(answer); }

  Task<Result<AppOverviewJobBo>> requestOverview(QString owner, QString storeAppId, QString storefront) override {
    record(QStringLiteral("request %1 %2 %3").arg(owner, storeAppId, storefront));
    co_await requestGate.pass();
    co_return next(requestAnswers, storeAppId);
  }
  Task<Result<AppOverviewJobBo>> overviewJob(QString owner, QString jobUuid) override {
    record(QStringLiteral("read %1 %2").arg(owner, jobUuid));
    co_await readGate.pass();
    if (throwOnRead) throw std::runtime_error("scripted");
    co_return next(readAnswers, jobUuid);
  }

  // Dashboard reads. Without an answer the cache holds nothing and the network read fails.
  std::function<Result<std::optional<CachedKeywordDashboardBo>>(const QString& contextUuid)> cachedAnswer;
  std::function<Result<KeywordDashboardBo>(const QString& contextUuid)> dashboardAnswer;
  // Instead of dashboardAnswer when set: the answer for the days of the range asked for (none
  // without a range), taken as the call was made.
  std::function<Result<KeywordDashboardBo>(const QString& contextUuid, std::optional<int> periodDays)> periodAnswer;
  // Also in `calls`: "cached <context> <owner>", "dashboard <context> <owner> <store app id> <storefront>".
  QList<std::optional<Instant>> ranges;  // from and to of each dashboard call, in turn
  CallGate cachedGate, dashboardGate;

  Task<Result<std::optional<CachedKeywordDashboardBo>>> cachedKeywordDashboard(QString contextUuid,
                                                                              QString ownerUserId) override {
    record(QStringLiteral("cached %1 %2").arg(contextUuid, ownerUserId));
    co_await cachedGate.pass();
    if (cachedAnswer) co_return cachedAnswer(contextUuid);
    co_return Success{std::optional<CachedKeywordDashboardBo>()};
  }
  Task<Result<KeywordDashboardBo>> keywordDashboard(QString contextUuid, std::optional<Instant> fromUtc,
                                                    QString ownerUserId, QString storeAppId, QString storefront,
                                                    std::optional<Instant> toUtc) override {
    record(QStringLiteral("dashboard %1 %2 %3 %4").arg(contextUuid, ownerUserId, storeAppId, storefront));
    ranges << fromUtc << toUtc;
    const std::optional<int> days = periodDaysOf(fromUtc, toUtc);
    co_await dashboardGate.pass();
    if (periodAnswer) co_return periodAnswer(contextUuid, days);
    if (!dashboardAnswer) co_return Failure{AppError::genericFailure()};
    // As the real service: an answer carries the days of the range asked for, unless scripted.
    Result<KeywordDashboardBo> answer = dashboardAnswer(contextUuid);
    if (answer.isSuccess() && !answer.value().periodDays) {
      KeywordDashboardBo stamped = answer.value();
      stamped.periodDays = days;
      co_return Success{stamped};
    }
    co_return answer;
  }

  // Data-update jobs: requests and polls answered in turn (the last answer repeats; none fails),
  // the stored job per context (none: nothing stored). Also in `calls`: "update <context>
  // <scope> <uuids,> <confirm>", "job <job> <context> <owner>", "stored <context> <owner>".
  std::deque<Result<UpdateJobBo>> updateAnswers, jobAnswers;
  QHash<QString, Result<std::optional<UpdateJobBo>>> storedJobs;
  CallGate updateGate, jobGate, storedGate;

  Task<Result<UpdateJobBo>> requestUpdate(bool confirmPaused, QString contextUuid, QStringList keywordUuids,
                                          UpdateScopeBo scope) override {
    record(QStringLiteral("update %1 %2 %3 %4")
               .arg(contextUuid, updateScopeName(scope), keywordUuids.join(','))
               .arg(int(confirmPaused)));
    co_await updateGate.pass();
    co_return nextOf(updateAnswers);
  }
  Task<Result<UpdateJobBo>> updateJob(QString jobUuid, QString contextUuid, QString ownerUserId) override {
    record(QStringLiteral("job %1 %2 %3").arg(jobUuid, contextUuid, ownerUserId));
    co_await jobGate.pass();
    co_return nextOf(jobAnswers);
  }
  Task<Result<std::optional<UpdateJobBo>>> cachedUpdateJob(QString contextUuid, QString ownerUserId) override {
    record(QStringLiteral("stored %1 %2").arg(contextUuid, ownerUserId));
    co_await storedGate.pass();
    co_return storedJobs.value(contextUuid, Success{std::optional<UpdateJobBo>()});
  }
  // The calls whose text starts with `prefix`, in order.
  QStringList callsOf(const QString& prefix) const {
    QStringList found;
    for (const auto& call : calls)
      if (call.startsWith(prefix)) found << call;
    return found;
  }

 private:
  void record(QString call) {
    calls << call;
    callTimes.push_back(m_clock.elapsed());
  }
  template <typename T>
  static Result<T> nextOf(std::deque<Result<T>>& answers) {
    if (answers.empty()) return Failure{AppError::genericFailure()};
    Result<T> answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
  static Result<AppOverviewJobBo> next(QHash<QString, std::deque<Result<AppOverviewJobBo>>>& answers,
                                       const QString& key) {
    auto found = answers.find(key);
    if (found == answers.end()) return Failure{AppError::genericFailure()};
    return nextOf(*found);
  }

  const Clock& m_clock;
};

}  // namespace qv::test
