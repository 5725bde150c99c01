// The page frame, the shared panels and the rankings tab of the market insights pane; the
// competitors and ratings tabs are in market_insights_tabs.cpp.
#include "views/insights/market_insights_page.h"

#include "views/keyword_dashboard/keyword_discovery_dialog.h"

#include "state/insights/market_insights_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_button.h"
#include "views/components/qv_data_table.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"
#include "views/components/ranking_distribution_card.h"
#include "views/components/ranking_history_chart.h"
#include "views/insights/market_insights_page_parts.h"
#include "views/navigation/view_scope.h"
#include "views/portfolio/elided_text_label.h"
#include "views/research/ranking_research_actions.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QTimeZone>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace qv {
namespace market_insights_view {

// Draws the market insights pane from the cubit's current state: viewFor picks a shared panel or a
// tab, the matching builder makes a new widget tree, and render swaps it for the old one. State
// changes and new params go through scheduleRender, which folds them into one render on a later
// turn of the event loop. Button handlers hold guarded pointers and call the cubit, whose next
// state starts the round again. The ranking-apps strip and the ratings filter field can outlive a
// swap, so they have to leave the old content before it is deleted.
QList<QvDistributionSegment> rankingDistribution(const RankingChartBo& chart) {
  QList<QvDistributionSegment> segments{{QStringLiteral("Top 1–3"), 0, QColor(0x20, 0xA4, 0x64)},
                                        {QStringLiteral("Top 4–10"), 0, QColor(0x2F, 0x61, 0xF3)},
                                        {QStringLiteral("Top 11–50"), 0, QColor(0xF5, 0xA6, 0x23)},
                                        {QStringLiteral("Top 51–100"), 0, QColor(0xF5, 0xA0, 0x00)},
                                        {QStringLiteral("No posicionada"), 0, QColor(0xA8, 0xAF, 0xBC)}};
  for (const RankingSeriesBo& series : chart.series) {
    // The last position alone decides the band. A series with positions 5, 8, null counts as "No
    // posicionada" although it ranked before, and so does a series without positions.
    const std::optional<int> latest = series.positions.isEmpty() ? std::nullopt : series.positions.last();
    // The null test has to come first, because the branches below dereference the value. The
    // bounds are inclusive: 10 lands in segments[1] and 11 in segments[2].
    if (!latest) ++segments[4].count;
    else if (*latest >= 1 && *latest <= 3) ++segments[0].count;
    else if (*latest >= 4 && *latest <= 10) ++segments[1].count;
    else if (*latest >= 11 && *latest <= 50) ++segments[2].count;
    else if (*latest >= 51 && *latest <= 100) ++segments[3].count;
  }
  return segments;
}

// The instant is cut to milliseconds and read as a UTC date, so the text does not depend on the
// machine's time zone: 23:30 UTC on 1 March 2024 gives "1/3/2024" also where it is already 2
// March.
QString insightsDate(Instant instant) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
  const QDate date = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date();
  return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// Compares the numbers of dates, not the dates themselves. With 500 drawn out of 730 the note
// appears; with equal sizes there is none, which is also the result when buildRankings has no
// thinned chart and passes the full one twice.
std::optional<QString> optimisedNote(const RankingChartBo& presentation, const RankingChartBo& full) {
  if (presentation.dates.size() >= full.dates.size()) return std::nullopt;
  return QStringLiteral("Vista optimizada: ") + QString::number(presentation.dates.size()) + QStringLiteral(" de ") +
         QString::number(full.dates.size()) + QStringLiteral(" puntos. La tabla conserva el histórico exacto.");
}

}  // namespace market_insights_view

using namespace market_insights_view;

namespace {

constexpr int kInsightsPageGap = 12;
// Fixed height of the strip with the apps of one keyword; its table scrolls inside it.
constexpr int kInsightsAppsStripHeight = 260;
constexpr int kInsightsButtonsStripHeight = 54;

// Keeps two cases apart that must not be merged: a null is a day without a measurement, while 0 is
// a measurement that found the app outside the ranking.
QString rankingPositionText(const std::optional<int>& position) {
  if (!position) return QStringLiteral("Sin dato");
  if (*position == 0) return QStringLiteral("Fuera del ranking");
  return QString::number(*position);
}

// The keyword discovery dialog for the source app; both none when no app is selected.
void openKeywordDiscovery(QWidget* context, std::optional<QString> sourceAppUuid, std::optional<QString> sourceAppName) {
  // The dialog takes the name before the uuid, the reverse of this function's own order. Both are
  // optional strings, so a swap would still compile.
  detach(showKeywordDiscoveryDialog(context, std::move(sourceAppName), std::move(sourceAppUuid)));
}

}  // namespace

bool MarketInsightsPage::showsRankingApps(const MarketInsightsState& state) {
  if (!state.rankingApps || !state.chart) return false;
  const QString& keyword = state.rankingApps->trackedKeywordUuid;
  // A hidden series stays in the chart's list and is merely left undrawn, so finding the keyword
  // in the list below would not be enough.
  if (state.hiddenSeries.contains(keyword)) return false;
  return std::any_of(state.chart->series.begin(), state.chart->series.end(),
                     [&keyword](const RankingSeriesBo& series) { return series.trackedKeywordUuid == keyword; });
}

// The order of the tests is the rule here. The competitors calculation has its own status and is
// asked first on its tab, then the general loading and failure, and the tab itself comes last.
MarketInsightsPage::View MarketInsightsPage::viewFor(DesktopTabBo tab, const MarketInsightsState& state) {
  const bool competitorsTab = tab == DesktopTabBo::competitors;
  if (competitorsTab && (state.competitorsStatus == CompetitorsLoadStatus::waiting ||
                         state.competitorsStatus == CompetitorsLoadStatus::loading ||
                         state.competitorsStatus == CompetitorsLoadStatus::error))
    return View::competitorsPanel;
  // A reload with a chart already present does not return to the loading panel; the tab stays on
  // screen with the data it has.
  if (state.status == MarketInsightsLoadStatus::loading && !state.chart) return View::loading;
  // The full-page failure needs all three data sets to be absent. If the ratings did arrive, for
  // example, the tab is shown and reports its own missing part.
  if (state.status == MarketInsightsLoadStatus::error && !state.chart && !state.competitors && !state.ratings)
    return View::error;
  switch (tab) {
    case DesktopTabBo::rankings: return View::rankings;
    case DesktopTabBo::competitors: return View::competitors;
    case DesktopTabBo::ratings: return View::ratings;
    default: return View::nothing;
  }
}

// The cubit is looked up from the parent, not from this page. The first render runs directly
// instead of being queued, so the page has content when the constructor returns.
MarketInsightsPage::MarketInsightsPage(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(&read<MarketInsightsCubit>(parent)) {
  setObjectName(QStringLiteral("marketInsightsPage"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  // Connected before the first render, so a state that changes from here on queues another one.
  connect(m_cubit, &CubitBase::changed, this, &MarketInsightsPage::scheduleRender);
  render();
  announceCompetitorsVisibility();
}

// Told directly and not through the queued announcement: a call queued with this page as its
// context is dropped once the page is destroyed, and the cubit would go on believing that the
// competitors are visible.
MarketInsightsPage::~MarketInsightsPage() {
  if (m_cubit) m_cubit->setCompetitorsVisible(false);
}

void MarketInsightsPage::setParams(Params params) {
  if (params == m_params) return;
  // Has to be worked out before the move below overwrites the old params.
  const bool otherTab = params.tab != m_params.tab;
  m_params = std::move(params);
  // Queued ahead of the announcement, so the new tab is built before the cubit hears that
  // competitors became visible or hidden.
  scheduleRender();
  if (otherTab) announceCompetitorsVisibility();
}

void MarketInsightsPage::announceCompetitorsVisibility() {
  // Fixed at the time of the call. After two quick tab switches both values are sent in their
  // order, and the later one stands.
  const bool visible = m_params.tab == DesktopTabBo::competitors;
  // After the frame is drawn, and only while the page is still there.
  QTimer::singleShot(0, this, [this, visible] {
    if (m_cubit) m_cubit->setCompetitorsVisible(visible);
  });
}

// Three state changes within one turn of the event loop lead to a single render, which reads
// whatever the state is by then.
void MarketInsightsPage::scheduleRender() {
  if (m_renderQueued) return;
  m_renderQueued = true;
  QTimer::singleShot(0, this, [this] { render(); });
}

void MarketInsightsPage::render() {
  // Cleared before the work starts, so a change signalled during this render queues a new one
  // instead of being lost.
  m_renderQueued = false;
  // Without a cubit the content already shown stays as it is.
  if (!m_cubit) return;
  const MarketInsightsState& state = m_cubit->state();
  m_view = viewFor(m_params.tab, state);
  // Moving the filter field into the new content takes its focus; it gets it back below.
  const bool searchFocused = m_ratingSearch && m_ratingSearch->hasFocus();
  QWidget* next = nullptr;
  // Handlers get a guarded copy, because a panel can still receive a press after the cubit has
  // gone. The state reference above is for use during this render alone and must not be captured.
  const QPointer<MarketInsightsCubit> cubit = m_cubit;
  switch (m_view) {
    case View::competitorsPanel:
      next = buildCompetitorsPanel(state, cubit, this);
      break;
    case View::loading:
      next = new AsyncStatePanel({.state = QvAsyncState::loading,
                                  .title = QStringLiteral("Cargando datos"),
                                  .message = QStringLiteral("Estamos preparando los históricos."),
                                  .variant = AsyncStatePanelVariant::card},
                                 this);
      break;
    case View::error:
      next = new AsyncStatePanel(
          {.state = QvAsyncState::error,
           .title = QStringLiteral("No se pudieron cargar los datos"),
           .message = state.error ? state.error->message() : QStringLiteral("Inténtalo de nuevo."),
           .action = QvAction::retry(),
           .variant = AsyncStatePanelVariant::card,
           .onAction = [cubit] {
             if (cubit) detach(cubit->refresh());
           }},
          this);
      break;
    case View::rankings: next = buildRankings(state); break;
    case View::competitors: next = buildCompetitors(state); break;
    case View::ratings: next = buildRatings(state); break;
    case View::nothing: next = new QWidget(this); break;
  }
  // Content that its builder has already named, such as "rankingsTab", keeps that name; the bare
  // loading and error panels get the common one.
  next->setObjectName(next->objectName().isEmpty() ? QStringLiteral("marketInsightsContent") : next->objectName());
  // If the new content shows the field, its builder has already moved it there. Finding it still
  // under the old content means that nobody took it, and it would be deleted together with that
  // content.
  if (m_ratingSearch && m_content && m_content->isAncestorOf(m_ratingSearch)) {
    // Not shown in this state: it waits on the page with its text.
    m_ratingSearch->hide();
    m_ratingSearch->setParent(this);
  }
  if (m_content) {
    // Deletion waits for the event loop, so the old content is taken out of the layout and hidden
    // first; otherwise it would stay visible beside the new one until then.
    m_layout->removeWidget(m_content);
    m_content->hide();
    m_content->deleteLater();
  }
  m_content = next;
  m_layout->addWidget(m_content, 1);
  // Runs after the new content has joined the page. The focus returns if the field had it before
  // the swap and is part of what is shown now.
  if (searchFocused && m_ratingSearch && m_content->isAncestorOf(m_ratingSearch))
    m_ratingSearch->setFocus(Qt::OtherFocusReason);
}

// --- rankings ---

QWidget* MarketInsightsPage::buildRankings(const MarketInsightsState& state) {
  // The failure panel is for a history that was never loaded. With a chart in hand, an error
  // leaves the chart on screen.
  if (!state.chart && state.historyError) {
    const QPointer<MarketInsightsCubit> cubit = m_cubit;
    return insightsLoadFailure(
        QStringLiteral("No se pudieron cargar los rankings"), *state.historyError,
        [cubit] {
          if (cubit) detach(cubit->refresh());
        },
        QStringLiteral("rankingsError"), this);
  }
  if (!state.chart || state.chart->series.isEmpty()) {
    auto* empty = new AsyncStatePanel({.state = QvAsyncState::empty,
                                       .title = QStringLiteral("Aún no hay rankings"),
                                       .message = QStringLiteral("Los huecos son días sin medición y no se interpolan."),
                                       .variant = AsyncStatePanelVariant::card},
                                      this);
    empty->setObjectName(QStringLiteral("rankingsEmpty"));
    return empty;
  }
  const QPointer<MarketInsightsCubit> cubit = m_cubit;
  auto* tab = new QWidget(this);
  tab->setObjectName(QStringLiteral("rankingsTab"));
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kInsightsPageGap);

  // Top row: suggestions for the selected app, then the table switch.
  auto* top = new QHBoxLayout();
  top->addStretch(1);
  const QPointer<MarketInsightsPage> self(this);
  auto* suggestions = new QvButton({.label = QStringLiteral("Suggestions"),
                                    .tone = QvButtonTone::secondary,
                                    .size = QvButtonSize::medium,
                                    .variant = QvButtonVariant::text,
                                    .icon = QvIcon::sparkle,
                                    .onPressed =
                                        [self] {
                                          if (!self) return;
                                          std::optional<QString> uuid;
                                          std::optional<QString> name;
                                          // The selected app is read at the press, not when the
                                          // button is built, so the dialog gets the selection of
                                          // that moment. Without a portfolio cubit or a selection
                                          // it opens without a source app.
                                          if (auto* portfolio = lookup<PortfolioCubit>(self)) {
                                            if (const auto item = portfolio->state().selectedItem()) {
                                              uuid = item->uuid;
                                              name = item->name;
                                            }
                                          }
                                          openKeywordDiscovery(self, uuid, name);
                                        }},
                                   tab);
  suggestions->setObjectName(QStringLiteral("rankingsSuggestions"));
  top->addWidget(suggestions);
  top->addWidget(tableSwitch(state.tableMode, cubit, tab));
  column->addLayout(top);

  if (state.tableMode) {
    QTableWidget* table = createQvDataTable({QStringLiteral("Keyword"), QStringLiteral("Fecha"), QStringLiteral("Posición")},
                                            QStringLiteral("rankingTable"), tab);
    // The table is long, not wide: one row per series and position. Two series with 30 and 28
    // positions give 58 rows, and the count must be set before the cells are filled.
    int rows = 0;
    for (const RankingSeriesBo& series : state.chart->series) rows += int(series.positions.size());
    table->setRowCount(rows);
    int row = 0;
    for (const RankingSeriesBo& series : state.chart->series) {
      // The row runs on across the series while i restarts for each one, since it also indexes the
      // shared dates.
      for (int i = 0; i < series.positions.size(); ++i, ++row) {
        setQvDataTableCell(table, row, 0, series.keyword);
        // The dates belong to the chart and not to the series, so a position without a matching
        // date gets an empty cell instead of a read past the end.
        setQvDataTableCell(table, row, 1, i < state.chart->dates.size() ? insightsDate(state.chart->dates[i]) : QString());
        setQvDataTableCell(table, row, 2, rankingPositionText(series.positions[i]));
      }
    }
    fitQvDataTableColumns(table);
    column->addWidget(table, 1);
  } else {
    // The thinned chart serves drawing alone. The table above and the distribution card below use
    // the full one, so neither loses measurements.
    const std::shared_ptr<const RankingChartBo> drawn = state.presentationChart ? state.presentationChart : state.chart;
    auto* row = new QHBoxLayout();
    row->setSpacing(kInsightsPageGap);
    auto* chartPart = new QVBoxLayout();
    chartPart->setSpacing(6);
    auto* chart = new RankingHistoryChart({.chart = drawn,
                                           .hiddenSeries = state.hiddenSeries,
                                           .onToggleSeries =
                                               [cubit](const QString& uuid) {
                                                 if (cubit) cubit->toggleSeries(uuid);
                                               },
                                           .expanded = state.expandedChart,
                                           .onToggleExpanded =
                                               [cubit] {
                                                 if (cubit) cubit->toggleExpanded();
                                               }},
                                          tab);
    chartPart->addWidget(chart, 1);
    if (const std::optional<QString> note = optimisedNote(*drawn, *state.chart)) {
      QLabel* label = createQvTextLabel(tokens::bodySmall, *note, tab);
      label->setObjectName(QStringLiteral("rankingsOptimisedNote"));
      chartPart->addWidget(label);
    }
    row->addLayout(chartPart, 2);
    // Expanding drops the card, and the chart, which otherwise has two thirds of the stretch,
    // takes the whole row.
    if (!state.expandedChart) {
      // The total counts every series, so the bands can add up to less: with latest values 2, 40
      // and 0 the total is 3 while the bands hold 2.
      auto* card = new RankingDistributionCard({.segments = rankingDistribution(*state.chart),
                                                .total = int(state.chart->series.size()),
                                                .caption = QStringLiteral("Keywords")},
                                               tab);
      row->addWidget(card, 1);
    }
    column->addLayout(row, 1);
  }

  // The strip under the main area: the apps of one keyword, or a button per keyword.
  QWidget* strip = nullptr;
  if (showsRankingApps(state)) {
    strip = rankingAppsStrip(state.rankingApps, tab);
  } else {
    strip = new QWidget(tab);
    strip->setObjectName(QStringLiteral("rankingsSeriesButtons"));
    // The buttons wrap instead of widening the page; one line keeps the strip's own height.
    strip->setMinimumHeight(kInsightsButtonsStripHeight);
    auto* buttons = new QvWrapLayout(8, strip);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (const RankingSeriesBo& series : state.chart->series) {
      // Copied for the handler, because the series belongs to a chart that a later state may
      // replace before the press.
      const QString uuid = series.trackedKeywordUuid;
      auto* button = new QvButton({.label = QStringLiteral("Apps: ") + series.keyword,
                                   .tone = QvButtonTone::secondary,
                                   .size = QvButtonSize::small,
                                   .variant = QvButtonVariant::text,
                                   .onPressed =
                                       [cubit, uuid] {
                                         if (cubit) detach(cubit->openRankingApps(uuid));
                                       }},
                                  strip);
      button->setObjectName(QStringLiteral("rankingAppsButton"));
      buttons->addWidget(button);
    }
  }
  column->addWidget(strip);
  return tab;
}

QWidget* MarketInsightsPage::rankingAppsStrip(const std::shared_ptr<const RankingAppsPanelBo>& panel, QWidget* parent) {
  // The same panel keeps its strip across states: a row whose picker is still open carries on
  // when the user picks, and the table keeps its scroll position.
  if (m_rankingApps && m_rankingAppsPanel == panel) {
    // Moves the strip out of the old content before render deletes that. Changing the parent hides
    // a widget, hence the show that follows.
    m_rankingApps->setParent(parent);
    m_rankingApps->show();
    return m_rankingApps;
  }
  m_rankingAppsPanel = panel;
  m_rankingApps = buildRankingApps(*panel, parent);
  m_rankingApps->setFixedHeight(kInsightsAppsStripHeight);
  return m_rankingApps;
}

// Builds the card from one page of apps: a title, the store, a table and, if there is more, a
// button. The values its handlers need are copied out of the panel.
QWidget* MarketInsightsPage::buildRankingApps(const RankingAppsPanelBo& panel, QWidget* parent) {
  const QPointer<MarketInsightsCubit> cubit = m_cubit;
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("rankingAppsPanel"));
  box->setProperty("qvCard", true);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(6);
  auto* title = new ElidedTextLabel(tokens::headlineSmall, box);
  title->setFullText(QStringLiteral("Apps in Ranking · ") + panel.keyword);
  title->setObjectName(QStringLiteral("rankingAppsTitle"));
  column->addWidget(title);
  column->addWidget(createQvTextLabel(tokens::bodySmall, QStringLiteral("Store ") + panel.storefront, box));

  QTableWidget* table = createQvDataTable({QStringLiteral("#"), QStringLiteral("App ID"), QStringLiteral("Acciones")},
                                          QStringLiteral("rankingAppsTable"), box);
  table->setRowCount(int(panel.page.items.size()));
  table->verticalHeader()->setDefaultSectionSize(40);
  for (int i = 0; i < panel.page.items.size(); ++i) {
    const RankingAppBo& app = panel.page.items[i];
    // An app without a position shows a dash, and a missing store id reads "N/D", so neither looks
    // like a real value.
    setQvDataTableCell(table, i, 0, app.position ? QString::number(*app.position) : QStringLiteral("—"));
    setQvDataTableCell(table, i, 1, app.storeAppId.value_or(QStringLiteral("N/D")));
    table->setCellWidget(i, 2, new RankingResearchActions(app, panel.trackedKeywordUuid, panel.storefront, table));
  }
  fitQvDataTableColumns(table);
  column->addWidget(table, 1);

  // Offered while a further page exists. On page 1 it asks for page 2 of the same keyword; the
  // answer is a new panel, for which rankingAppsStrip builds a new strip.
  if (panel.page.nextPage()) {
    const QString uuid = panel.trackedKeywordUuid;
    const int next = panel.page.page + 1;
    auto* more = new QvButton({.label = QStringLiteral("Cargar más"),
                               .tone = QvButtonTone::ghost,
                               .size = QvButtonSize::small,
                               .variant = QvButtonVariant::text,
                               .onPressed =
                                   [cubit, uuid, next] {
                                     if (cubit) detach(cubit->openRankingApps(uuid, std::nullopt, std::nullopt, next));
                                   }},
                              box);
    more->setObjectName(QStringLiteral("rankingAppsMore"));
    column->addWidget(more, 0, Qt::AlignLeft);
  }
  return box;
}

}  // namespace qv
