// Keyword discovery for one market context of the workspace: browses, 50 to a server page, the
// keywords a source app is associated with (the store search pages it was seen on, or the terms
// of its title and description matching one tracked keyword), filtered by minimum popularity and
// maximum difficulty (each 0 to 100) and ordered on the server, and adds the keywords ticked on
// the current page, at most 50 at a time, to the context's tracked keywords. A request generation
// keeps only the newest load; an add compares the generation it started with and is dropped after
// a reset. While an add runs every other operation but `reset` is ignored. One lives in each mode
// workspace, over that mode's services; the dialog's opener resets it after the dialog went.
#pragma once

#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "services/insights/market_insights_service.h"
#include "services/research/portfolio_research_service.h"
#include "state/keywords/keyword_discovery_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class KeywordDiscoveryCubit final : public Cubit<KeywordDiscoveryState> {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 50;
  static constexpr int kMaxBatch = 50;

  KeywordDiscoveryCubit(std::shared_ptr<MarketInsightsService> insights,
                        std::shared_ptr<PortfolioResearchService> research, QString ownerKey,
                        QObject* parent = nullptr);

  // The validation error of a filter outside 0 to 100.
  static AppError filterRangeError();

  // Starts browsing one source from a fresh state and loads its first page.
  Task<void> open(QString contextUuid, QString sourceName, QString sourceUuid,
                  std::optional<QString> trackedKeywordUuid = std::nullopt);
  // Back to the initial state; an add still running is then ignored when it ends.
  void reset();
  // One 1-based page with the current filters; the page shown stays until the answer comes.
  Task<void> loadPage(int page);
  // New filters and ordering from a fresh state, then page 1; out-of-range values only set the
  // validation error.
  Task<void> filter(std::optional<double> maxDifficulty, std::optional<int> minPopularity, QString ordering);
  // Ticks or unticks one suggestion of the current page that is not tracked yet.
  void select(const QString& keywordUuid, bool selected);
  // Ticks the page's first 50 untracked suggestions, or clears the selection.
  void selectPage(bool selected);
  // Adds the ticked keywords by their text; true when the server accepted the batch call. The
  // same page is then loaded again so the added rows show as tracked.
  Task<bool> addSelected();

  void close() override;

 private:
  std::shared_ptr<MarketInsightsService> m_insights;
  std::shared_ptr<PortfolioResearchService> m_research;
  QString m_ownerKey;
  Generation m_requests;
};

}  // namespace qv
