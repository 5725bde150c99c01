// The Keywords tab of an app's workspace: the loading or failure panel of the first page, and
// once a page is there the status notices, the KPI header (`Kpis`, tracked apps only; a temporary
// app gets the research notice instead) and a card with the toolbar, the bulk bar, the table and
// the pagination. It draws the KeywordsCubit found above it and owns the Ctrl/Cmd+F shortcut that
// focuses the keyword search while the tab is on screen and nothing covers it.
//
// The table keeps its place on screen: the bulk bar's room is kept while nothing is selected, so
// its appearing moves no row under the pointer, and rows that just arrived (keywords added,
// another page) are scrolled into the tab's view.
#pragma once

#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/research/tracked_keyword_bo.h"
#include "state/keywords/keywords_state.h"
#include "views/components/qv_kpi_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qv {

class AsyncStatePanel;
class KeywordTable;
class KeywordVolumeChart;
class KeywordsCubit;
class KpiCard;
class Notice;
class QvButton;
class QvPagination;

// The KPI header: three cards, the volume history, the rank distribution with the time the
// figures were made, and a retry when the figures failed. Figures made for another period than
// the one selected (or for one not known) stand under a line naming the period they were made for.
class Kpis final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCardHeight = 132;
  static constexpr int kCardGap = 10;

  // Top 10, Top 3, Descargas estimadas.
  static QList<QvKpiModel> models(const KeywordsState& state);
  static bool loading(const KeywordsState& state);
  static bool error(const KeywordsState& state);
  // The width of each card in a row `width` wide: all of it below 760, halves below 1180, thirds.
  static double cardWidth(int width);
  static QString distributionText(const RankingDistributionBo& distribution);
  // "Generado 2025-03-01 14:05:09.000" in local time, microseconds only when not zero.
  static QString generatedText(Instant generatedAt);

  explicit Kpis(const KeywordsState& state, QWidget* parent = nullptr);
  void setState(const KeywordsState& state);

  QList<KpiCard*> cards() const { return m_cards; }
  KeywordVolumeChart* volumeChart() const { return m_volume; }
  // Hidden without a dashboard.
  QLabel* distributionLabel() const { return m_distribution; }
  QLabel* generatedLabel() const { return m_generated; }
  // Hidden without a dashboard failure.
  QvButton* retryButton() const { return m_retry; }
  // The stale notice over figures made for another period than the one selected, naming the
  // period they were made for ("otro periodo" when not known); hidden otherwise.
  Notice* periodNotice() const { return m_periodNotice; }
  // "Mostrando la última copia guardada: indicadores de 30 días."
  static QString periodNoticeText(const KeywordsState& state);

 private:
  class CardRow;

  Notice* m_periodNotice = nullptr;
  CardRow* m_row = nullptr;
  QList<KpiCard*> m_cards;
  KeywordVolumeChart* m_volume = nullptr;
  QWidget* m_facts = nullptr;
  QLabel* m_distribution = nullptr;
  QLabel* m_generated = nullptr;
  QvButton* m_retry = nullptr;
};

class KeywordDashboard final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void()> onAddKeywords = {};
    std::function<void(const TrackedKeywordBo&)> onOpenKeyword = {};
    std::function<void(const TrackedKeywordBo&)> onKeywordMenu = {};
    PortfolioItemBo item = {};
    bool paused = false;  // the app is paused or banned
  };

  enum class View { loading, error, nothing, page };
  static View viewFor(const KeywordsState& state);

  static constexpr int kTableReserve = 300;
  static constexpr int kMinTableHeight = 240;
  static constexpr int kMaxTableHeight = 800;
  // The room the tab has minus 300, kept between 240 and 800.
  static int tableHeight(int available);
  // The status lines, in order. The line of rows kept after a failed reload stands in the table's
  // card, right above the rows it is about, so it is seen while the table is; the others stand
  // above the header.
  static QStringList notices(const KeywordsState& state, bool paused);
  static const QString& staleRowsNotice();
  // The state the table is given: a temporary app has no rank, change or trend columns.
  static KeywordsState tableState(const KeywordsState& state, const PortfolioItemBo& item);

  // The holder comes from the view tree above `parent`, which must provide one.
  KeywordDashboard(Params params, QWidget* parent);
  ~KeywordDashboard() override;

  const Params& params() const { return m_params; }
  void setParams(Params params);

  View view() const { return m_view; }
  AsyncStatePanel* statePanel() const { return m_panel; }
  // Null until a page is shown.
  Kpis* kpis() const;
  KeywordTable* table() const { return m_table; }
  QvPagination* pagination() const { return m_pagination; }
  QWidget* toolbar() const { return m_toolbar; }
  QWidget* bulkBar() const { return m_bulkBar; }
  // The field the shortcut focuses, null when the toolbar has none.
  QWidget* searchField() const;
  // The notices above the header, then the table card's line when shown.
  QList<QWidget*> noticeWidgets() const;
  // The stale rows' line in the table's card; null until a page is shown.
  QWidget* tableNotice() const { return m_tableNotice; }

  // Ctrl+F or Cmd+F without Shift or Alt, while the tab is on screen and no dialog covers it:
  // focuses the search field and reports the key as handled.
  bool handleSearchShortcut(const QKeyEvent& event);
  static bool isSearchKey(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The tab takes the keyboard focus when it appears, so Tab and the arrows start inside it.
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void buildPage();
  QWidget* buildToolbar(QWidget* card);
  void renderPage(const KeywordsState& state);
  // Another route or a dialog stands over the tab.
  bool covered() const;
  // The search field when the shortcut may focus it now.
  QWidget* focusableSearchField() const;

  Params m_params;
  QPointer<KeywordsCubit> m_cubit;
  View m_view = View::nothing;
  QVBoxLayout* m_layout = nullptr;
  AsyncStatePanel* m_panel = nullptr;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_noticeColumn = nullptr;
  QStringList m_noticeLines;
  QWidget* m_tableNotice = nullptr;  // the stale rows' line in the table's card
  QWidget* m_researchNotice = nullptr;
  Kpis* m_kpis = nullptr;
  QWidget* m_toolbar = nullptr;
  QWidget* m_bulkBar = nullptr;
  KeywordTable* m_table = nullptr;
  QvPagination* m_pagination = nullptr;
};

}  // namespace qv
