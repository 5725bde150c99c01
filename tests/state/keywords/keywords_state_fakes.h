// A scripted product-analytics service for the keyword state holder: dashboard reads answered
// per call from functions, recorded in order, each kind held at its own gate until released.
#pragma once

#include "services/analytics/product_analytics_service.h"

#include "support/call_gate.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace qv::test {

class ScriptedAnalyticsService final : public ProductAnalyticsService {
 public:
  static std::shared_ptr<ScriptedAnalyticsService> create() { return std::make_shared<ScriptedAnalyticsService>(); }

  // Without an answer the cache holds nothing and the network read fails.
  std::function<Result<std::optional<CachedKeywordDashboardBo>>(const QString& contextUuid)> cachedAnswer;
  std::function<Result<KeywordDashboardBo>(const QString& contextUuid)> dashboardAnswer;
  // "cached <context> <owner>", "dashboard <context> <owner> <store app id> <storefront>".
  QStringList calls;
  QList<std::optional<Instant>> ranges;  // from and to of each dashboard call, in turn
  CallGate cachedGate, dashboardGate;

  Task<Result<std::optional<CachedKeywordDashboardBo>>> cachedKeywordDashboard(QString contextUuid,
                                                                              QString ownerUserId) override {
    calls << QStringLiteral("cached %1 %2").arg(contextUuid, ownerUserId);
    co_await cachedGate.pass();
    if (cachedAnswer) co_return cachedAnswer(contextUuid);
    co_return Success{std::optional<CachedKeywordDashboardBo>()};
  }
  Task<Result<KeywordDashboardBo>> keywordDashboard(QString contextUuid, std::optional<Instant> fromUtc,
                                                    QString ownerUserId, QString storeAppId, QString storefront,
                                                    std::optional<Instant> toUtc) override {
    calls << QStringLiteral("dashboard %1 %2 %3 %4").arg(contextUuid, ownerUserId, storeAppId, storefront);
    ranges << fromUtc << toUtc;
    co_await dashboardGate.pass();
    if (dashboardAnswer) co_return dashboardAnswer(contextUuid);
    co_return Failure{AppError::genericFailure()};
  }

  Task<Result<AppOverviewJobBo>> requestOverview(QString, QString, QString) override {
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<AppOverviewJobBo>> overviewJob(QString, QString) override { co_return Failure{AppError::genericFailure()}; }
  Task<Result<UpdateJobBo>> requestUpdate(bool, QString, QStringList, UpdateScopeBo) override {
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<UpdateJobBo>> updateJob(QString, QString, QString) override {
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<std::optional<UpdateJobBo>>> cachedUpdateJob(QString, QString) override {
    co_return Success{std::optional<UpdateJobBo>()};
  }
};

}  // namespace qv::test
