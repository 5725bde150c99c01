// The Keywords tab over a real holder: the panels of a first load, the notices, the KPI header
// and its retry, the temporary app's table without rank columns, the pagination, and the search
// shortcut. Screens go to hK1 in the shots folder.
#include "views/keyword_dashboard/keyword_dashboard.h"

#include "views/components/async_state_panel.h"
#include "views/components/keyword_volume_chart.h"
#include "views/components/kpi_card.h"
#include "views/components/qv_button.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_pagination.h"
#include "views/keyword_dashboard/keyword_table.h"

#include "keyword_dashboard_fixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qv::test {
namespace {

using V = KeywordDashboard::View;

KeywordDashboardBo fullDashboard() {
  // The numbers agree with each other: the buckets 2 + 5 + 3 + 1 + 0 + 1 make the 12 keywords, the
  // first bucket equals top3Count and the first two make top10Count, 7. Keep them in step when
  // changing one, as the tests compare both the cards and the distribution text.
  KeywordDashboardBo d = dashboardOf(12);
  d.top10Count = 7;
  d.top3Count = 2;
  d.deltas.top10 = 12.5;
  d.deltas.top3 = -2.345;
  d.sparklines.top10 = {3, 4, 6, 7};
  d.sparklines.top3 = {3, 2, 2};
  d.distribution = {.positions1To3 = 2, .positions4To10 = 5, .positions11To50 = 3, .positions51To100 = 1,
                    .beyond100 = 0, .unranked = 1};
  // The points run from 30 days before noon (i = 0) to one day before it (i = 29). The remainder
  // spreads the values between 200 and 289 without randomness: 200, 237, 274, then 221, because
  // 111 % 90 is 21. Screens therefore come out the same on each run.
  for (int i = 0; i < 30; ++i)
    d.volumeHistory << VolumePointBo{.day = kKeywordsNoon - std::chrono::hours(24 * (30 - i)),
                                     .value = 200 + (i * 37) % 90,
                                     .measuredKeywords = 10};
  return d;
}

QList<TrackedKeywordBo> dashboardRows(int count) {
  QList<TrackedKeywordBo> rows;
  // Every figure derives from the index, so rows can be told apart. Row 0 has rank 3, change -1,
  // popularity 40 and difficulty 20; row 2 has rank 5, change 1, popularity 42 and difficulty 50.
  // The change cycles through -1, 0 and 1, which covers a fall, no move and a rise from three rows
  // on.
  for (int i = 0; i < count; ++i) {
    TrackedKeywordBo row = keywordRow(QStringLiteral("k%1").arg(i), kKeywordsNoon);
    row.rank = i + 3;
    row.rankChange = i % 3 - 1;
    row.popularity = 40 + i;
    row.popularityRegisteredAt = kKeywordsNoon;
    row.difficulty = 20 + 15 * i;
    row.difficultyRegisteredAt = kKeywordsNoon;
    row.trend = {9, 7, 0, 5, 4};
    rows << row;
  }
  return rows;
}

// Adds nothing to the fixture; it gives the tests of this source their own suite name.
class KeywordDashboardTest : public KeywordDashboardFixture {};

// Walks one load through its three views: nothing before a load is asked for, loading while the
// rows are held back, and page once they arrive.
TEST_F(KeywordDashboardTest, aFirstLoadShowsTheLoadingPanelThenTheTable) {
  showDashboard();
  EXPECT_EQ(dashboard->view(), V::nothing);
  EXPECT_FALSE(dashboard->statePanel()->isVisible());

  answerRows(dashboardRows(3));
  // The gate is closed before the load starts. Otherwise the scripted answer could arrive during
  // settle and the loading view would be gone before it is checked.
  research->keywordsGate.hold(true);
  analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> { return Success{fullDashboard()}; };
  // The load is kept in a variable instead of awaited, because it cannot finish while the gate is
  // held.
  auto loading = cubit->loadFor(marketContext("c1"), std::nullopt, publishedApp(), kKeywordsNoon);
  settle();
  ASSERT_EQ(dashboard->view(), V::loading);
  EXPECT_TRUE(dashboard->statePanel()->isVisible());
  EXPECT_EQ(dashboard->statePanel()->params().title, "Cargando keywords");
  EXPECT_EQ(dashboard->statePanel()->params().message, "Recuperando métricas del contexto seleccionado.");
  shoot("dashboard_loading");

  research->keywordsGate.hold(false);
  // This finishes the load started above; no second one is asked for.
  await(std::move(loading));
  settle();
  ASSERT_EQ(dashboard->view(), V::page);
  EXPECT_FALSE(dashboard->statePanel()->isVisible());
  ASSERT_NE(dashboard->table(), nullptr);
  // Rows are counted from zero, so row 2 is the last of the three answered.
  EXPECT_NE(dashboard->table()->row(2), nullptr);
  EXPECT_TRUE(dashboard->kpis()->isVisible());
  EXPECT_EQ(dashboard->pagination()->params().total, 3);
  shoot("dashboard_loaded");
}

// The same kind of failure has two outcomes depending on what is already on screen: with no rows
// it takes over the whole tab, with rows it is reduced to a notice above them.
TEST_F(KeywordDashboardTest, aFailedFirstLoadOffersARetryAndAFailedReloadKeepsTheRows) {
  research->keywordsAnswer = [](const KeywordPageQuery&) -> Result<PageBo<TrackedKeywordBo>> {
    return Failure{AppError(AppErrorCode::serviceUnavailable, QStringLiteral("El servidor no responde"), true)};
  };
  showDashboard();
  load();
  ASSERT_EQ(dashboard->view(), V::error);
  // This refers to the panel's own params, so all checks through it come before the retry changes
  // what the panel shows.
  const AsyncStatePanel::Params& panel = dashboard->statePanel()->params();
  EXPECT_EQ(panel.title, "No se pudieron cargar las keywords");
  EXPECT_EQ(panel.message, "El servidor no responde");
  ASSERT_TRUE(panel.action);
  EXPECT_EQ(panel.action->id, "retry");
  EXPECT_EQ(panel.action->label, "Reintentar");
  shoot("dashboard_error");

  answerRows(dashboardRows(2));
  // Counting the queries before the click lets the test tell a retry that really asks the service
  // again from one that just redraws.
  const qsizetype asked = research->keywordQueries.size();
  QTest::mouseClick(dashboard->statePanel()->actionButton(), Qt::LeftButton);
  // A click hands back nothing to await, so the test pumps events until the page is there.
  pumpUntil([&] { return dashboard->view() == V::page; });
  EXPECT_GT(research->keywordQueries.size(), asked);
  ASSERT_EQ(dashboard->view(), V::page);
  // The earlier failure must leave no notice behind once the rows have arrived.
  EXPECT_TRUE(dashboard->noticeWidgets().isEmpty());

  research->keywordsAnswer = [](const KeywordPageQuery&) -> Result<PageBo<TrackedKeywordBo>> {
    return Failure{AppError(AppErrorCode::offline, QStringLiteral("Sin conexión"), true)};
  };
  // The rows of the successful retry are on screen now, so this failing reload has something to
  // keep.
  await(cubit->refresh());
  settle();
  EXPECT_EQ(dashboard->view(), V::page);
  EXPECT_NE(dashboard->table()->row(1), nullptr);
  ASSERT_EQ(dashboard->noticeWidgets().size(), 1);
  EXPECT_EQ(static_cast<Notice*>(dashboard->noticeWidgets().first())->text(), "Mostrando la última copia guardada.");
}

// The stale rows' line stands in the table's card right above the rows, so it is on screen while
// the table is, however far the tab is scrolled; figures of another period carry the same line over
// the KPI cards.
TEST_F(KeywordDashboardTest, theStaleNoticesStandBesideWhatTheyAreAbout) {
  // Sixty rows make the content taller than the window. The scroll check further down depends on
  // that.
  answerRows(dashboardRows(60));
  analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> { return Success{dashboardOf(30)}; };
  showDashboard();
  load();
  ASSERT_EQ(dashboard->view(), KeywordDashboard::View::page);
  EXPECT_FALSE(dashboard->tableNotice()->isVisibleTo(&window));
  EXPECT_FALSE(dashboard->kpis()->periodNotice()->isVisibleTo(&window));

  // Seven days chosen; the rows' reload and the 7-day figures fail.
  research->keywordsAnswer = [](const KeywordPageQuery&) -> Result<PageBo<TrackedKeywordBo>> {
    return Failure{AppError(AppErrorCode::offline, QStringLiteral("Sin conexión"), true)};
  };
  analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> {
    return Failure{AppError(AppErrorCode::serviceUnavailable, QStringLiteral("503"), true)};
  };
  // Same market and app as before, but 6 days back instead of 29. The figures still held belong to
  // the earlier 30-day period, which is the length the notice has to name.
  await(cubit->loadFor(marketContext("c1"), kKeywordsNoon - std::chrono::hours(24 * 6), publishedApp(), kKeywordsNoon));
  settle();
  ASSERT_EQ(dashboard->view(), KeywordDashboard::View::page);
  QWidget* periodNotice = dashboard->kpis()->periodNotice();
  EXPECT_TRUE(periodNotice->isVisibleTo(&window));
  EXPECT_EQ(static_cast<Notice*>(periodNotice)->text(), "Mostrando la última copia guardada: indicadores de 30 días.");
  // Both positions are mapped into the KPI header, since y values taken from different parents
  // could not be compared.
  EXPECT_LT(periodNotice->mapTo(dashboard->kpis(), QPoint()).y(), dashboard->kpis()->cards().first()->mapTo(dashboard->kpis(), QPoint()).y());
  EXPECT_TRUE(dashboard->kpis()->retryButton()->isVisibleTo(&window));

  QWidget* tableNotice = dashboard->tableNotice();
  ASSERT_TRUE(tableNotice->isVisibleTo(&window));
  EXPECT_EQ(static_cast<Notice*>(tableNotice)->text(), "Mostrando la última copia guardada.");
  EXPECT_TRUE(dashboard->findChild<QWidget*>(QStringLiteral("keyword-table-card"))->isAncestorOf(tableNotice));
  // Scrolled down to the table, the line is still on screen, right above its rows.
  auto* scroll = dashboard->findChild<QScrollArea*>(QStringLiteral("keywords-scroll"));
  ASSERT_TRUE(scroll);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  settle();
  // Without this check the test would pass trivially on a tab too short to scroll.
  ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
  // The notice's rectangle in viewport coordinates; being contained in the viewport's own
  // rectangle means that it is wholly visible, not just partly.
  const QRect onScreen(tableNotice->mapTo(scroll->viewport(), QPoint()), tableNotice->size());
  EXPECT_TRUE(scroll->viewport()->rect().contains(onScreen)) << "the notice scrolled away from the table";
  // QRect::bottom() is top + height - 1. A notice at y 100 and 20 high has its bottom at 119, so
  // with the + 1 a table starting at 119 or further down is accepted.
  EXPECT_LT(onScreen.bottom(), dashboard->table()->mapTo(scroll->viewport(), QPoint()).y() + 1);
  shoot("stale_notices_scrolled");
}

// Another market whose kept figures are of another period (or of one not known: kept before
// copies recorded it): they show at once under the line naming their period, over the cards and
// the volume history, while the 7-day figures are asked for; then the 7-day figures replace them
// unmarked, or, refused, they stay marked beside the retry. At both window sizes.
TEST_F(KeywordDashboardTest, figuresKeptForAnotherPeriodShowMarkedUntilTheSelectedPeriodsOwnArrive) {
  // Known and unknown period are crossed with answered and refused. The sizes are paired so that
  // each of the two windows sees both outcomes and both kinds of kept copy.
  const struct {
    const char* name;
    std::optional<int> keptDays;
    bool answered;
    QSize window;
    const char* line;
  } cases[] = {
      {"thirty days kept, answered", 30, true, {1280, 820}, "Mostrando la última copia guardada: indicadores de 30 días."},
      {"thirty days kept, refused", 30, false, {1440, 900}, "Mostrando la última copia guardada: indicadores de 30 días."},
      {"no known period, answered", std::nullopt, true, {1440, 900},
       "Mostrando la última copia guardada: indicadores de otro periodo."},
      {"no known period, refused", std::nullopt, false, {1280, 820},
       "Mostrando la última copia guardada: indicadores de otro periodo."},
  };
  answerRows(dashboardRows(8));
  // The market's rows are kept too, so the tab shows at once what was kept.
  research->cachedAnswer = [](const KeywordPageQuery& q) -> Result<std::optional<CachedKeywordPageBo>> {
    return Success{std::optional<CachedKeywordPageBo>(CachedKeywordPageBo{keywordPage(dashboardRows(8), -1, q.page, q.pageSize), false})};
  };
  showDashboard();
  // One dashboard serves all four rounds, so each must first undo the last one by loading c1 again
  // before moving to c2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.resize(c.window);
    const Instant to = kKeywordsNoon;
    const Instant from = to - std::chrono::hours(24 * 6);
    analytics->cachedAnswer = [&c](const QString& context) -> Result<std::optional<CachedKeywordDashboardBo>> {
      // Only c2 has a kept copy of its figures. c1 must get its figures from the service.
      if (context != "c2") return Success{std::optional<CachedKeywordDashboardBo>()};
      KeywordDashboardBo kept = fullDashboard();
      // The Top 10 count tells where the figures came from: 11 is the kept copy and 4 is the
      // service's answer. Both differ from the 7 that fullDashboard sets, so a mix-up shows in the
      // card.
      kept.top10Count = 11;
      kept.periodDays = c.keptDays;
      return Success{std::optional<CachedKeywordDashboardBo>(CachedKeywordDashboardBo{kept, false})};
    };
    analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> {
      KeywordDashboardBo own = fullDashboard();
      own.top10Count = 4;
      return Success{own};
    };
    // c1 loads completely with the answering script, so the step to c2 below is a real change of
    // market from a settled tab.
    await(cubit->loadFor(marketContext("c1"), from, publishedApp(), to));
    settle();

    // The refusal is put in place after c1 has loaded, so it strikes c2's request alone.
    if (!c.answered)
      analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> {
        return Failure{AppError(AppErrorCode::serviceUnavailable, QStringLiteral("503"), true)};
      };
    analytics->dashboardGate.hold(true);
    // Detached because the closed gate keeps the load from finishing; awaiting it here would wait
    // forever.
    detach(cubit->loadFor(marketContext("c2"), from, publishedApp(), to));
    settle();
    Kpis* kpis = dashboard->kpis();
    ASSERT_TRUE(kpis);
    // One waiting call proves that the 7-day figures were asked for and have not arrived, so what
    // the cards show next can come from nowhere but the kept copy.
    ASSERT_EQ(analytics->dashboardGate.waiting(), 1u);
    EXPECT_TRUE(kpis->periodNotice()->isVisibleTo(&window));
    EXPECT_EQ(kpis->periodNotice()->text(), c.line);
    EXPECT_EQ(kpis->cards().first()->params().model.value, "11");
    EXPECT_LT(kpis->periodNotice()->mapTo(kpis, QPoint()).y(), kpis->volumeChart()->mapTo(kpis, QPoint()).y());
    shoot(QStringLiteral("kpi_other_period_%1x%2_%3")
              .arg(c.window.width())
              .arg(c.window.height())
              .arg(c.keptDays ? QStringLiteral("30") : QStringLiteral("unknown")));

    analytics->dashboardGate.hold(false);
    settle();
    // The three checks turn on the same flag. An answer removes the notice and the retry and puts
    // 4 in the card; a refusal leaves the notice, the kept 11 and the retry in place.
    EXPECT_EQ(kpis->periodNotice()->isVisibleTo(&window), !c.answered);
    EXPECT_EQ(kpis->cards().first()->params().model.value, c.answered ? "4" : "11");
    EXPECT_EQ(kpis->retryButton()->isVisibleTo(&window), !c.answered);
  }
}

TEST_F(KeywordDashboardTest, noticesFollowThePauseTheCopyAndTheIndicatorsAge) {
  // The notices are worked out from a plain state and the pause flag, so no dashboard or load is
  // needed. Comparing whole lists also fixes their order: pause, kept copy, then older indicators.
  KeywordsState state;
  EXPECT_TRUE(KeywordDashboard::notices(state, false).isEmpty());
  state.stale = true;
  state.dashboardStale = true;
  EXPECT_EQ(KeywordDashboard::notices(state, true),
            (QStringList{"La app está pausada. Los datos no se actualizarán.", "Mostrando la última copia guardada.",
                         "Los indicadores son anteriores a algunos datos de la tabla."}));
  // Neither stale flag is set here; the offline status alone is enough to bring up the kept copy
  // line.
  KeywordsState offline;
  offline.status = KeywordsLoadStatus::offline;
  EXPECT_EQ(KeywordDashboard::notices(offline, false), QStringList{"Mostrando la última copia guardada."});
}

TEST_F(KeywordDashboardTest, aTemporaryAppHasNoHeaderAndNoRankColumns) {
  answerRows(dashboardRows(2));
  showDashboard(temporaryApp());
  load(temporaryApp());
  ASSERT_EQ(dashboard->view(), V::page);
  // The cubit still lists the rank column as visible. Its absence from the table below is
  // therefore the tab's own filtering for a temporary app, not a changed column setting.
  ASSERT_TRUE(cubit->state().visibleColumns.contains(KeywordColumnBo::rank));
  EXPECT_FALSE(dashboard->kpis()->isVisibleTo(&window));
  const QList<QWidget*> notices = dashboard->findChildren<QWidget*>(QStringLiteral("keyword-research-notice"));
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices.first()->isVisibleTo(&window));
  // A null header stands for a column the table does not show. Popularity is checked afterwards so
  // that a table without headers at all would not pass.
  for (const KeywordColumnBo column : {KeywordColumnBo::rank, KeywordColumnBo::change, KeywordColumnBo::trend})
    EXPECT_EQ(dashboard->table()->header(column), nullptr) << valueName(column).toStdString();
  EXPECT_NE(dashboard->table()->header(KeywordColumnBo::popularity), nullptr);
  // The holder's own state keeps its columns.
  EXPECT_TRUE(cubit->state().visibleColumns.contains(KeywordColumnBo::trend));
  shoot("dashboard_temporary");
}

TEST_F(KeywordDashboardTest, noRowsStillShowOnePageAndTheEmptyText) {
  answerRows({}, 0);
  showDashboard();
  load();
  ASSERT_EQ(dashboard->view(), V::page);
  // Zero rows still give one page, where a plain rounded-up division of the total by the page size
  // would give none.
  EXPECT_EQ(dashboard->pagination()->params().pageCount, 1);
  EXPECT_EQ(dashboard->pagination()->params().pageSizeOptions, (std::vector<int>{25, 50, 100}));
  EXPECT_TRUE(dashboard->table()->emptyLabel()->isVisibleTo(&window));
  EXPECT_EQ(dashboard->table()->emptyLabel()->text(), "No hay resultados para estos filtros.");
}

TEST_F(KeywordDashboardTest, thePaginationMovesThroughTheHolder) {
  // Five rows are enough, because the page count comes from the total: 120 / 50 is 2.4, rounded up
  // to 3.
  answerRows(dashboardRows(5), 120);
  showDashboard();
  load();
  const QvPagination::Params& params = dashboard->pagination()->params();
  EXPECT_EQ(params.pageCount, 3);  // 120 rows at 50
  // The callback is copied out first, so it stays valid even if the params holding it are replaced
  // while it runs.
  const auto goTo = params.onPageChanged;
  goTo(2);
  // The page number alone would not show that the load has ended, so the status is waited for as
  // well.
  pumpUntil([&] { return cubit->state().pageNumber == 2 && cubit->state().status == KeywordsLoadStatus::loaded; });
  EXPECT_EQ(research->keywordQueries.last().page, 2);
  // Read again from the widget after the page change instead of through the earlier callback copy,
  // so the size change goes through the params now in force.
  const auto resize = dashboard->pagination()->params().onPageSizeChanged;
  resize(100);
  pumpUntil([&] { return cubit->state().pageSize == 100 && cubit->state().status == KeywordsLoadStatus::loaded; });
  EXPECT_EQ(research->keywordQueries.last().pageSize, 100);
}

TEST_F(KeywordDashboardTest, theTableHeightFollowsTheRoomWithinItsBounds) {
  // The pairs fit the available room less 300, held between 240 and 800. So 400 would give 100 and
  // is raised to 240, 540 meets the lower bound exactly, 800 gives 500, 1100 meets the upper bound
  // and 1400 is cut to 800.
  const QList<std::pair<int, int>> cases{{400, 240}, {540, 240}, {800, 500}, {1100, 800}, {1400, 800}};
  for (const auto& [available, height] : cases) EXPECT_EQ(KeywordDashboard::tableHeight(available), height) << available;
}

TEST_F(KeywordDashboardTest, kpisWithoutADashboardShowPlaceholdersSpinnersOrFailures) {
  KeywordsState state;
  // An empty state still yields all three cards. The two ranking cards and the downloads card use
  // different words for a missing value, and a missing delta stays unset instead of becoming zero.
  const QList<QvKpiModel> none = Kpis::models(state);
  ASSERT_EQ(none.size(), 3);
  EXPECT_EQ(none[0].label, "Top 10");
  EXPECT_EQ(none[0].value, "Sin datos");
  EXPECT_EQ(none[1].value, "Sin datos");
  EXPECT_EQ(none[2].label, "Descargas estimadas");
  EXPECT_EQ(none[2].value, "No disponible");
  EXPECT_FALSE(none[0].delta.has_value());
  EXPECT_TRUE(none[0].sparkline.isEmpty());
  EXPECT_EQ(none[2].help, "Solo se muestra cuando el proveedor entrega una estimación de descargas.");

  state.status = KeywordsLoadStatus::loadingWithData;
  EXPECT_TRUE(Kpis::loading(state));
  state.status = KeywordsLoadStatus::loaded;
  // Loading and error exclude each other here: with the status loaded and no dashboard, the
  // recorded error decides.
  state.dashboardError = AppError::genericFailure();
  EXPECT_FALSE(Kpis::loading(state));
  EXPECT_TRUE(Kpis::error(state));
  // dashboardError is still set at this point. Having figures outweighs it, so the cards keep
  // showing numbers after a failed reload.
  state.dashboard = fullDashboard();
  EXPECT_FALSE(Kpis::error(state));
  const QList<QvKpiModel> full = Kpis::models(state);
  EXPECT_EQ(full[0].value, "7");
  EXPECT_EQ(full[0].delta, 12.5);
  EXPECT_EQ(full[1].value, "2");
  EXPECT_EQ(full[2].value, "No disponible");
  // The downloads figure is written as plain digits, with no grouping: 1234567.
  state.dashboard->estimatedDownloads = 1234567;
  EXPECT_EQ(Kpis::models(state)[2].value, "1234567");

  // An empty bucket is written out as 0 and not skipped, so the text keeps the same six parts
  // whatever the figures.
  EXPECT_EQ(Kpis::distributionText(state.dashboard->distribution),
            "Distribución: 1–3 2 · 4–10 5 · 11–50 3 · 51–100 1 · >100 0 · sin ranking 1");
}

// The widths fit a gap of 10 between cards. Up to 759 one card takes the full row; from 760 two
// share it, (760 - 10) / 2 = 375 and (1000 - 10) / 2 = 495; at 1180 three do, (1180 - 20) / 3 =
// 386.67.
TEST_F(KeywordDashboardTest, kpiCardsShareTheRowByWidth) {
  EXPECT_DOUBLE_EQ(Kpis::cardWidth(700), 700);
  EXPECT_DOUBLE_EQ(Kpis::cardWidth(759), 759);
  EXPECT_DOUBLE_EQ(Kpis::cardWidth(760), 375);
  EXPECT_DOUBLE_EQ(Kpis::cardWidth(1000), 495);
  EXPECT_NEAR(Kpis::cardWidth(1180), 386.67, 0.01);
}

TEST_F(KeywordDashboardTest, theGeneratedTimeIsWrittenWithMillisecondsAndMicrosecondsOnlyWhenSet) {
  const Instant at = Instant(std::chrono::seconds(1'740'837'909));  // 2025-03-01T14:05:09Z
  const QString local = Kpis::generatedText(at);
  // The text is in local time, so the hour depends on the machine running the test. Only the
  // opening word and the seconds with their fraction are compared.
  EXPECT_TRUE(local.startsWith("Generado ")) << local.toStdString();
  EXPECT_TRUE(local.endsWith(":09.000")) << local.toStdString();
  // 1250 microseconds are 1 millisecond and 250 microseconds, written as 001250. The next line's
  // whole 7 milliseconds stop at three digits, 007.
  EXPECT_TRUE(Kpis::generatedText(at + std::chrono::microseconds(1'250)).endsWith(":09.001250"));
  EXPECT_TRUE(Kpis::generatedText(at + std::chrono::milliseconds(7)).endsWith(":09.007"));
}

TEST_F(KeywordDashboardTest, aFailedIndicatorsLoadOffersItsOwnRetry) {
  answerRows(dashboardRows(2));
  showDashboard();
  load();
  Kpis* kpis = dashboard->kpis();
  // No dashboard answer is scripted in this test. This assertion confirms that the load then
  // counts as failed for the indicators, while the rows arrive as usual.
  ASSERT_TRUE(cubit->state().dashboardError.has_value());
  for (KpiCard* card : kpis->cards()) EXPECT_EQ(card->view(), KpiCard::View::error);
  EXPECT_EQ(kpis->volumeChart()->view(), KeywordVolumeChart::View::error);
  ASSERT_TRUE(kpis->retryButton()->isVisibleTo(&window));
  EXPECT_EQ(kpis->retryButton()->params().label, "Reintentar indicadores");
  // Without figures there is no distribution to write, so its label stays hidden until the retry
  // succeeds.
  EXPECT_FALSE(kpis->distributionLabel()->isVisibleTo(&window));
  shoot("dashboard_kpi_error");

  analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> { return Success{fullDashboard()}; };
  // The header's own retry is pressed, not a reload of the tab. The wait below is for figures in
  // the cubit's state; the settle after it lets the widgets follow.
  QTest::mouseClick(kpis->retryButton(), Qt::LeftButton);
  pumpUntil([&] { return cubit->state().dashboard.has_value(); });
  settle();
  EXPECT_FALSE(kpis->retryButton()->isVisibleTo(&window));
  EXPECT_EQ(kpis->cards()[0]->view(), KpiCard::View::figure);
  EXPECT_EQ(kpis->cards()[0]->valueText()->text(), "7");
  EXPECT_EQ(kpis->volumeChart()->view(), KeywordVolumeChart::View::chart);
  EXPECT_TRUE(kpis->distributionLabel()->isVisibleTo(&window));
  shoot("dashboard_kpis");
}

TEST_F(KeywordDashboardTest, theTabTakesTheFocusWhenShownButKeepsFocusAlreadyInsideIt) {
  answerRows(dashboardRows(2));
  auto* elsewhere = new QLineEdit(&window);
  layout->addWidget(elsewhere);
  showDashboard();
  load();
  // QApplication::focusWidget reports the focus of the active window, so the window has to be
  // active for the checks below.
  window.activateWindow();
  // The dashboard is already visible after showDashboard. Hiding it first makes the later show() a
  // real showing, which is what takes the focus.
  dashboard->hide();
  elsewhere->setFocus();
  // Settles the starting point: the focus is outside the tab, so finding it on the dashboard
  // afterwards is the work of show().
  ASSERT_EQ(QApplication::focusWidget(), elsewhere);
  dashboard->show();
  EXPECT_EQ(QApplication::focusWidget(), dashboard);

  // Coming back with the focus already on one of its controls leaves it there.
  dashboard->table()->headerCheckbox()->setFocus();
  dashboard->hide();
  // Hiding moves the focus away from the tab's controls, so it is set again while the tab is
  // hidden. Qt remembers such a request and honours it when the widget is shown.
  dashboard->table()->headerCheckbox()->setFocus();
  dashboard->show();
  EXPECT_EQ(QApplication::focusWidget(), dashboard->table()->headerCheckbox());
}

TEST_F(KeywordDashboardTest, controlOrCommandFFocusTheSearchUnlessCovered) {
  answerRows(dashboardRows(2));
  showDashboard();
  load();
  window.activateWindow();
  QWidget* field = dashboard->searchField();
  ASSERT_NE(field, nullptr);
  struct Case {
    Qt::KeyboardModifiers keys;
    bool focuses;
  };
  // Control or Meta must be the sole modifier; adding Shift or Alt turns the shortcut off. On
  // macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier, so
  // accepting both covers either key there.
  const QList<Case> cases{{Qt::ControlModifier, true},
                          {Qt::MetaModifier, true},
                          {Qt::ControlModifier | Qt::ShiftModifier, false},
                          {Qt::ControlModifier | Qt::AltModifier, false},
                          {Qt::NoModifier, false}};
  for (const Case& c : cases) {
    // The focus goes back to the checkbox in each round. Left in the search field by the previous
    // case, it would make a refused shortcut look as if it had worked.
    dashboard->table()->headerCheckbox()->setFocus();
    // The event is built by hand and passed straight to the handler, so the return value can be
    // checked along with the focus.
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_F, c.keys);
    EXPECT_EQ(dashboard->handleSearchShortcut(press), c.focuses) << int(c.keys);
    // The window's own focus widget is compared here, which does not depend on the window being
    // active.
    EXPECT_EQ(window.focusWidget() == field, c.focuses) << int(c.keys);
  }
  // Through the window's own key handling as well.
  dashboard->table()->headerCheckbox()->setFocus();
  QTest::keyClick(dashboard->table()->headerCheckbox(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(window.focusWidget(), field);

  // A dialog over the tab keeps the key.
  dashboard->table()->headerCheckbox()->setFocus();
  auto* cover = QvModalPresenter::present(&window, {.content = new QLabel(QStringLiteral("Diálogo")), .width = 300});
  settle();
  const QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(dashboard->handleSearchShortcut(press));
  cover->closeModal();
  settle();
  // The same key press that was refused under the dialog is accepted once it has closed, so the
  // refusal came from the cover and not from the event.
  EXPECT_TRUE(dashboard->handleSearchShortcut(press));
}

}  // namespace
}  // namespace qv::test
