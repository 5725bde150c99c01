// The market insights pane of the selected app: the rankings, competitors and ratings tabs over
// MarketInsightsCubit, which it finds in the view tree. The page chooses the shared loading and
// error panels or the tab, tells the holder whether the competitors tab is on screen (after the
// frame is drawn, and false when the page goes) and keeps the competitors table's sort and the
// add-to-portfolio flow's busy flag.
//
// Every new state rebuilds the content on the next turn of the event loop: a rebuild replaces the
// buttons whose press may have caused it.
#pragma once

#include "entities/insights/market_insights_bo.h"
#include "entities/shell/desktop_route_bo.h"
#include "state/insights/market_insights_state.h"
#include "views/components/qv_distribution_segment.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace qv {

class MarketInsightsCubit;

// The sort keys of the competitors table, in column order.
enum class CompetitorSort { overlap, frequency, rating, quality };

namespace market_insights_view {

// The five position bands of the latest value of each series; 0 and values above 100 are in none.
QList<QvDistributionSegment> rankingDistribution(const RankingChartBo& chart);
// Nulls last whatever the direction; two nulls by name; equal values keep their order.
QList<CompetitorInsightBo> sortedCompetitors(QList<CompetitorInsightBo> competitors, CompetitorSort sort, bool ascending);
// Two regional indicators for a two-letter code, "🌐" for any other.
QString storefrontFlag(const QString& code);
// Day/month/year without leading zeros, from the UTC date.
QString insightsDate(Instant instant);
// "Últimos 30 días" without both ends, else "1/3 – 15/3".
QString ratingRangeLabel(std::optional<Instant> from, std::optional<Instant> to);
// "Vista optimizada: 500 de 730 puntos. …" when thinned, else none.
std::optional<QString> optimisedNote(const RankingChartBo& presentation, const RankingChartBo& full);
// The competitor row's figures: "12/30", "45.7%", "4.50", "71.3" ("N/D" when absent).
QStringList competitorFigures(const CompetitorInsightBo& competitor, int keywordCount);
// A ratings history value: whole for "total", two decimals otherwise, "N/D" when absent.
QString ratingValueText(std::optional<double> value, const QString& metric);

}  // namespace market_insights_view

class MarketInsightsPage final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    DesktopTabBo tab;
    QString activeStorefront;  // "" without an active market context
    bool paused;               // tracking paused or the app banned
    bool operator==(const Params&) const = default;
  };

  // What the page shows for a state and a tab.
  enum class View { competitorsPanel, loading, error, rankings, competitors, ratings, nothing };
  static View viewFor(DesktopTabBo tab, const MarketInsightsState& state);
  // The rankings tab shows the ranking-apps panel only while its keyword is one of the chart's
  // visible series; a panel of a keyword hidden or gone gives way to the keyword buttons.
  static bool showsRankingApps(const MarketInsightsState& state);

  // The holder comes from the view tree above `parent`, which must provide one.
  MarketInsightsPage(Params params, QWidget* parent);
  ~MarketInsightsPage() override;

  const Params& params() const { return m_params; }
  // Another tab rebuilds the page and tells the holder again whether competitors are visible.
  void setParams(Params params);

  View view() const { return m_view; }
  CompetitorSort competitorSort() const { return m_sort; }
  bool competitorsAscending() const { return m_ascending; }
  bool addingCompetitor() const { return m_busy; }

 private:
  void scheduleRender();
  void render();
  void announceCompetitorsVisibility();
  QWidget* buildRankings(const MarketInsightsState& state);
  QWidget* rankingAppsStrip(const std::shared_ptr<const RankingAppsPanelBo>& panel, QWidget* parent);
  QWidget* buildRankingApps(const RankingAppsPanelBo& panel, QWidget* parent);
  QWidget* buildCompetitors(const MarketInsightsState& state);
  QWidget* buildCompetitorsTable(const MarketInsightsState& state, QWidget* parent);
  QWidget* buildRatings(const MarketInsightsState& state);
  QWidget* buildRatingsControls(const MarketInsightsState& state, QWidget* parent);
  QWidget* buildRatingsFooter(const MarketInsightsState& state, QWidget* parent);
  // The one "Filtrar store" field of the page, kept across states with what the user typed.
  QLineEdit* ratingSearchField(const MarketInsightsState& state, QWidget* parent);
  QWidget* clearRatingSearchButton(QWidget* parent);
  void sortCompetitorsBy(CompetitorSort sort);
  void addToPortfolio(CompetitorInsightBo competitor, QString storefront);
  void pickRatingRange();

  Params m_params;
  QPointer<MarketInsightsCubit> m_cubit;
  QVBoxLayout* m_layout;
  QWidget* m_content = nullptr;
  View m_view = View::nothing;
  // The ranking-apps strip last built and the panel it shows.
  QPointer<QWidget> m_rankingApps;
  std::shared_ptr<const RankingAppsPanelBo> m_rankingAppsPanel;
  // The ratings filter field and the submitted search it last showed; between tabs it waits,
  // hidden, on the page.
  QPointer<QLineEdit> m_ratingSearch;
  QString m_ratingSearchSubmitted;
  std::optional<QString> m_ratingSearchContext;  // the market context the field's text belongs to
  bool m_renderQueued = false;
  CompetitorSort m_sort = CompetitorSort::overlap;
  bool m_ascending = false;
  bool m_busy = false;
};

}  // namespace qv
