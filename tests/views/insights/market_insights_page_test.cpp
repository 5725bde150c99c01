// The market insights page over a real holder and a scripted service: the panel or tab chosen per
// state, the rankings tab (distribution, thinned-chart note, expanded chart, ranking-apps strip and
// table), the competitors tab (messages, sort, disabled actions, figures) and the ratings tab
// (selects, paging, flags, history table, range label), and the competitors visibility it reports.
// Snapshots go to hI in the shots folder.
#include "views/insights/market_insights_page.h"
#include "views/insights/rating_range_dialog.h"

#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "services/portfolio/preferences_app_search_history_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "state/experience/experience_cubit.h"
#include "state/insights/market_insights_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "views/components/qv_modal_presenter.h"
#include "views/research/track_competitor_dialog.h"
#include "views/components/async_state_panel.h"
#include "views/components/calculation_wait_panel.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/ranking_distribution_card.h"
#include "views/components/qv_data_table.h"
#include "views/navigation/view_scope.h"
#include "services/demo/demo_fixture_repository.h"
#include "services/demo/demo_market_insights_service.h"
#include "views/components/rating_history_chart.h"
#include "core/utc_time.h"

#include "state/insights/market_insights_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "state/portfolio/portfolio_state_fakes.h"
#include "support/fake_external_link_service.h"
#include "support/fake_preference_store.h"
#include "support/recording_observability_service.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ctime>

namespace qv {
namespace {

using namespace std::chrono_literals;
using namespace market_insights_view;
using test::competitorDashboard;
using test::competitorInsight;
using test::insightsDay;
using test::rankingChart;
using test::rankingPanel;
using test::rankingSeries;
using test::ratingsSummary;

// The app and market that load() uses unless a test passes others. The market's ownerUuid repeats
// the app's uuid, and its own uuid is what the recorded service calls carry, as in "history
// ctx-a".
const PortfolioItemBo kInsightsPageApp{.uuid = "item-a", .name = "Fotos Pro", .platform = "ios"};
const MarketContextBo kInsightsPageMarket{.uuid = "ctx-a", .ownerUuid = "item-a", .storefront = "us", .platform = "ios"};


// The process's local zone for one scope, as a user's computer would have it; the previous
// setting comes back afterwards.
class InsightsScopedTimeZone {
 public:
  // Whether TZ was set is kept apart from its value, because qgetenv gives an empty array both for
  // an unset variable and for one set to nothing. Both members are filled before the body
  // overwrites TZ, so what they hold is the setting from outside the scope.
  explicit InsightsScopedTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
    qputenv("TZ", zone);
    // The C library may go on using the zone it read earlier; tzset makes it read TZ again, here
    // and once more after the destructor has put the old setting back.
    tzset();
  }
  ~InsightsScopedTimeZone() {
    // A variable that was not set is removed instead of being put back as an empty string, since
    // an empty TZ is itself a setting and does not mean the computer's own zone.
    if (m_had) qputenv("TZ", m_old);
    else qunsetenv("TZ");
    tzset();
  }
  // A copy would run the destructor a second time and could restore the old zone while the first
  // scope still counts on its own, so copying is ruled out.
  InsightsScopedTimeZone(const InsightsScopedTimeZone&) = delete;
  InsightsScopedTimeZone& operator=(const InsightsScopedTimeZone&) = delete;

 private:
  bool m_had;
  QByteArray m_old;
};

// Instants are compared as ISO text so that a failed expectation prints readable dates. A missing
// bound becomes "none", which cannot be mistaken for a time.
QString insightsIso(std::optional<Instant> instant) {
  return instant ? UtcEpochSeconds::fromDateTime(*instant).iso8601() : QStringLiteral("none");
}


// Every cell text of the table fits its column, and the columns fill the table's width.
void expectInsightsTableUncut(const QWidget& window, const QString& name) {
  auto* table = window.findChild<QTableWidget*>(name);
  // A missing table fails with its name and the helper returns, so the loops below never use a
  // null pointer and the calling test goes on to its next check.
  EXPECT_TRUE(table) << name.toStdString();
  if (!table) return;
  for (int row = 0; row < table->rowCount(); ++row) {
    for (int column = 0; column < table->columnCount(); ++column) {
      const QTableWidgetItem* item = table->item(row, column);
      // QTableWidget gives null for a cell in which no item was placed. Such a cell has no text to
      // measure and is passed over.
      if (!item) continue;
      const int needed = table->fontMetrics().horizontalAdvance(item->text());
      EXPECT_LE(needed, table->columnWidth(column)) << name.toStdString() << " " << item->text().toStdString();
    }
  }
  // The sum must equal the viewport's width exactly: a smaller one leaves a gap at the right, a
  // larger one needs sideways scrolling. The viewport is used because the table's own width also
  // includes its frame and a vertical scroll bar.
  int total = 0;
  for (int column = 0; column < table->columnCount(); ++column) total += table->columnWidth(column);
  EXPECT_EQ(total, table->viewport()->width()) << name.toStdString();
}

// Joins a scripted service, a real holder and a plain window. The holder is placed on the window
// before any page exists, open() then makes the page as the window's child, and load() drives the
// holder. Tests change the data members or replace a scripted answer, call load() or a method of
// the holder, let the events settle and look the widgets up by object name.
class MarketInsightsPageTest : public ::testing::Test {
 protected:
  MarketInsightsPageTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, tokens::pageBackground);
    window.setPalette(palette);
    // The window only borrows the holder, so deleting it stays the fixture's task. It has to be
    // provided before open(), which hands the page nothing but the window as parent.
    provideBorrowed<MarketInsightsCubit>(&window, cubit.data());
    column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    window.resize(1200, 860);
    // The answers read chart, ratings and competitors through this at the time of the call. A test
    // can therefore assign one of those members and the next request returns the new value,
    // without a new lambda.
    service->historyAnswer = [this](const QString&) -> Result<RankingChartBo> { return Success{chart}; };
    service->ratingsAnswer = [this](const auto&) -> Result<RatingsSummaryBo> { return Success{ratings}; };
    service->competitorsAnswer = [this](const QString&) -> Result<CompetitorDashboardBo> { return Success{competitors}; };
    // Every page has the same two ids and a total of 250. Asking for page 2 after page 1 therefore
    // gives four rows, which shows that pages are added to each other and do not replace one
    // another.
    service->rankingAppsAnswer = [](const QString& keyword, int page) -> Result<RankingAppsPanelBo> {
      return Success{rankingPanel(keyword, {QStringLiteral("111"), QStringLiteral("222")}, 250, page)};
    };
  }
  // The order matters: the page goes first, while the holder it uses is still alive; then the
  // holder is closed, the held competitors answer is let go and the virtual clock moved on, and
  // only then is the holder deleted. The page pointer is a QPointer, so a test that has already
  // deleted its page leaves null here and the delete does nothing.
  ~MarketInsightsPageTest() override {
    delete page.data();
    cubit->close();
    service->competitorsGate.hold(false);
    environment.clock.advance(10min);
    delete cubit.data();
  }

  // Makes the page inside the window's layout and shows it with the storefront "us". It can be
  // called before or after load(); a test that calls it twice has to delete the first page,
  // because find() searches the whole window and would meet the widgets of both.
  void open(DesktopTabBo tab, bool paused = false) {
    page = new MarketInsightsPage({.tab = tab, .activeStorefront = QStringLiteral("us"), .paused = paused}, &window);
    column->addWidget(page);
    window.show();
    settle();
  }
  // Awaits the load itself and then settles, because the end of the load only queues the page's
  // render. Without the second step a test would look at the widgets of the state before.
  void load(PortfolioItemBo item = kInsightsPageApp) {
    test::await(cubit->loadFor(kInsightsPageMarket, std::nullopt, item, std::nullopt));
    settle();
  }
  // The page renders from the event queue and not at the moment the holder changes. Each change is
  // therefore followed by a settle before widgets are looked up, and pointers taken earlier are
  // generally looked up anew afterwards.
  static void settle() {
    test::settleEvents(3);
  }
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hI"), QStringLiteral("%1.png").arg(name)));
  }
  // Matches by object name and by type, and gives null when either does not fit. The default
  // QWidget serves checks that ask only whether something is on the page; a concrete type is
  // needed to read its params or text.
  template <typename T = QWidget>
  T* find(const QString& name) const {
    return window.findChild<T*>(name);
  }
  // Reads the column given as the second argument, whichever it is. A missing table gives an empty
  // list, and a cell without an item gives an empty string, so that an index in the list is still
  // the row number.
  QStringList column0(const QString& table, int column) const {
    QStringList texts;
    auto* widget = find<QTableWidget>(table);
    for (int row = 0; widget && row < widget->rowCount(); ++row)
      texts << (widget->item(row, column) ? widget->item(row, column)->text() : QString());
    return texts;
  }

  // Declared before the holder because the holder is built with environment.clock. Members are
  // destroyed in reverse order, so the clock also outlives everything below it.
  test::ComponentEnvironment environment;
  // Five dates and three kinds of series: tk1 has a position on each date, tk2 mixes a gap, zeros
  // and one position, and tk3 ends in a gap after 35. A gap and a zero are different things here:
  // a gap has no data, a zero means outside the ranking.
  RankingChartBo chart = rankingChart(5, {rankingSeries("tk1", "photo", {5, 4, 3, 2, 2}),
                                          rankingSeries("tk2", "camera", {std::nullopt, 0, 12, 0, 0}),
                                          rankingSeries("tk3", "editor", {40, 38, std::nullopt, 35, std::nullopt})});
  RatingsSummaryBo ratings = ratingsSummary();
  // The third competitor lacks both a rating and a store app id, so this one list covers sorting
  // with a missing value and the row whose actions are disabled.
  CompetitorDashboardBo competitors =
      competitorDashboard({competitorInsight("Rival", 4.1), competitorInsight("Otro", 4.8), competitorInsight("Sin id", std::nullopt, std::nullopt)});
  std::shared_ptr<test::ScriptedMarketInsightsService> service = test::ScriptedMarketInsightsService::create();
  // The fixture's destructor deletes the holder; this pointer only watches it. The environment's
  // clock is passed for both clock arguments, so the tests never depend on real time.
  QPointer<MarketInsightsCubit> cubit = new MarketInsightsCubit(service, test::FakeExternalLinkService::create(),
                                                                QStringLiteral("ana@example.com"), environment.clock,
                                                                environment.clock);
  QWidget window;
  QVBoxLayout* column = nullptr;
  QPointer<MarketInsightsPage> page;
};

// --- the frame ---

TEST(MarketInsightsPageViewTest, theViewFollowsTheTabAndTheStatusInOrder) {
  using View = MarketInsightsPage::View;
  // The chart and the ratings are empty objects: for choosing the view it is enough that the
  // pointers are set. The rows that carry them expect the tab itself, although there is no series
  // and no store to show.
  const auto chart = std::make_shared<const RankingChartBo>();
  const auto ratings = std::make_shared<const RatingsSummaryBo>();
  MarketInsightsState loading;
  loading.status = MarketInsightsLoadStatus::loading;
  MarketInsightsState failed;
  failed.status = MarketInsightsLoadStatus::error;
  MarketInsightsState failedWithRatings = failed;
  failedWithRatings.ratings = ratings;
  // One state with two outcomes in the table: it is still loading, and its competitors are being
  // calculated. The competitors tab shows its own panel for it, while the rankings tab shows the
  // general loading view, so the competitors status counts only on its own tab.
  MarketInsightsState calculating = loading;
  calculating.competitorsStatus = CompetitorsLoadStatus::waiting;
  MarketInsightsState reloading = loading;
  reloading.chart = chart;
  // viewFor is a static function of tab and state, so the cases need no page or window. A default
  // state counts as loaded, which is why the last two rows expect the competitors and, for a tab
  // that is not one of the page's three, nothing.
  const struct {
    const char* name;
    DesktopTabBo tab;
    MarketInsightsState state;
    View view;
  } cases[] = {
      {"competitors calculating", DesktopTabBo::competitors, calculating, View::competitorsPanel},
      {"rankings while calculating", DesktopTabBo::rankings, calculating, View::loading},
      {"loading without chart", DesktopTabBo::ratings, loading, View::loading},
      {"loading with a chart", DesktopTabBo::rankings, reloading, View::rankings},
      {"failed with nothing", DesktopTabBo::rankings, failed, View::error},
      {"failed with ratings", DesktopTabBo::ratings, failedWithRatings, View::ratings},
      {"competitors loaded", DesktopTabBo::competitors, MarketInsightsState(), View::competitors},
      {"another tab", DesktopTabBo::keywords, MarketInsightsState(), View::nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MarketInsightsPage::viewFor(c.tab, c.state), c.view);
  }
}

// The error view for the whole page needs both requests to fail; if only one does, its tab shows a
// panel of its own. With both failing, the message shown is the one from the history request.
TEST_F(MarketInsightsPageTest, aFailedLoadOffersARetryWithTheErrorsMessage) {
  service->historyAnswer = [](const QString&) -> Result<RankingChartBo> {
    return Failure{test::insightsFailure(QStringLiteral("Sin conexión con el servidor"))};
  };
  service->ratingsAnswer = [](const auto&) -> Result<RatingsSummaryBo> { return Failure{test::insightsFailure()}; };
  open(DesktopTabBo::rankings);
  load();
  EXPECT_EQ(page->view(), MarketInsightsPage::View::error);
  auto* panel = find<AsyncStatePanel>(QStringLiteral("marketInsightsContent"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->params().title, QStringLiteral("No se pudieron cargar los datos"));
  EXPECT_EQ(panel->params().message, QStringLiteral("Sin conexión con el servidor"));
  shoot(QStringLiteral("page_error"));
  // Clearing the record makes first() the retry's own call and not one left by the load above.
  service->calls.clear();
  // The callback is copied out of the panel before it runs, because the retry may lead the page to
  // replace the panel that holds it.
  const auto retry = panel->params().onAction;
  retry();
  EXPECT_EQ(service->calls.first(), QStringLiteral("history ctx-a"));
}

// The holder asks for competitors only while the page reports that tab as visible. The gate keeps
// the answer back, so the test can leave the tab in the middle of a calculation, come back to it,
// and finally delete the page.
TEST_F(MarketInsightsPageTest, theCompetitorsTabIsReportedVisibleAfterTheFrameAndHiddenWhenLeftOrGone) {
  load();
  service->competitorsGate.hold(true);
  open(DesktopTabBo::competitors);
  // Exactly one request: the load without a page made none, and opening the page on this tab did
  // not ask twice.
  EXPECT_EQ(service->calls.filter("competitors").size(), 1);
  EXPECT_EQ(page->view(), MarketInsightsPage::View::competitorsPanel);
  shoot(QStringLiteral("competitors_loading"));

  page->setParams({.tab = DesktopTabBo::rankings, .activeStorefront = QStringLiteral("us"), .paused = false});
  settle();
  EXPECT_EQ(page->view(), MarketInsightsPage::View::rankings);
  // The calculation still runs but is no longer wanted: its answer changes nothing.
  service->competitorsGate.hold(false);
  EXPECT_EQ(cubit->state().competitorsStatus, CompetitorsLoadStatus::loading);

  // Coming back reports the tab visible again, and with the gate now open the competitors reach
  // loaded. The status left over from the dropped answer does not block this.
  page->setParams({.tab = DesktopTabBo::competitors, .activeStorefront = QStringLiteral("us"), .paused = false});
  settle();
  EXPECT_EQ(cubit->state().competitorsStatus, CompetitorsLoadStatus::loaded);
  // Deleting the page has to report the tab as hidden too. If it did not, the next load would
  // still ask for competitors that no page shows.
  delete page.data();
  service->calls.clear();
  load();
  EXPECT_TRUE(service->calls.filter("competitors").isEmpty());
}

// --- rankings ---

TEST_F(MarketInsightsPageTest, theRankingsTabCountsLatestPositionsAndOffersAppsPerKeyword) {
  open(DesktopTabBo::rankings);
  load();
  auto* card = find<RankingDistributionCard>(QStringLiteral("rankingDistributionCard"));
  ASSERT_TRUE(card);
  // The total counts all three series while the segments add up to two, because camera's latest
  // position is 0 and that belongs to no segment.
  EXPECT_EQ(card->params().total, 3);
  QList<int> counts;
  for (const auto& segment : card->params().segments) counts << segment.count;
  EXPECT_EQ(counts, (QList<int>{1, 0, 0, 0, 1}));  // 2 in the top three, 0 in none, the last gap unplaced
  // Five dates are few enough to be drawn as they are, so there is no note about a thinned chart.
  EXPECT_FALSE(find(QStringLiteral("rankingsOptimisedNote")));
  const QList<QvButton*> buttons = window.findChildren<QvButton*>(QStringLiteral("rankingAppsButton"));
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons[1]->params().label, QStringLiteral("Apps: camera"));
  shoot(QStringLiteral("rankings_tab"));

  // Opening the apps of a keyword puts a panel in the place of the button strip. The pointers in
  // buttons belong to the old strip and are not used again after this press.
  buttons[0]->params().onPressed();
  settle();
  EXPECT_TRUE(window.findChildren<QvButton*>(QStringLiteral("rankingAppsButton")).isEmpty());
  EXPECT_EQ(find<QLabel>(QStringLiteral("rankingAppsTitle"))->text(), QStringLiteral("Apps in Ranking · photo"));
  EXPECT_EQ(column0(QStringLiteral("rankingAppsTable"), 1), (QStringList{"111", "222"}));
  ASSERT_TRUE(find<QvButton>(QStringLiteral("rankingAppsMore")));
  shoot(QStringLiteral("rankings_apps"));
  // The button asks for the page after the last one loaded, here page 2 for tk1, and the answer's
  // two rows are added to the two already shown.
  find<QvButton>(QStringLiteral("rankingAppsMore"))->params().onPressed();
  settle();
  EXPECT_EQ(service->calls.last(), QStringLiteral("apps tk1 2"));
  EXPECT_EQ(column0(QStringLiteral("rankingAppsTable"), 1).size(), 4);
  EXPECT_TRUE(find<QvButton>(QStringLiteral("rankingAppsMore")));  // 200 of 250
  // The offer of more goes by the pages loaded against the total and not by the rows in the table:
  // two pages of 100 cover 200 of 250, three cover 300 and so all of it. The table holds only a
  // handful of rows either way.
  test::await(cubit->openRankingApps(QStringLiteral("tk1"), std::nullopt, std::nullopt, 3));
  settle();
  EXPECT_FALSE(find<QvButton>(QStringLiteral("rankingAppsMore")));
}

TEST_F(MarketInsightsPageTest, aThinnedChartIsNotedAndTheExpandedChartHasNoDistributionCard) {
  // The positions run 1 to 60 and start again: index 59 gives 60, index 60 gives 1. There is no
  // gap and no zero, so the number of dates, 730, is the only unusual thing about this series.
  QList<std::optional<int>> positions;
  for (int i = 0; i < 730; ++i) positions << (i % 60) + 1;
  chart = rankingChart(730, {rankingSeries("tk1", "photo", positions)});
  open(DesktopTabBo::rankings);
  load();
  ASSERT_TRUE(find<QLabel>(QStringLiteral("rankingsOptimisedNote")));
  // The number of points left after thinning is taken from the holder, so the test does not depend
  // on how many the thinning keeps. Only the 730 of the exact chart is fixed.
  const int shown = int(cubit->state().presentationChart->dates.size());
  EXPECT_EQ(find<QLabel>(QStringLiteral("rankingsOptimisedNote"))->text(),
            QStringLiteral("Vista optimizada: %1 de 730 puntos. La tabla conserva el histórico exacto.").arg(shown));
  // The note compares the number of dates of the shown chart, given first, with that of the exact
  // one. With equal numbers there is no note at all instead of one saying 730 of 730.
  RankingChartBo five = rankingChart(500, {});
  RankingChartBo longer = rankingChart(730, {});
  EXPECT_EQ(optimisedNote(five, longer),
            QStringLiteral("Vista optimizada: 500 de 730 puntos. La tabla conserva el histórico exacto."));
  EXPECT_EQ(optimisedNote(longer, longer), std::nullopt);

  cubit->toggleExpanded();
  settle();
  EXPECT_FALSE(find(QStringLiteral("rankingDistributionCard")));
  shoot(QStringLiteral("rankings_expanded"));
}

// Three series of five dates give 15 rows, one series after the other. Rows 5 to 9 are therefore
// camera's: the gap reads "Sin dato", each zero "Fuera del ranking", and only 12 is written as a
// number.
TEST_F(MarketInsightsPageTest, theRankingTableListsEveryDateOfEverySeries) {
  open(DesktopTabBo::rankings);
  load();
  cubit->toggleTable();
  settle();
  // The switch is labelled with what it leads to, so while the table is shown it offers the chart.
  EXPECT_EQ(find<QvButton>(QStringLiteral("insightsTableSwitch"))->params().label, QStringLiteral("Ver gráfico"));
  const QStringList positions = column0(QStringLiteral("rankingTable"), 2);
  ASSERT_EQ(positions.size(), 15);
  EXPECT_EQ(positions.mid(5, 5), (QStringList{"Sin dato", "Fuera del ranking", "12", "Fuera del ranking", "Fuera del ranking"}));
  EXPECT_EQ(column0(QStringLiteral("rankingTable"), 1).first(), QStringLiteral("1/5/2024"));
  shoot(QStringLiteral("rankings_table"));
}

// --- competitors ---

TEST_F(MarketInsightsPageTest, anEmptyCompetitorsListNamesWhyForTemporaryAndPublishedApps) {
  competitors = competitorDashboard({});
  open(DesktopTabBo::competitors);
  load();
  auto* empty = find<AsyncStatePanel>(QStringLiteral("competitorsEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->params().message.startsWith(QStringLiteral("Aún no hay apps que compartan keywords")));

  // The dashboard stays empty and the market the same; only the app's type changes. That alone
  // selects the other explanation, since a temporary app has a reason of its own for having no
  // competitors.
  PortfolioItemBo temporary = kInsightsPageApp;
  temporary.type = PortfolioItemType::temporary;
  load(temporary);
  // The pointer is fetched again because the load may have replaced the panel it pointed to.
  empty = find<AsyncStatePanel>(QStringLiteral("competitorsEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->params().message.startsWith(QStringLiteral("Una app temporal aún no aparece en App Store.")));
}

// The last argument is the ascending flag. Turning it round swaps Alto at 4.8 and Bajo at 4.1, but
// Alfa and Zeta, which have no rating, stay at the end as Alfa, Zeta both times. Reversing a
// sorted list would break that.
TEST(MarketInsightsCompetitorSortTest, valuesSortInEitherDirectionWithMissingOnesLastAndOrderedByName) {
  const QList<CompetitorInsightBo> competitors{competitorInsight("Zeta", std::nullopt), competitorInsight("Bajo", 4.1),
                                               competitorInsight("Alfa", std::nullopt), competitorInsight("Alto", 4.8)};
  const auto names = [](const QList<CompetitorInsightBo>& list) {
    QStringList out;
    for (const auto& c : list) out << c.name;
    return out;
  };
  EXPECT_EQ(names(sortedCompetitors(competitors, CompetitorSort::rating, false)),
            (QStringList{"Alto", "Bajo", "Alfa", "Zeta"}));
  EXPECT_EQ(names(sortedCompetitors(competitors, CompetitorSort::rating, true)),
            (QStringList{"Bajo", "Alto", "Alfa", "Zeta"}));
  // Equal overlaps keep the server's order.
  EXPECT_EQ(names(sortedCompetitors(competitors, CompetitorSort::overlap, false)), names(competitors));
}

TEST(MarketInsightsFormatTest, figuresFlagsDatesAndValuesAreWrittenByHand) {
  // The second argument is the 30 the overlap is measured against. The share 0.4567 becomes a
  // percentage with one decimal, 45.7%, and the rating is filled up to two, 4.50.
  CompetitorInsightBo competitor = competitorInsight("Rival", 4.5);
  competitor.rankingFrequency = 0.4567;
  EXPECT_EQ(competitorFigures(competitor, 30), (QStringList{"12/30", "45.7%", "4.50", "71.3"}));
  // Frequency, rating and quality may each be missing and then read "N/D" instead of 0, which
  // would look like a real value. The overlap is written in both cases.
  competitor.rankingFrequency.reset();
  competitor.averageRating.reset();
  competitor.quality.reset();
  EXPECT_EQ(competitorFigures(competitor, 30), (QStringList{"12/30", "N/D", "N/D", "N/D"}));
  // A flag is made for a two-letter code, also when it is in lower case. A code of three letters
  // cannot name a flag and gets the globe.
  EXPECT_EQ(storefrontFlag(QStringLiteral("gb")), QStringLiteral("🇬🇧"));
  EXPECT_EQ(storefrontFlag(QStringLiteral("es")), QStringLiteral("🇪🇸"));
  EXPECT_EQ(storefrontFlag(QStringLiteral("usa")), QStringLiteral("🌐"));
  // The metric decides the rounding: a total is a whole number, so 1234.6 becomes 1235, while an
  // average keeps two decimals, so 4.256 becomes 4.26. A missing value reads the same for either.
  EXPECT_EQ(ratingValueText(1234.6, QStringLiteral("total")), QStringLiteral("1235"));
  EXPECT_EQ(ratingValueText(4.256, QStringLiteral("average")), QStringLiteral("4.26"));
  EXPECT_EQ(ratingValueText(std::nullopt, QStringLiteral("total")), QStringLiteral("N/D"));
  // Without a start the label falls back to the last 30 days, even though an end is given. With
  // both ends it shows day and month, without leading zeros and without the year.
  EXPECT_EQ(ratingRangeLabel(std::nullopt, insightsDay(2024, 3, 15)), QStringLiteral("Últimos 30 días"));
  EXPECT_EQ(ratingRangeLabel(insightsDay(2024, 3, 1), insightsDay(2024, 3, 15)), QStringLiteral("1/3 – 15/3"));
  RankingChartBo chart = rankingChart(2, {rankingSeries("a", "a", {1, 2}), rankingSeries("b", "b", {0}),
                                          rankingSeries("c", "c", {}), rankingSeries("d", "d", {101}),
                                          rankingSeries("e", "e", {3, 77})});
  // Each series counts once, by its last entry: a ends at 2 and falls in the first segment, e ends
  // at 77 and falls in the fourth, so its earlier 3 plays no part, and c, which has no positions,
  // goes to the last segment.
  QList<int> counts;
  for (const auto& segment : rankingDistribution(chart)) counts << segment.count;
  EXPECT_EQ(counts, (QList<int>{1, 0, 0, 1, 1}));  // 0 and 101 fall in no band
}

TEST_F(MarketInsightsPageTest, theCompetitorsTableSortsByHeaderAndDisablesActionsWithoutStoreAppId) {
  open(DesktopTabBo::competitors);
  load();
  auto* table = find<QTableWidget>(QStringLiteral("competitorsTable"));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->horizontalHeaderItem(3)->toolTip(),
            QStringLiteral("Valoración media más reciente disponible para el storefront seleccionado."));
  shoot(QStringLiteral("competitors_tab"));
  // The signal is emitted directly, so the test does not depend on where the header is drawn. The
  // first click on a new column sorts ascending, a second on the same column turns the order
  // round.
  Q_EMIT table->horizontalHeader()->sectionClicked(3);
  settle();
  EXPECT_EQ(page->competitorSort(), CompetitorSort::rating);
  EXPECT_TRUE(page->competitorsAscending());
  // Sorting may build the table anew, so it is looked up again after each settle before its header
  // is used.
  table = find<QTableWidget>(QStringLiteral("competitorsTable"));
  Q_EMIT table->horizontalHeader()->sectionClicked(3);
  settle();
  EXPECT_FALSE(page->competitorsAscending());
  table = find<QTableWidget>(QStringLiteral("competitorsTable"));
  EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 3);
  // Descending gives 4.80, 4.10 and then the competitor without a rating, which stays last in this
  // direction too.
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("4.80"));
  EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("N/D"));
  // The object names of the two action buttons are their Spanish captions, so a change of wording
  // there has to be repeated in these lookups.
  const QList<QvIconButton*> opens = table->findChildren<QvIconButton*>(QStringLiteral("Abrir en App Store"));
  const QList<QvIconButton*> adds = table->findChildren<QvIconButton*>(QStringLiteral("Añadir a Mis apps"));
  ASSERT_EQ(opens.size(), 3);
  ASSERT_EQ(adds.size(), 3);
  // Three rows with two actions each make six buttons. Two rows can use both, which gives four.
  int enabled = 0;
  for (int i = 0; i < 3; ++i) enabled += (opens[i]->isEnabled() ? 1 : 0) + (adds[i]->isEnabled() ? 1 : 0);
  EXPECT_EQ(enabled, 4);  // the competitor without store app id has neither
}

TEST_F(MarketInsightsPageTest, whileTheAddToPortfolioSheetIsOpenEveryAddButtonIsDisabled) {
  auto store = test::FakePreferenceStore::create();
  // The mode is written before the holder below reads it in initializeFromCache, under a key that
  // contains the same account name the holder is given.
  ASSERT_TRUE(test::await(store->setString(QStringLiteral("workspace.ana@example.com.experience-mode"),
                                           QStringLiteral("normal"))));
  // No other test here opens the sheet, and only this one provides these two holders. They go on
  // the window before the page is made, so they are there when the press builds the sheet.
  auto* experience = provideNow<ExperienceCubit>(
      &window, new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                   test::RecordingObservabilityService::create(), QStringLiteral("ana@example.com")));
  experience->initializeFromCache();
  provideNow<PortfolioCubit>(
      &window, new PortfolioCubit(std::make_shared<test::ScriptedPortfolioService>(),
                                  std::make_shared<SharedPreferencesDesktopPreferencesService>(store), nullptr,
                                  QStringLiteral("ana@example.com"),
                                  std::make_shared<PreferencesAppSearchHistoryService>(store), environment.clock,
                                  environment.clock));
  open(DesktopTabBo::competitors);
  load();
  // Looks the buttons up anew on each call, because the table may be rebuilt when adding starts
  // and again when it ends. A list kept from before could hold deleted buttons.
  const auto adds = [this] {
    return find<QTableWidget>(QStringLiteral("competitorsTable"))->findChildren<QvIconButton*>(QStringLiteral("Añadir a Mis apps"));
  };
  // Copied first, since the press changes the very button that holds the callback.
  const auto onPressed = adds().first()->params().onPressed;
  onPressed();
  settle();
  ASSERT_TRUE(window.findChild<TrackCompetitorDialog*>());
  EXPECT_TRUE(page->addingCompetitor());
  // One flag on the page covers the whole table, so the rows that were not pressed are disabled as
  // well and a second sheet cannot be opened over the first.
  for (QvIconButton* add : adds()) EXPECT_FALSE(add->isEnabled());
  shoot(QStringLiteral("competitors_adding"));

  // The sheet is closed through its presenter and not by a button inside it. The page must notice
  // that too, or its add buttons would stay disabled.
  for (auto* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
  settle();
  EXPECT_FALSE(page->addingCompetitor());
  EXPECT_TRUE(adds().first()->isEnabled());
}

// --- ratings ---

TEST_F(MarketInsightsPageTest, theRatingsTabShowsKpisStoresAndPagingAndItsSelectsReload) {
  QList<RatingStoreBo> stores;
  for (const char* code : {"us", "gb", "es", "mx", "fr", "de", "it", "br", "jp"})
    stores << RatingStoreBo{.storefront = code, .displayName = QString::fromLatin1(code).toUpper(), .ratingCount = 10,
                            .averageRating = 4.5, .ratingChange = std::nullopt, .lastUpdatedAt = insightsDay(2024, 5, 2)};
  ratings = ratingsSummary(stores);
  ratings.stale = true;
  // The total is set far above the nine stores in the list. With pages of 100, 230 stores need
  // three pages, so on page 1 the next button is enabled and the previous one is not.
  ratings.stores.count = 230;
  ratings.history = {{.registeredAt = insightsDay(2024, 5, 1), .value = 1234.6, .storefront = std::nullopt}};
  open(DesktopTabBo::ratings, true);
  load();
  ASSERT_TRUE(find(QStringLiteral("ratingsStaleChip")));
  ASSERT_TRUE(find(QStringLiteral("ratingsPausedChip")));
  QStringList kpis;
  for (QLabel* value : window.findChildren<QLabel*>(QStringLiteral("ratingsKpiValue"))) kpis << value->text();
  // The last figure is 9, the stores in this answer, and not the 230 used for paging. The labels
  // share one object name, so the expected order is the order in which findChildren meets them.
  EXPECT_EQ(kpis, (QStringList{"5400", "4.60", "35", "9"}));
  EXPECT_EQ(column0(QStringLiteral("ratingStoresTable"), 0).first(), QStringLiteral("🇺🇸 US"));
  EXPECT_EQ(column0(QStringLiteral("ratingStoresTable"), 3).first(), QStringLiteral("N/D"));
  EXPECT_EQ(column0(QStringLiteral("ratingStoresTable"), 4).first(), QStringLiteral("2/5/2024"));
  // The first row is "us", the storefront the page was opened with, and its first cell carries a
  // true value under the user role.
  EXPECT_TRUE(find<QTableWidget>(QStringLiteral("ratingStoresTable"))->item(0, 0)->data(Qt::UserRole).toBool());
  auto* storefronts = find<QvDropdownSelector<QString>>(QStringLiteral("ratingsStorefrontSelect"));
  ASSERT_TRUE(storefronts);
  EXPECT_TRUE(storefronts->params().searchable);  // nine rows
  EXPECT_EQ(storefronts->params().labelOf(QString()), QStringLiteral("Todos los stores"));
  EXPECT_FALSE(find<QvIconButton>(QStringLiteral("ratingsPreviousPage"))->isEnabled());
  EXPECT_TRUE(find<QvIconButton>(QStringLiteral("ratingsNextPage"))->isEnabled());
  EXPECT_EQ(find<QvButton>(QStringLiteral("ratingsRangeButton"))->params().label, QStringLiteral("Últimos 30 días"));
  shoot(QStringLiteral("ratings_tab"));

  // The change callback is copied before use, because choosing a storefront starts a reload that
  // may rebuild the selector.
  const auto choose = storefronts->params().onChanged;
  choose(QStringLiteral("gb"));
  settle();
  EXPECT_EQ(service->ratingsCalls.last().storefront, QStringLiteral("gb"));
  const auto chooseAll = find<QvDropdownSelector<QString>>(QStringLiteral("ratingsStorefrontSelect"))->params().onChanged;
  // The empty string is the selector's value for all stores. It reaches the service as no
  // storefront at all and not as a storefront with an empty code.
  chooseAll(QString());
  settle();
  EXPECT_EQ(service->ratingsCalls.last().storefront, std::nullopt);

  // Page 3 of 230 stores at 100 a page holds the last 30, so only the way back is enabled. The
  // list has eight stores this time, one fewer than before, which is enough for the selector to
  // drop its search field.
  ratings.stores = PageBo<RatingStoreBo>{.count = 230, .page = 3, .pageSize = 100, .items = stores.mid(0, 8)};
  test::await(cubit->loadRatings({.page = 3}));
  settle();
  EXPECT_TRUE(find<QvIconButton>(QStringLiteral("ratingsPreviousPage"))->isEnabled());
  EXPECT_FALSE(find<QvIconButton>(QStringLiteral("ratingsNextPage"))->isEnabled());
  EXPECT_FALSE(find<QvDropdownSelector<QString>>(QStringLiteral("ratingsStorefrontSelect"))->params().searchable);

  cubit->toggleTable();
  settle();
  EXPECT_EQ(column0(QStringLiteral("ratingHistoryTable"), 1), QStringList{QStringLiteral("Valoraciones versión")});
  EXPECT_EQ(column0(QStringLiteral("ratingHistoryTable"), 2), QStringList{QStringLiteral("1235")});
  EXPECT_EQ(column0(QStringLiteral("ratingHistoryTable"), 3), QStringList{QStringLiteral("Todos")});
  shoot(QStringLiteral("ratings_table"));
}

TEST_F(MarketInsightsPageTest, aFailedRatingsReloadKeepsTheDataUnderARedLineAndNoRatingsShowTheEmptyPanel) {
  ratings.history = {{.registeredAt = insightsDay(2024, 5, 1), .value = 10, .storefront = std::nullopt}};
  open(DesktopTabBo::ratings);
  load();
  // The answer changes only after a good load, so there is older data to keep. The failure then
  // adds a line above the tables and does not clear them.
  service->ratingsAnswer = [](const auto&) -> Result<RatingsSummaryBo> { return Failure{test::insightsFailure()}; };
  test::await(cubit->loadRatings({.search = QStringLiteral("zz")}));
  settle();
  ASSERT_TRUE(find<QLabel>(QStringLiteral("ratingsError")));
  EXPECT_EQ(find<QLabel>(QStringLiteral("ratingsError"))->text(),
            QStringLiteral("No se pudo actualizar. Se mantienen los últimos datos disponibles."));
  EXPECT_TRUE(find(QStringLiteral("ratingStoresTable")));

  // An empty list of stores is enough for the empty panel; the history still has its one point.
  ratings.stores.items.clear();
  service->ratingsAnswer = [this](const auto&) -> Result<RatingsSummaryBo> { return Success{ratings}; };
  load();
  auto* empty = find<AsyncStatePanel>(QStringLiteral("ratingsEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->params().title, QStringLiteral("Aún no hay ratings"));
}


// A load (a period change) in which only the history or only the ratings fail: the tab of what
// failed shows the failure with a retry that asks again, never its empty state; the other tab
// shows what loaded.
TEST_F(MarketInsightsPageTest, aFailedHistoryOrRatingsLoadShowsItsFailureWithARetryNotTheEmptyState) {
  // Each row makes one of the two requests fail and names the panel, title and first retry call of
  // the tab that depends on it. The ratings tab's retry has to begin with the ratings and not with
  // the history.
  const struct {
    const char* name;
    DesktopTabBo tab;
    bool historyFails;
    const char* panel;
    const char* title;
    const char* retried;  // the service call the retry starts with
  } cases[] = {
      {"rankings", DesktopTabBo::rankings, true, "rankingsError", "No se pudieron cargar los rankings", "history ctx-a"},
      {"ratings", DesktopTabBo::ratings, false, "ratingsLoadError", "No se pudieron cargar los ratings", "ratings ctx-a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failing = [](const auto&) { return test::insightsFailure(QStringLiteral("Tiempo de espera agotado")); };
    // c is captured by value because the service keeps these functions in the fixture, while the
    // table of cases is local to the test body.
    service->historyAnswer = [this, c, failing](const QString& context) -> Result<RankingChartBo> {
      if (c.historyFails) return Failure{failing(context)};
      return Success{chart};
    };
    service->ratingsAnswer = [this, c, failing](const auto& query) -> Result<RatingsSummaryBo> {
      if (!c.historyFails) return Failure{failing(query)};
      return Success{ratings};
    };
    open(c.tab);
    load();
    auto* panel = find<AsyncStatePanel>(QString::fromLatin1(c.panel));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->params().state, QvAsyncState::error);
    EXPECT_EQ(panel->params().title, QString::fromLatin1(c.title));
    EXPECT_EQ(panel->params().message, QStringLiteral("Tiempo de espera agotado"));
    EXPECT_FALSE(find(QStringLiteral("rankingsEmpty")));
    EXPECT_FALSE(find(QStringLiteral("ratingsEmpty")));
    shoot(QStringLiteral("%1_failed").arg(QString::fromLatin1(c.name)));

    // The other tab shows what did load.
    page->setParams({.tab = c.historyFails ? DesktopTabBo::ratings : DesktopTabBo::rankings, .activeStorefront = QStringLiteral("us")});
    settle();
    EXPECT_TRUE(find(c.historyFails ? QStringLiteral("ratingsTab") : QStringLiteral("rankingsTab")));
    // Going back to the failed tab must show the failure again: it is kept in the state, and a
    // visit to the other tab does not use it up. The panel is therefore looked up once more before
    // the retry.
    page->setParams({.tab = c.tab, .activeStorefront = QStringLiteral("us")});
    settle();

    // Both answers are put right and the record cleared before the retry, so the first call
    // recorded is the retry's and the failure panel can go away.
    service->historyAnswer = [this](const QString&) -> Result<RankingChartBo> { return Success{chart}; };
    service->ratingsAnswer = [this](const auto&) -> Result<RatingsSummaryBo> { return Success{ratings}; };
    service->calls.clear();
    panel = find<AsyncStatePanel>(QString::fromLatin1(c.panel));
    ASSERT_TRUE(panel);
    panel->params().onAction();
    settle();
    ASSERT_FALSE(service->calls.isEmpty());
    // Only the beginning is compared, as the recorded call may go on after the context.
    EXPECT_TRUE(service->calls.first().startsWith(QString::fromLatin1(c.retried))) << service->calls.first().toStdString();
    EXPECT_FALSE(find(QString::fromLatin1(c.panel)));
    // The next round opens a page of its own. If this one stayed in the window, the lookups by
    // name could find its widgets instead.
    delete page.data();
  }
}

// --- the user's calendar days ---

TEST_F(MarketInsightsPageTest, aPickedRangeIsTheSameCalendarDaysInTheLabelTheChartAndTheQueryInEveryZone) {
  // The ratings have one point so that the tab has a history chart to draw, which the checks below
  // read the range from.
  ratings.history = {{.registeredAt = insightsDay(2025, 3, 5) + 9h, .value = 10, .storefront = std::nullopt}};
  open(DesktopTabBo::ratings);
  load();
  // The expected bounds are the same in every zone: midnight UTC of the first day to one second
  // before midnight UTC after the last. Both ends count as days, so 25 March to 2 April is seven
  // days in March and two in April, nine in all.
  const struct {
    QDate start, end;
    const char* label;
    const char* from;
    const char* to;
    qsizetype days;
  } ranges[] = {
      {{2025, 3, 1}, {2025, 3, 15}, "1/3 – 15/3", "2025-03-01T00:00:00Z", "2025-03-15T23:59:59Z", 15},
      // Across the spring change of the clocks in Europe.
      {{2025, 3, 25}, {2025, 4, 2}, "25/3 – 2/4", "2025-03-25T00:00:00Z", "2025-04-02T23:59:59Z", 9},
      // One day, the autumn change; and across the year.
      {{2025, 10, 26}, {2025, 10, 26}, "26/10 – 26/10", "2025-10-26T00:00:00Z", "2025-10-26T23:59:59Z", 1},
      {{2025, 12, 31}, {2026, 1, 1}, "31/12 – 1/1", "2025-12-31T00:00:00Z", "2026-01-01T23:59:59Z", 2},
  };
  const struct {
    const char* zone;
    int marchOffset;  // seconds east of UTC on 1 March 2025, to show the zone took hold
  } zones[] = {{"UTC", 0}, {"Europe/Madrid", 3600}, {"America/Mexico_City", -6 * 3600}, {"Asia/Tokyo", 9 * 3600}};
  for (const auto& zone : zones) {
    const InsightsScopedTimeZone local(zone.zone);
    // If the zone had not taken hold, every round would run in the same zone and prove nothing
    // about the others, so the test stops here when the offset is wrong.
    ASSERT_EQ(QDate(2025, 3, 1).startOfDay().offsetFromUtc(), zone.marchOffset) << zone.zone;
    for (const auto& range : ranges) {
      SCOPED_TRACE(std::string(zone.zone) + " " + range.label);
      std::optional<std::pair<Instant, Instant>> picked;
      // The fixed day matters: the dialog allows dates from 1 January of the year before today.
      // With today in June 2026 that is 1 January 2025, so every range in the table can be picked.
      RatingRangeDialog dialog({.current = std::nullopt,
                                .today = QDate(2026, 6, 18),
                                .onConfirmed = [&picked](Instant a, Instant b) { picked = std::pair(a, b); }});
      dialog.startField()->setDate(range.start);
      dialog.endField()->setDate(range.end);
      dialog.applyButton()->params().onPressed();
      ASSERT_TRUE(picked);
      // The picked instants go on as the dialog gave them. The label, the chart and the query
      // below all come from this one pair.
      test::await(cubit->loadRatings({.fromUtc = picked->first, .toUtc = picked->second}));
      settle();

      EXPECT_EQ(find<QvButton>(QStringLiteral("ratingsRangeButton"))->params().label, QString::fromUtf8(range.label));
      auto* chart = find<RatingHistoryChart>(QStringLiteral("ratingHistoryChart"));
      ASSERT_TRUE(chart);
      // The empty list leaves the chart's own bounds as the only source of days, so the count is
      // that of the range and not of the points in it.
      const QList<Instant> days = RatingHistoryChart::dayList({}, chart->params().fromUtc, chart->params().toUtc);
      ASSERT_EQ(days.size(), range.days);
      EXPECT_EQ(days.first(), insightsDay(range.start.year(), range.start.month(), range.start.day()));
      EXPECT_EQ(days.last(), insightsDay(range.end.year(), range.end.month(), range.end.day()));
      // In Tokyo, local midnight on 1 March 2025 is 15:00 UTC on 28 February. A conversion through
      // local time would send that, and the query would begin a day early.
      EXPECT_EQ(insightsIso(service->ratingsCalls.last().from), QString::fromLatin1(range.from));
      EXPECT_EQ(insightsIso(service->ratingsCalls.last().to), QString::fromLatin1(range.to));

      // Opened again, the picker shows the same days.
      RatingRangeDialog again({.current = picked, .today = QDate(2026, 6, 18)});
      // The way back must not use local time either: midnight UTC on 1 March is still 18:00 on 28
      // February in Mexico City, so the field would show the day before.
      EXPECT_EQ(again.startField()->date(), range.start);
      EXPECT_EQ(again.endField()->date(), range.end);
    }
  }
}

// --- the ratings filter ---

TEST_F(MarketInsightsPageTest, aSearchWithoutMatchesKeepsItsFieldAndClearingItShowsTheStoresAgain) {
  // The stores are removed from a copy and only while a search is sent, so the next request
  // without one brings them all back.
  service->ratingsAnswer = [this](const auto& call) -> Result<RatingsSummaryBo> {
    RatingsSummaryBo answer = ratings;
    if (!call.search.isEmpty()) answer.stores.items.clear();
    return Success{answer};
  };
  open(DesktopTabBo::ratings);
  load();
  auto* field = find<QLineEdit>(QStringLiteral("ratingsSearchField"));
  ASSERT_TRUE(field);
  EXPECT_FALSE(find(QStringLiteral("ratingsClearSearch")));  // nothing to clear yet
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("zz"));
  // Typing alone asks the service nothing; the Return key submits the text.
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  EXPECT_EQ(service->ratingsCalls.last().search, QStringLiteral("zz"));
  auto* empty = find<AsyncStatePanel>(QStringLiteral("ratingsEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->params().title, QStringLiteral("Aún no hay ratings"));
  EXPECT_EQ(empty->params().message, QStringLiteral("Ningún store coincide con «zz»."));
  // The field has to stay above the empty panel with its text in it, as without it the user could
  // not change the search that hid the stores.
  field = find<QLineEdit>(QStringLiteral("ratingsSearchField"));
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->isVisible());
  EXPECT_EQ(field->text(), QStringLiteral("zz"));
  shoot(QStringLiteral("ratings_no_match"));

  // A reload keeps the search, and with it the way out.
  load();
  ASSERT_TRUE(find<QvButton>(QStringLiteral("ratingsClearSearch")));
  // The button submits the empty search itself. After that there is nothing left to clear, so the
  // button goes away as well.
  find<QvButton>(QStringLiteral("ratingsClearSearch"))->params().onPressed();
  settle();
  EXPECT_EQ(service->ratingsCalls.last().search, QString());
  EXPECT_TRUE(find(QStringLiteral("ratingStoresTable")));
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("ratingsSearchField"))->text(), QString());
  EXPECT_FALSE(find(QStringLiteral("ratingsClearSearch")));
}

TEST_F(MarketInsightsPageTest, typedFilterTextSurvivesStatesItHasNothingToDoWith) {
  open(DesktopTabBo::ratings);
  load();
  auto* field = find<QLineEdit>(QStringLiteral("ratingsSearchField"));
  ASSERT_TRUE(field);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("fr"));
  // The changes run one after another on text typed once, so each also has to keep what the ones
  // before it left. None of them concerns the search.
  const std::function<void()> unrelated[] = {
      [this] { cubit->toggleExpanded(); },
      [this] { load(); },  // a refresh passes through the loading panel
      [this] { test::await(cubit->loadRatings({.ordering = QStringLiteral("-rating_count")})); },
      [this] {
        page->setParams({.tab = DesktopTabBo::rankings, .activeStorefront = QStringLiteral("us"), .paused = false});
        // The settle in between lets the page really show the rankings. Without it the two changes
        // of tab could end in a single render and the ratings tab would never be left.
        settle();
        page->setParams({.tab = DesktopTabBo::ratings, .activeStorefront = QStringLiteral("us"), .paused = false});
      },
  };
  for (const auto& change : unrelated) {
    change();
    settle();
    field = find<QLineEdit>(QStringLiteral("ratingsSearchField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("fr"));
  }
  EXPECT_EQ(service->ratingsCalls.last().search, QString());  // never submitted
  // A search submitted elsewhere is the new text.
  test::await(cubit->loadRatings({.search = QStringLiteral("mx")}));
  settle();
  // Here the typed "fr" gives way: a search in the holder that differs from the one before wins
  // over text that was never submitted.
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("ratingsSearchField"))->text(), QStringLiteral("mx"));
}

TEST_F(MarketInsightsPageTest, anotherAppOrMarketStartsTheFilterAfreshAndNeverSendsTextTypedForTheLastOne) {
  const PortfolioItemBo otherApp{.uuid = "item-b", .name = "Notas", .platform = "ios"};
  const MarketContextBo otherAppMarket{.uuid = "ctx-b", .ownerUuid = "item-b", .storefront = "us", .platform = "ios"};
  const MarketContextBo otherMarket{.uuid = "ctx-a-mx", .ownerUuid = "item-a", .storefront = "mx", .platform = "ios"};
  // Text can survive in two places, in the field when it was not sent and in the holder's search
  // when it was. Each is tried with another app and with another market of the same app, where
  // only the context's uuid differs and not the owner's.
  const struct {
    const char* change;
    bool sent;  // Enter pressed before the change
    MarketContextBo context;
    PortfolioItemBo item;
  } cases[] = {
      {"unsent, another app", false, otherAppMarket, otherApp},
      {"unsent, another market", false, otherMarket, kInsightsPageApp},
      {"sent, another app", true, otherAppMarket, otherApp},
      {"sent, another market", true, otherMarket, kInsightsPageApp},
  };
  open(DesktopTabBo::ratings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // The page stays open for all cases. This load goes back to the first app and market, so that
    // each case really makes a switch.
    load();
    auto* field = find<QLineEdit>(QStringLiteral("ratingsSearchField"));
    ASSERT_TRUE(field);
    // Emptied by hand so that each case types into a blank field, whatever the case before it left
    // behind.
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("fr"));
    if (c.sent) QTest::keyClick(field, Qt::Key_Return);
    settle();
    test::await(cubit->loadFor(c.context, std::nullopt, c.item, std::nullopt));
    settle();
    field = find<QLineEdit>(QStringLiteral("ratingsSearchField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QString());
    // The holder must have forgotten the search as well. If only the field were blank, the new
    // market's stores would still be filtered by text that nobody can see.
    EXPECT_EQ(cubit->state().ratingSearch, QString());
    // Enter now sends the empty filter for the new market, never the old text.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_FALSE(service->ratingsCalls.isEmpty());
    EXPECT_EQ(service->ratingsCalls.last().search, QString());
    EXPECT_EQ(cubit->state().contextUuid, c.context.uuid);
  }
}

// A switch that reaches the holder before the page has shown it: Enter in the old field sends
// nothing for the new market.
TEST_F(MarketInsightsPageTest, enterBeforeTheSwitchIsShownSendsNothing) {
  open(DesktopTabBo::ratings);
  load();
  auto* field = find<QLineEdit>(QStringLiteral("ratingsSearchField"));
  ASSERT_TRUE(field);
  QTest::keyClicks(field, QStringLiteral("fr"));
  const MarketContextBo otherMarket{.uuid = "ctx-a-mx", .ownerUuid = "item-a", .storefront = "mx", .platform = "ios"};
  // The load is started but not yet awaited. The holder takes on the new context at once, as the
  // next line checks, while the window still shows the old field with "fr" in it.
  auto switching = cubit->loadFor(otherMarket, std::nullopt, kInsightsPageApp, std::nullopt);
  ASSERT_EQ(cubit->state().contextUuid, otherMarket.uuid);
  // Counted after the switch has begun, so the ratings request made by the switch itself is
  // already included and any growth could only come from the Return key.
  const qsizetype calls = service->ratingsCalls.size();
  QTest::keyClick(field, Qt::Key_Return);  // the page's render is still queued
  test::await(std::move(switching));
  settle();
  EXPECT_EQ(service->ratingsCalls.size(), calls);
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("ratingsSearchField"))->text(), QString());
}

TEST_F(MarketInsightsPageTest, theFilterFieldKeepsTheFocusAcrossARebuild) {
  open(DesktopTabBo::ratings);
  load();
  // A widget reports having the focus only while its window is the active one, so the window is
  // activated before the field is focused.
  window.activateWindow();
  auto* field = find<QLineEdit>(QStringLiteral("ratingsSearchField"));
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("es"));
  ASSERT_TRUE(field->hasFocus());
  cubit->toggleExpanded();
  settle();
  // It must be the same object and not a new field with the same text. Text, focus and cursor
  // position, 2 after two letters, then stay without having to be restored.
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("ratingsSearchField")), field);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->cursorPosition(), 2);
}

// --- loads that end ---

TEST_F(MarketInsightsPageTest, aRangeAppliedDuringAReloadStillEndsOnTheCharts) {
  ratings.history = {{.registeredAt = insightsDay(2024, 5, 1), .value = 10, .storefront = std::nullopt}};
  open(DesktopTabBo::ratings);
  load();
  // With the history held back the refresh cannot finish. It is therefore detached, as awaiting it
  // here would block until the release further down.
  service->historyGate.hold(true);
  detach(cubit->refresh());
  settle();
  EXPECT_EQ(page->view(), MarketInsightsPage::View::loading);
  // The ratings load finishes while the refresh is still waiting for its history. It must not
  // count as the newer load that cancels the refresh, or the page would stay on the loading view.
  test::await(cubit->loadRatings({.fromUtc = insightsDay(2024, 4, 1), .toUtc = insightsDay(2024, 5, 3)}));
  settle();
  service->historyGate.hold(false);
  settle();
  EXPECT_EQ(cubit->state().status, MarketInsightsLoadStatus::loaded);
  EXPECT_TRUE(cubit->state().chart);
  EXPECT_EQ(page->view(), MarketInsightsPage::View::ratings);
  ASSERT_TRUE(find<RatingHistoryChart>(QStringLiteral("ratingHistoryChart")));
  // The range applied in the meantime wins: the chart starts on 1 April, and the refresh that ends
  // later does not bring back the earlier range.
  EXPECT_EQ(find<RatingHistoryChart>(QStringLiteral("ratingHistoryChart"))->params().fromUtc, insightsDay(2024, 4, 1));
  page->setParams({.tab = DesktopTabBo::rankings, .activeStorefront = QStringLiteral("us"), .paused = false});
  settle();
  EXPECT_EQ(page->view(), MarketInsightsPage::View::rankings);
  EXPECT_TRUE(find(QStringLiteral("rankingHistoryChart")));
}

TEST_F(MarketInsightsPageTest, ratingsServedFromTheCacheAfterAFailureSaySoUnderTheControls) {
  ratings.history = {{.registeredAt = insightsDay(2024, 5, 1), .value = 10, .storefront = std::nullopt}};
  open(DesktopTabBo::ratings);
  load();
  EXPECT_FALSE(find(QStringLiteral("ratingsError")));
  // The answer counts as a success but says that it comes from the cache. The page treats it like
  // a failed update and shows the same line, so the user knows that the figures may be old.
  ratings.servedFromCache = true;
  test::await(cubit->loadRatings({.page = 1}));
  settle();
  ASSERT_TRUE(find<QLabel>(QStringLiteral("ratingsError")));
  EXPECT_EQ(find<QLabel>(QStringLiteral("ratingsError"))->text(),
            QStringLiteral("No se pudo actualizar. Se mantienen los últimos datos disponibles."));
  shoot(QStringLiteral("ratings_from_cache"));
}

// --- texts and the ranking-apps panel ---

TEST_F(MarketInsightsPageTest, tableColumnsShareTheFreeWidthBeforeAnyTextIsCut) {
  // The names are long so that the store column asks for more than an equal share of the width.
  // They are read as UTF-8 because of their accents.
  QList<RatingStoreBo> stores;
  for (const char* name : {"Estados Unidos", "Países Bajos", "Emiratos Árabes Unidos"})
    stores << RatingStoreBo{.storefront = "nl", .displayName = QString::fromUtf8(name), .ratingCount = 10,
                            .averageRating = 4.5, .ratingChange = 3, .lastUpdatedAt = insightsDay(2024, 5, 2)};
  ratings = ratingsSummary(stores);
  ratings.history = {{.registeredAt = insightsDay(2024, 5, 1), .value = 10, .storefront = std::nullopt}};
  chart = rankingChart(3, {rankingSeries("tk1", "widget diario para fotos", {3, 2, 1})});
  // Ten-digit ids make the id column as wide as a long id needs it, and the total of 2 means that
  // no further page is offered.
  service->rankingAppsAnswer = [](const QString& keyword, int page) -> Result<RankingAppsPanelBo> {
    return Success{rankingPanel(keyword, {QStringLiteral("1400095123"), QStringLiteral("1400095124")}, 2, page)};
  };
  open(DesktopTabBo::ratings);
  load();
  cubit->toggleTable();
  settle();
  const auto uncut = [this](const QString& name) { expectInsightsTableUncut(window, name); };
  uncut(QStringLiteral("ratingHistoryTable"));
  uncut(QStringLiteral("ratingStoresTable"));
  shoot(QStringLiteral("ratings_table_fitted"));

  // Ratings and rankings share one table switch. It was turned on under the ratings, so the
  // ranking table is already showing here, and the next toggle leads back to the chart.
  page->setParams({.tab = DesktopTabBo::rankings, .activeStorefront = QStringLiteral("us"), .paused = false});
  settle();
  uncut(QStringLiteral("rankingTable"));
  cubit->toggleTable();
  settle();
  test::await(cubit->openRankingApps(QStringLiteral("tk1")));
  settle();
  uncut(QStringLiteral("rankingAppsTable"));
  shoot(QStringLiteral("rankings_apps_fitted"));
}

TEST(QvDataTableWidthsTest, freeWidthIsSharedAndTheWidestGiveWayFirst) {
  // When there is room the spare pixels are divided equally. When there is not, the widest columns
  // are cut to a common width and the narrower ones keep theirs: 300, 50 and 200 in 350 leaves 300
  // for the two wide ones, 150 each. A leftover pixel goes to the last column when sharing and to
  // the first of the cut ones when shrinking. An empty list gives an empty list, without a
  // division by zero.
  const struct {
    QList<int> wanted;
    int available;
    QList<int> widths;
  } cases[] = {
      {{100, 50, 30}, 240, {120, 70, 50}},   // 60 free, 20 each
      {{100, 50, 31}, 182, {100, 50, 32}},   // the last takes the odd pixel
      {{300, 50, 200}, 350, {150, 50, 150}}, // the two widest meet at 150
      {{300, 50, 200}, 351, {151, 50, 150}},
      {{80, 80}, 100, {50, 50}},
      {{}, 100, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(qvSharedColumnWidths(c.wanted, c.available), c.widths) << c.available;
}

TEST_F(MarketInsightsPageTest, theRankingAppsPanelGivesWayWhenItsKeywordIsHiddenOrGone) {
  open(DesktopTabBo::rankings);
  load();
  test::await(cubit->openRankingApps(QStringLiteral("tk2")));
  settle();
  ASSERT_TRUE(find(QStringLiteral("rankingAppsPanel")));
  cubit->toggleSeries(QStringLiteral("tk1"));  // another keyword: the panel stays
  settle();
  EXPECT_TRUE(find(QStringLiteral("rankingAppsPanel")));
  // Hiding the series whose apps are open takes the panel away and brings the strip back with all
  // three buttons, the hidden keyword's included.
  cubit->toggleSeries(QStringLiteral("tk2"));
  settle();
  EXPECT_FALSE(find(QStringLiteral("rankingAppsPanel")));
  EXPECT_EQ(window.findChildren<QvButton*>(QStringLiteral("rankingAppsButton")).size(), 3);
  // Hiding does not forget the choice: once the series is visible again, its panel returns without
  // being opened anew.
  cubit->toggleSeries(QStringLiteral("tk2"));
  settle();
  EXPECT_TRUE(find(QStringLiteral("rankingAppsPanel")));

  // tk2 is open and visible in this copy, so replacing the chart by one without tk2 is the only
  // thing that can turn the answer to false.
  MarketInsightsState state = cubit->state();
  state.chart = std::make_shared<const RankingChartBo>(rankingChart(2, {rankingSeries("tk1", "photo", {1, 2})}));
  EXPECT_FALSE(MarketInsightsPage::showsRankingApps(state));
}

TEST_F(MarketInsightsPageTest, theCompetitorsSortArrowPointsUpForAscendingAsInTheKeywordTable) {
  open(DesktopTabBo::competitors);
  load();
  const auto arrowRows = [this]() -> std::pair<int, int> {
    auto* table = find<QTableWidget>(QStringLiteral("competitorsTable"));
    QHeaderView* header = table->horizontalHeader();
    // The drawn header is examined because the flag alone does not show which way the arrow
    // points. The positions below are used directly as image pixels, which presumes a device pixel
    // ratio of 1.
    const QImage image = header->grab().toImage();
    // Only the box after the label and its information icon.
    const int left = header->sectionViewportPosition(3) + 8 + header->fontMetrics().horizontalAdvance("Rating") + 4 + 14 + 3;
    // The box ends after 20 pixels or at the section's edge, whichever comes first, so nothing
    // drawn in the next column is counted.
    const int right = std::min(left + 20, header->sectionViewportPosition(3) + header->sectionSize(3));
    // The accent pixels of the arrow: where the arrow's head is wider than its shaft tells its
    // direction.
    int top = 0;
    int bottom = 0;
    const int middle = image.height() / 2;
    for (int y = 0; y < image.height(); ++y) {
      // A row adds to its half only with more than four accent pixels: a shaft row of three adds
      // nothing, a head row of seven adds seven. What remains is the arrow's head, and the half
      // with the larger sum is where it lies.
      int accent = 0;
      for (int x = left; x < right; ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // Takes strongly blue pixels and leaves out white and grey ones, whose red is as high as
        // their blue, so the background does not count.
        if (pixel.blue() > 180 && pixel.red() < 120 && pixel.green() < 160) ++accent;
      }
      (y < middle ? top : bottom) += accent > 4 ? accent : 0;
    }
    return {top, bottom};
  };
  Q_EMIT find<QTableWidget>(QStringLiteral("competitorsTable"))->horizontalHeader()->sectionClicked(3);
  settle();
  // The page's own flag is checked before the pixels, so a failure further down can only mean that
  // the arrow does not match the sort.
  ASSERT_TRUE(page->competitorsAscending());
  auto [top, bottom] = arrowRows();
  EXPECT_GT(top, bottom) << "ascending draws the head on top";
  shoot(QStringLiteral("competitors_ascending"));
  Q_EMIT find<QTableWidget>(QStringLiteral("competitorsTable"))->horizontalHeader()->sectionClicked(3);
  settle();
  ASSERT_FALSE(page->competitorsAscending());
  std::tie(top, bottom) = arrowRows();
  EXPECT_GT(bottom, top) << "descending draws the head at the bottom";
}


// The demo workspace's own insights, at the widths the workspace pane has in windows of 1440 and
// 1280 pixels: the ranking chart and its tables, the apps of a keyword and the ratings, with no
// text cut while there is room. Snapshots go to hI in the shots folder.
TEST(MarketInsightsDemoPageTest, theDemoInsightsFitThePaneAtBothWindowSizes) {
  test::ComponentEnvironment environment;
  QvTheme::materialTheme().applyTo(*qApp);
  // A fixed time instead of today keeps the demo data, and with it the widths and the snapshots,
  // the same on each run.
  VirtualClock clock{Instant(std::chrono::sys_days(std::chrono::year(2026) / 3 / 10) + std::chrono::hours(5))};
  auto repository = std::make_shared<DemoFixtureRepository>(DemoFixtureRepository::resourceAssets(), clock);
  const DemoAppProfile& app = repository->catalog().apps.first();
  const QString storefront = app.stores.first();
  // The context's uuid is asked of the repository, because the demo service answers from that same
  // repository and must recognise the context. An invented uuid would not match it.
  const MarketContextBo context{.uuid = repository->contextUuidFor(app, storefront, repository->catalog()),
                                .ownerUuid = app.uuid, .storefront = storefront, .platform = "ios"};
  const PortfolioItemBo item{.uuid = app.uuid, .name = app.name, .platform = "ios"};
  for (const QSize size : {QSize(1130, 800), QSize(970, 700)}) {
    SCOPED_TRACE(size.width());
    QPointer<MarketInsightsCubit> cubit = new MarketInsightsCubit(
        std::make_shared<DemoMarketInsightsService>(repository), test::FakeExternalLinkService::create(),
        QStringLiteral("ana@example.com#demo"), clock, clock);
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, tokens::pageBackground);
    window.setPalette(palette);
    provideBorrowed<MarketInsightsCubit>(&window, cubit.data());
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    window.resize(size);
    auto* page = new MarketInsightsPage({.tab = DesktopTabBo::rankings, .activeStorefront = storefront, .paused = false},
                                        &window);
    column->addWidget(page);
    window.show();
    test::await(cubit->loadFor(context, std::nullopt, item, std::nullopt));
    test::settleEvents(3);
    // The width is part of the file name, so the second round does not overwrite the pictures of
    // the first.
    const auto shoot = [&window, size](const char* name) {
      test::settleEvents(3);
      window.grab().save(test::shotPath(
          QStringLiteral("hI"), QStringLiteral("demo_%1_%2.png").arg(QString::fromLatin1(name)).arg(size.width())));
    };
    ASSERT_EQ(page->view(), MarketInsightsPage::View::rankings);
    shoot("rankings");
    // The keyword comes from the chart that was loaded, which keeps the test free of ids from the
    // demo data.
    const QString keyword = cubit->state().chart->series.first().trackedKeywordUuid;
    test::await(cubit->openRankingApps(keyword));
    test::settleEvents(3);
    expectInsightsTableUncut(window, QStringLiteral("rankingAppsTable"));
    shoot("rankings_apps");
    cubit->toggleTable();
    test::settleEvents(3);
    expectInsightsTableUncut(window, QStringLiteral("rankingTable"));
    shoot("rankings_table");
    // Switched back before the change of tab, since the switch holds for both tabs and the ratings
    // are to appear with their chart first.
    cubit->toggleTable();
    page->setParams({.tab = DesktopTabBo::ratings, .activeStorefront = storefront, .paused = false});
    test::settleEvents(3);
    ASSERT_EQ(page->view(), MarketInsightsPage::View::ratings);
    expectInsightsTableUncut(window, QStringLiteral("ratingStoresTable"));
    shoot("ratings");
    test::await(cubit->loadRatings({.metric = QStringLiteral("average")}));
    shoot("ratings_average");
    cubit->toggleTable();
    test::settleEvents(3);
    expectInsightsTableUncut(window, QStringLiteral("ratingHistoryTable"));
    shoot("ratings_table");
    // The page is deleted before the holder it listens to, and the holder before the window goes
    // out of scope. The next size then starts with new ones.
    delete page;
    cubit->close();
    delete cubit.data();
  }
}

TEST(RatingRangeDialogTest, theRangeStartsAtTheCurrentOneWithinLastYearAndOnlyApplyAnswers) {
  const QDate today(2025, 6, 18);
  // The earliest day is 1 January of the year before today's: with today in June 2025 that is 1
  // January 2024, which the start field below takes as its minimum.
  EXPECT_EQ(RatingRangeDialog::firstSelectable(today), QDate(2024, 1, 1));
  std::optional<std::pair<Instant, Instant>> answer;
  int closed = 0;
  const Instant from = RatingRangeDialog::dayStart(QDate(2025, 3, 1));
  // The end is made with dayEnd, the last moment of the day, so that the comparison at the end of
  // the test is exact and not merely the same date.
  const Instant to = RatingRangeDialog::dayEnd(QDate(2025, 3, 15));
  RatingRangeDialog dialog({.current = std::pair(from, to),
                            .today = today,
                            .onConfirmed = [&answer](Instant a, Instant b) { answer = std::pair(a, b); },
                            .onClose = [&closed] { ++closed; }});
  EXPECT_EQ(dialog.startField()->date(), QDate(2025, 3, 1));
  EXPECT_EQ(dialog.endField()->date(), QDate(2025, 3, 15));
  EXPECT_EQ(dialog.startField()->minimumDate(), QDate(2024, 1, 1));
  EXPECT_EQ(dialog.endField()->maximumDate(), today);

  dialog.cancelButton()->params().onPressed();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(answer);

  // 1 April lies after the end, 15 March. The dialog leaves both fields as they are and disables
  // the apply button, so a reversed range is never handed on.
  dialog.startField()->setDate(QDate(2025, 4, 1));  // after the end
  EXPECT_FALSE(dialog.applyButton()->params().enabled);
  dialog.startField()->setDate(QDate(2025, 2, 10));
  EXPECT_TRUE(dialog.applyButton()->params().enabled);
  // Applying gives the answer and also closes, hence the count of two. The close callback here
  // only counts, so the dialog could still be used after it was cancelled.
  dialog.applyButton()->params().onPressed();
  EXPECT_EQ(closed, 2);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first, RatingRangeDialog::dayStart(QDate(2025, 2, 10)));
  EXPECT_EQ(answer->second, to);

  RatingRangeDialog fresh({.current = std::nullopt, .today = today});
  // Without a current range the dialog proposes 30 days that include today: 29 days before 18 June
  // is 20 May, and 20 May to 18 June is 12 days in May and 18 in June.
  EXPECT_EQ(fresh.startField()->date(), today.addDays(-29));
  EXPECT_EQ(fresh.endField()->date(), today);
}

}  // namespace
}  // namespace qv
