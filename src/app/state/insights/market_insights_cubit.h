// The state holder of the market insights tabs (rankings, competitors, ratings) of the selected
// app in its active market context. One per workspace mode; the home page calls `loadFor` on every
// change of context or date range and `refresh` after a refresh or an MCP write; the keyword cells,
// the opportunities panel and the ranking research actions call `openRankingApps`, `openAppStore`
// and `addTrackedCompetitor`.
//
// Four generations keep overlapping work apart: the request generation (moved by every full load
// and ratings reload; checked by loads, ratings, ranking apps and added competitors), the load
// generation (moved by full loads only: a ratings reload that starts while a full load runs
// takes over the ratings of that load but leaves it its history, so the load still ends), the
// operation generation (moved by full loads and ranking-apps requests; checked by ranking apps)
// and the competitors generation (moved when the app or the context changes and whenever the
// competitors tab is shown or hidden; checked by the competitors calculation).
//
// At most one competitors calculation runs per holder, whatever its context, through
// `pollInsight`. A request while it runs starts nothing: it reports `loading` when it is the same
// calculation, else `waiting` with the running app's name; when the running one ends, a waiting
// request restarts by itself only while the tab is visible and the context is the one that was
// calculated. Results that arrive after `close()` change nothing.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/research/market_context_bo.h"
#include "services/external/external_link_service.h"
#include "services/insights/market_insights_service.h"
#include "state/insights/market_insights_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class MarketInsightsCubit final : public Cubit<MarketInsightsState> {
  Q_OBJECT

 public:
  // What `loadRatings` changes; every absent value keeps the state's (the range: the remembered
  // one). `allStorefronts` wins over `storefront`.
  struct RatingsQuery {
    bool allStorefronts = false;
    std::optional<Instant> fromUtc = {};
    std::optional<QString> metric = {};
    std::optional<QString> ordering = {};
    int page = 1;
    std::optional<QString> search = {};
    std::optional<QString> storefront = {};
    std::optional<Instant> toUtc = {};
  };

  // `ownerKey` is the workspace's owner scope; it is kept trimmed and lower-cased and keys the
  // cached ratings.
  MarketInsightsCubit(std::shared_ptr<MarketInsightsService> service, std::shared_ptr<ExternalLinkService> externalLinks,
                      const QString& ownerKey, const Clock& clock = systemClock(),
                      Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);

  // Loads the rankings history and the ratings of `item` in `context` (nothing for a temporary
  // app) and starts the competitors calculation when its tab is visible. A load of the same
  // context keeps the view switches and the rating filters; another context resets them.
  Task<void> loadFor(MarketContextBo context, std::optional<Instant> fromUtc, PortfolioItemBo item,
                     std::optional<Instant> toUtc);
  // `loadFor` again with what was remembered; nothing before the first load.
  Task<void> refresh();
  // The app shown has no market loaded: the remembered app and market are forgotten with all
  // that was shown of them, and every answer still due for them is dropped.
  void reset();
  // Starts the competitors calculation, or reports the one that blocks it. An exception thrown
  // by the service becomes the generic error and is passed on.
  Task<void> retryCompetitors();
  void setCompetitorsVisible(bool visible);
  // Page 1 replaces the panel; a later page (only while no operation runs) extends the panel of
  // the same keyword. With `opportunityContextUuid` (which must be the active context, with a
  // day) it asks for the result page of that day.
  Task<void> openRankingApps(QString trackedKeywordUuid, std::optional<QString> opportunityContextUuid = std::nullopt,
                             std::optional<Instant> opportunityDay = std::nullopt, int page = 1);
  // Reloads the ratings; the resolved range becomes the remembered one. A failure keeps the
  // ratings shown.
  Task<void> loadRatings(RatingsQuery query);
  // True once added; then the competitors are calculated again (awaited).
  Task<bool> addTrackedCompetitor(QString trackedAppUuid);
  Task<void> openAppStore(std::optional<QString> storeAppId);
  void toggleSeries(const QString& trackedKeywordUuid);
  void toggleExpanded();
  void toggleTable();

  // The App Store page of `storeAppId` in `storefront` (lower-cased, "us" when empty); the id is
  // one path segment, percent-encoded.
  static QUrl appStorePage(const QString& storeAppId, const QString& storefront);

 private:
  struct RunningCompetitors {
    QString contextUuid;
    QString appName;
    Generation::Ticket generation;
  };

  bool competitorsWanted(const QString& contextUuid, Generation::Ticket generation) const;

  std::shared_ptr<MarketInsightsService> m_service;
  std::shared_ptr<ExternalLinkService> m_links;
  QString m_owner;
  const Clock& m_clock;
  Scheduler& m_scheduler;
  std::optional<PortfolioItemBo> m_item;
  std::optional<MarketContextBo> m_context;
  std::optional<Instant> m_fromUtc;
  std::optional<Instant> m_toUtc;
  Generation m_requestGeneration;
  Generation m_loadGeneration;
  Generation m_operationGeneration;
  Generation m_competitorsGeneration;
  bool m_competitorsVisible = false;
  std::optional<RunningCompetitors> m_runningCompetitors;
};

}  // namespace qv
