// The overview tab of an app's workspace: the app's global visibility in the active market once
// calculated, or the calculation's progress, the wait for another app's calculation, the failure
// with a retry, or that there is nothing to show. It draws AppOverviewCubit's state, which it
// finds in the view tree above it, and calls nothing but `refresh()` on it.
//
// The two charts and the opportunities panel stand in boxes of fixed height (360, 390 and 520); the
// discovered-keywords card and the opportunities panel share a row two thirds to one third once
// the page is at least 1080 wide, and stack below that.
#pragma once

#include "state/research/app_overview_state.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace qv {

class AppOverviewCubit;
class AppVisibilityChart;
class AsyncStatePanel;
class CalculationWaitPanel;
class CardRowLayout;
class DiscoveredKeywordsButton;
class DiscoveredKeywordsChart;
class KeywordOpportunitiesPanel;

class AppOverviewPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTwoColumnWidth = 1080;
  static constexpr int kVisibilityChartHeight = 360;
  static constexpr int kDiscoveredChartHeight = 390;
  static constexpr int kOpportunitiesHeight = 520;

  // What the page shows for a state.
  enum class View { waiting, loading, error, empty, overview };
  static View viewFor(const AppOverviewState& state);

  // The holder comes from the view tree above `parent`, which must provide one.
  explicit AppOverviewPage(QWidget* parent);

  View view() const { return m_view; }
  // The two cards and the panel side by side (wide) or stacked.
  bool sideBySide() const { return m_sideBySide; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class OverviewCard;

  void render();
  void renderLoading(const AppOverviewState& state);
  void renderOverview(const AppOverviewState& state);
  void arrangeRow();
  void retry();

  QPointer<AppOverviewCubit> m_cubit;
  View m_view = View::empty;
  bool m_sideBySide = false;
  QStackedLayout* m_stack = nullptr;
  CalculationWaitPanel* m_wait = nullptr;
  QWidget* m_loading = nullptr;
  QLabel* m_loadingTitle = nullptr;
  QLabel* m_loadingEstimate = nullptr;
  AsyncStatePanel* m_error = nullptr;
  AsyncStatePanel* m_empty = nullptr;
  QWidget* m_overview = nullptr;
  OverviewCard* m_visibilityCard = nullptr;
  OverviewCard* m_discoveredCard = nullptr;
  AppVisibilityChart* m_visibilityChart = nullptr;
  DiscoveredKeywordsChart* m_discoveredChart = nullptr;
  KeywordOpportunitiesPanel* m_opportunities = nullptr;
  DiscoveredKeywordsButton* m_discoveredButton = nullptr;
  CardRowLayout* m_row = nullptr;
};

}  // namespace qv
