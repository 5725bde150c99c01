// The state holder of the overview tab: asks the backend for the selected app's global visibility
// in the active market, follows the calculation job the backend answers with until it ends, and
// shows that another app's calculation must end first. One per workspace mode.
//
// One job runs at a time. While it runs, a `loadFor` for another context only reports it
// (`waiting`, naming the running app); when it ends, that context is offered its own calculation
// (`waiting` with `calculating` false, whose retry is `refresh()`). A new `loadFor` never cancels
// the running job; only `close()` does.
//
// Between reads the job is left alone for the poll-after the server suggests, kept between 5 and
// 30 s. The first request goes through `pollInsight` (the backend may answer "not yet, ask again");
// the re-reads do not. A job that ends without a ready overview is the retryable
// "No se pudo completar el cálculo. Puedes reintentarlo."; anything thrown is the generic error.
// Answers that arrive after `close()` change nothing.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/research/market_context_bo.h"
#include "services/analytics/product_analytics_service.h"
#include "state/research/app_overview_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class AsyncEvent;

class AppOverviewCubit final : public Cubit<AppOverviewState> {
  Q_OBJECT

 public:
  // The shortest and longest pause between two reads of a running job, whatever it asks for.
  static constexpr Duration kShortestPoll = std::chrono::seconds(5);
  static constexpr Duration kLongestPoll = std::chrono::seconds(30);

  // `ownerUserId` is the owner scope of the workspace mode; it is kept trimmed and lower-cased.
  AppOverviewCubit(std::shared_ptr<ProductAnalyticsService> analytics, const QString& ownerUserId,
                   const Clock& clock = systemClock(), Scheduler& scheduler = systemScheduler(),
                   QObject* parent = nullptr);

  const QString& ownerScope() const { return m_owner; }

  // Shows the overview of `item` in `context`. A temporary app or one without store app id has
  // none, and nothing is asked. Otherwise a job starts unless one runs already, in which case
  // this only reports it. The task ends when the job this call started ends (at once when it
  // started none); callers need not wait for it.
  Task<void> loadFor(MarketContextBo context, PortfolioItemBo item);
  // `loadFor` again with the last context and item; nothing before the first `loadFor`.
  Task<void> refresh();
  // The app shown has no market loaded: the last context and item are forgotten and the state
  // shows nothing of them. A running job goes on (only `close()` ends it) but is not shown.
  void reset();
  // Ends the running job's wait at once and drops every later answer.
  void close() override;

 private:
  struct RunningJob {
    QString contextUuid;
    QString appName;
  };

  // Starts the job for `item` in `context` and follows it to its end.
  Task<void> runJob(MarketContextBo context, PortfolioItemBo item);
  // The pause before the next read of a running job; `close()` ends it early.
  Task<void> pauseBeforeReading(Duration pause);
  bool isActive(Generation::Ticket ticket) const { return !isClosed() && m_generation.isCurrent(ticket); }
  // The last `loadFor` was for this context and for an app that can have an overview.
  bool stillShowing(const QString& contextUuid) const;
  bool rememberedTemporary() const;
  // The overview on screen when the state is about that context.
  std::optional<AppVisibilityOverviewBo> overviewShownFor(const QString& contextUuid) const;

  // What a job read says, for the context the job was started for.
  void showProgress(const MarketContextBo& context, const PortfolioItemBo& item, const AppOverviewJobBo& job);
  void showEnd(const MarketContextBo& context, const PortfolioItemBo& item, const AppOverviewJobBo& job);
  void showFailure(const MarketContextBo& context, const AppError& error);

  std::shared_ptr<ProductAnalyticsService> m_analytics;
  QString m_owner;
  const Clock& m_clock;
  Scheduler& m_scheduler;
  std::optional<MarketContextBo> m_context;
  std::optional<PortfolioItemBo> m_item;
  std::optional<RunningJob> m_running;
  Generation m_generation;
  std::shared_ptr<AsyncEvent> m_wake;  // completes the running job's pause
};

}  // namespace qv
