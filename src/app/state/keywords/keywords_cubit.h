// The state holder of the Keywords tab: the paged table of one market context's tracked keywords
// with its query and layout, the KPI dashboard, the user's tags and the app's markets. One per
// workspace mode, driven by the home page (`loadFor` on every change of market or period,
// `refresh`, `refreshAfterAdding`) and by the table's controls.
//
// A page load shows the cached copy first (unfiltered queries only; marked stale when expired),
// then the network's; a failure keeps rows on screen as `offline`. Loads never refuse: a newer
// load supersedes an older one, whose answers are dropped. Five counters separate overlapping
// work: page loads, dashboard requests, market changes, the supporting lists (tags and markets)
// and local tag edits. Every answer is applied only while its counter is current and the holder
// open; after `close()` nothing is emitted.
//
// Remembered per owner (the workspace's owner scope, "#demo" included in demo mode): the ordering
// and the page size, and per market context the table-settings document (keyword_table_settings.h),
// written after every change of filters or layout. A write the store refuses is not reported: the
// table works on and only that choice is not remembered.
#pragma once

#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "services/analytics/product_analytics_service.h"
#include "services/research/portfolio_research_service.h"
#include "services/settings/desktop_preferences_service.h"
#include "state/keywords/keywords_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class KeywordsCubit final : public Cubit<KeywordsState> {
  Q_OBJECT

 public:
  // `owner` is kept trimmed and lower-cased; the stored ordering and page size are read now.
  KeywordsCubit(std::shared_ptr<PortfolioResearchService> research, std::shared_ptr<ProductAnalyticsService> analytics,
                std::shared_ptr<DesktopPreferencesService> preferences, const QString& owner,
                QObject* parent = nullptr);

  const QString& ownerScope() const { return m_owner; }

  // The home page's selection changed. A new market context first restores that context's table
  // settings (a context without any keeps the current ones); the supporting lists load alongside.
  // Completes when the first page load has ended.
  Task<void> loadFor(MarketContextBo context, std::optional<Instant> fromUtc, PortfolioItemBo item,
                     std::optional<Instant> toUtc);
  // The page shown again, keeping what is on screen meanwhile; nothing before the first loadFor.
  Task<void> refresh();
  // Keywords were added elsewhere: newest first, page 1, no search or filters, all remembered
  // except the ordering, which stays the one the user chose last.
  Task<void> refreshAfterAdding();

  // Paging, ordering and search.
  Task<void> goToPage(int page);
  Task<void> changePageSize(int size);
  Task<void> changeOrdering(KeywordSortBo ordering);
  Task<void> changeSearch(QString text);

  // Filters and layout; each is remembered for the context shown.
  Task<void> addFilter(KeywordFilterBo filter);
  Task<void> removeFilterAt(int index);
  Task<void> clearFilters();
  Task<void> setTagFilter(QString tagUuid, bool exclude);
  Task<void> setFavoriteOnly(bool value);
  Task<void> setVisibleColumns(QList<KeywordColumnBo> columns);
  Task<void> resizeColumn(KeywordColumnBo column, double width);
  Task<void> resetColumns();

 private:
  // One page of the remembered context with the query in the state. `clearForContext` empties
  // the table, the dashboard and the errors first.
  Task<void> load(int page, bool clearForContext = false);
  // Emits `next`, remembers the table settings and, when `reload`, loads page 1 without clearing.
  Task<void> applyQuery(KeywordsState next, bool reload);
  // Stores the table-settings document of the context shown; nothing without one.
  Task<void> persistTableSettings();
  // Shows the context's stored table settings; a context without a usable document keeps the
  // current ones.
  void restoreTableSettings(const QString& contextUuid);
  // The user's tags and the item's market contexts; failures keep the current lists.
  Task<void> loadSupportingData(PortfolioItemBo item);

  std::shared_ptr<PortfolioResearchService> m_research;
  std::shared_ptr<ProductAnalyticsService> m_analytics;
  std::shared_ptr<DesktopPreferencesService> m_preferences;
  QString m_owner;

  // The home page's selection, none until the first loadFor.
  std::optional<PortfolioItemBo> m_item;
  std::optional<MarketContextBo> m_context;
  std::optional<Instant> m_fromUtc;
  std::optional<Instant> m_toUtc;

  Generation m_loadGeneration;
  Generation m_dashboardGeneration;
  Generation m_contextGeneration;
  Generation m_supportGeneration;
  Generation m_tagGeneration;
};

}  // namespace qv
