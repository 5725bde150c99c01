// The overview tab over a real app-overview holder and a scripted analytics service on the virtual
// clock: the view and texts of each state, the retry that starts the waiting app's own calculation,
// the cards' figures, and the row that stacks below 1080 wide; with snapshots saved under h38 in
// the shots folder for a look; and the charts drawn from the demo workspace's overview (hA in the
// shots folder).
#include "views/research/app_overview_page.h"

#include "state/research/app_overview_cubit.h"
#include "services/demo/demo_fixture_repository.h"
#include "services/demo/demo_product_analytics_service.h"
#include "views/components/app_visibility_chart.h"
#include "views/components/async_state_panel.h"
#include "views/components/calculation_wait_panel.h"
#include "views/components/discovered_keywords_chart.h"
#include "views/components/metadata_change_markers.h"
#include "views/components/qv_button.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/keywords/discovered_keywords_sheet.h"
#include "views/navigation/view_scope.h"

#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::overviewJob;
using test::visibilityOverview;
using test::visibilityPoint;

// The scripted answers are keyed by store id, so "111" and "222" decide which app's answer a
// request gets, and the recorded calls name the same ids.
const PortfolioItemBo kAppA{.uuid = "item-a", .name = "Fotos Pro", .platform = "ios", .storeAppId = QStringLiteral("111")};
const PortfolioItemBo kAppB{.uuid = "item-b", .name = "Notas", .platform = "ios", .storeAppId = QStringLiteral("222")};
const MarketContextBo kMarketA = test::contextBo("ctx-a");
const MarketContextBo kMarketB = test::contextBo("ctx-b", true, 0, std::nullopt, "gb");

// Each test scripts the service, asks the cubit to load, settles, and then reads the page inside
// the window. No real time passes: anything that waits on the clock moves when a test advances it.
class AppOverviewPageTest : public ::testing::Test {
 protected:
  AppOverviewPageTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    // The window paints the page colour behind the page, so the grabbed snapshots don't depend on
    // the platform's default window colour.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, tokens::pageBackground);
    window.setPalette(palette);
    // The cubit is put on the window before the page is created as its child, so the page has it
    // within reach from the start. Creating the page first would leave it without a holder.
    provideBorrowed<AppOverviewCubit>(&window, cubit.data());
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    page = new AppOverviewPage(&window);
    column->addWidget(page);
    // 1200 is above the 1080 limit, so a test that never resizes sees the discovered card and the
    // opportunities side by side.
    window.resize(1200, 900);
    window.show();
    settle();
  }
  // The order matters. The page goes first, while the cubit it shows is still alive. The cubit is
  // then closed, and ten virtual minutes let timers due in that span run against an object that
  // still exists, before it is deleted. The clock, the service and the window are members, so they
  // outlive this body.
  ~AppOverviewPageTest() override {
    delete page;
    cubit->close();
    clock.advance(10min);
    delete cubit.data();
  }

  // Handles the events pending in Qt's queue. It doesn't move the virtual clock, so a timed step
  // needs clock.advance first and then a settle.
  static void settle() { QApplication::processEvents(); }

  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("h38"), QStringLiteral("%1.png").arg(name)));
  }

  // Gives null when no child of that type has the name. shown() turns that into false, while
  // text() needs the label to exist.
  template <typename T = QWidget>
  T* find(const char* name) const {
    return window.findChild<T*>(QString::fromLatin1(name));
  }
  QString text(const char* name) const { return find<QLabel>(name)->text(); }
  // isVisibleTo asks whether the widget would show if the window did, so a widget inside a hidden
  // view counts as not shown even when it was never hidden itself.
  bool shown(const char* name) const {
    const QWidget* widget = find(name);
    return widget && widget->isVisibleTo(&window);
  }
  AsyncStatePanel* panel(const char* name) const { return find<AsyncStatePanel>(name); }

  // The assertions end this helper and not the test that calls it. The final settle lets work
  // queued by the click finish, so callers can check the result straight away.
  void press(QvButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isActive());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }

  // The members are built in this order and destroyed in reverse: the environment comes before any
  // widget, the clock before the service that uses it, and both before the cubit. Moving the clock
  // down would hand out a reference to an object not yet built.
  test::ComponentEnvironment env;
  VirtualClock clock;
  std::shared_ptr<test::ScriptedAnalyticsService> analytics = std::make_shared<test::ScriptedAnalyticsService>(clock);
  QPointer<AppOverviewCubit> cubit = new AppOverviewCubit(analytics, "ana@example.com", clock, clock);
  QWidget window;
  AppOverviewPage* page = nullptr;
};

// The idea has no store id and no answer is scripted for it, so loading it must end in the same
// view as before any load. The card offers no action, as there is nothing to ask again.
TEST_F(AppOverviewPageTest, anAppWithoutOverviewShowsTheEmptyCard) {
  EXPECT_EQ(page->view(), AppOverviewPage::View::empty);  // nothing loaded yet
  PortfolioItemBo idea{.uuid = "idea", .type = PortfolioItemType::temporary, .name = "Idea"};
  auto loading = cubit->loadFor(kMarketA, idea);
  settle();
  EXPECT_EQ(page->view(), AppOverviewPage::View::empty);
  ASSERT_TRUE(shown("overviewEmptyPanel"));
  EXPECT_EQ(panel("overviewEmptyPanel")->titleLabel()->text(), QStringLiteral("Aún no hay visibilidad disponible"));
  EXPECT_EQ(panel("overviewEmptyPanel")->messageLabel()->text(),
            QStringLiteral("La app todavía no aparece en keywords conocidas para este mercado."));
  EXPECT_EQ(panel("overviewEmptyPanel")->actionButton(), nullptr);
  shoot("empty");
}

TEST_F(AppOverviewPageTest, theLoadingViewTellsTheWaitFirstAsAnInitialEstimateThenAsTheQueueSaysIt) {
  // The gate is closed before the load, so the request stays unanswered and the page can be seen
  // while it knows no job yet.
  analytics->requestGate.hold(true);
  // The 61 is the wait in seconds. It is rounded up to whole minutes, so the text further down
  // reads 2 min and not 1.
  AppOverviewJobBo queued = overviewJob("job-1", "queued", "111", "us", 10, 61);
  queued.estimateBasedOnHistory = true;
  analytics->answerRequest("111", Success{queued});

  auto loading = cubit->loadFor(kMarketA, kAppA);
  settle();
  // No job has answered yet, so the 3 minutes expected here don't come from the scripted 61
  // seconds, and the text calls them an initial estimate.
  EXPECT_EQ(page->view(), AppOverviewPage::View::loading);
  EXPECT_EQ(text("overviewLoadingTitle"), QStringLiteral("Calculando visibilidad global"));
  EXPECT_EQ(text("overviewLoadingEstimate"),
            QStringLiteral("Espera aproximada: 3 min.\nEstimación inicial; puede variar según la carga."));
  EXPECT_EQ(text("overviewLoadingHint"), QStringLiteral("Puedes seguir usando la herramienta mientras preparamos los datos."));
  shoot("loading");

  // Opening the gate delivers the queued job to the same load. The view stays the same and its
  // texts change: the queued status gives the title and the last line, and the history flag gives
  // the line about earlier calculations.
  analytics->requestGate.hold(false);
  settle();
  EXPECT_EQ(text("overviewLoadingTitle"), QStringLiteral("Tu cálculo está en cola"));
  EXPECT_EQ(text("overviewLoadingEstimate"),
            QStringLiteral("Espera aproximada: 2 min.\nBasada en cálculos anteriores de esta app y mercado.\n"
                           "El tiempo en cola puede añadir espera."));
  shoot("loading_queued");
}

TEST_F(AppOverviewPageTest, anotherAppsCalculationIsWaitedForAndRetryThenStartsThisOne) {
  // Job A answers its request as running, and its later read as ready. Until that read comes the
  // cubit has a calculation under way, which is what makes B wait.
  analytics->answerRequest("111", Success{overviewJob("job-a", "running", "111", "us", 10, 300)});
  analytics->answerRead("job-a", Success{overviewJob("job-a", "ready", "111", "us", 0, 0, visibilityOverview({}))});
  analytics->answerRequest("222", Success{overviewJob("job-b", "running", "222", "gb")});

  auto loadingA = cubit->loadFor(kMarketA, kAppA);
  // B is loaded while A's job still runs. Its answer is already scripted, so the waiting view
  // comes from the cubit holding B back and not from a lack of data.
  auto loadingB = cubit->loadFor(kMarketB, kAppB);
  settle();
  EXPECT_EQ(page->view(), AppOverviewPage::View::waiting);
  auto* wait = find<CalculationWaitPanel>("overviewWaitPanel");
  ASSERT_TRUE(wait && wait->isVisibleTo(&window));
  EXPECT_EQ(wait->titleLabel()->text(), QStringLiteral("Hay otro cálculo en curso"));
  EXPECT_TRUE(wait->messageLabel()->text().contains(QStringLiteral("Fotos Pro")));
  // The wait told is that of A's job: 300 seconds are 5 minutes. The message names A too, although
  // B is the app on screen.
  EXPECT_TRUE(wait->messageLabel()->text().contains(QStringLiteral("Espera aproximada: 5 min.")));
  EXPECT_FALSE(wait->actionButton()->isActive());
  shoot("waiting_busy");

  // The ten seconds match the 10 in job A's first answer. After them its read gives ready, and the
  // waiting panel changes its title without a new load.
  clock.advance(10s);  // A's job ends
  settle();
  EXPECT_EQ(wait->titleLabel()->text(), QStringLiteral("Ya puedes calcular estos datos"));
  shoot("waiting_free");

  press(wait->actionButton());
  // Freeing the place doesn't start B by itself; the press does. The recorded call carries B's
  // store id and country, which shows that the cubit kept what was waiting.
  EXPECT_EQ(analytics->calls.last(), QStringLiteral("request ana@example.com 222 gb"));
  EXPECT_EQ(page->view(), AppOverviewPage::View::loading);
}

TEST_F(AppOverviewPageTest, aFailedCalculationShowsTheErrorCardWhoseRetryAsksAgain) {
  // The call itself succeeds here and the job inside it has failed. The two retries below cover
  // the other path, where the call fails.
  analytics->answerRequest("111", Success{overviewJob("job-1", "failed", "111", "us")});
  auto loading = cubit->loadFor(kMarketA, kAppA);
  settle();
  EXPECT_EQ(page->view(), AppOverviewPage::View::error);
  AsyncStatePanel* error = panel("overviewErrorPanel");
  ASSERT_TRUE(error->isVisibleTo(&window));
  EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("No se pudo calcular la visibilidad"));
  EXPECT_EQ(error->messageLabel()->text(), QStringLiteral("No se pudo completar el cálculo. Puedes reintentarlo."));
  EXPECT_EQ(error->actionButton()->params().label, QStringLiteral("Reintentar"));
  shoot("error");

  // An error without a message of its own asks to try again; server text stays plain.
  analytics->requestAnswers.clear();
  analytics->answerRequest("111", Failure{AppError(AppErrorCode::runtime, QString())});
  press(error->actionButton());
  // Two calls are the first request and one retry. A failed job is not read again, which would
  // have added a third.
  EXPECT_EQ(analytics->calls.size(), 2);
  EXPECT_EQ(error->messageLabel()->text(), QStringLiteral("Inténtalo de nuevo."));
  // Clearing first leaves the answer scripted next as the sole one, so the retry can't be given
  // the earlier failure.
  analytics->requestAnswers.clear();
  analytics->answerRequest("111", Failure{AppError(AppErrorCode::runtime, QStringLiteral("<b>Fallo</b>"))});
  press(error->actionButton());
  // With plain text the tags show as typed characters. An automatic format could take them for
  // markup and draw the word in bold.
  EXPECT_EQ(error->messageLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(error->messageLabel()->text(), QStringLiteral("<b>Fallo</b>"));
}

TEST_F(AppOverviewPageTest, theOverviewShowsTheLastPointsFiguresAndNoneWithoutPoints) {
  // The job comes back ready with its overview inside, so the charts appear without moving the
  // clock.
  analytics->answerRequest(
      "111", Success{overviewJob("", "ready", "111", "us", 0, 0,
                                 visibilityOverview({visibilityPoint(12.5, 40), visibilityPoint(14.256, 52)}))});
  auto loading = cubit->loadFor(kMarketA, kAppA);
  settle();
  EXPECT_EQ(page->view(), AppOverviewPage::View::overview);
  auto* visibility = find("visibilityCard");
  auto* discovered = find("discoveredKeywordsCard");
  // Both cards use the same object names for their headline and caption. The search therefore
  // starts at the card; from the window it would give the same label for both.
  const auto figure = [](QWidget* card, const char* name) { return card->findChild<QLabel*>(name); };
  // The figure comes from the last point and not from the first or a mean: 14.256 is written as
  // 14.26, and the 52 of the same point feeds both cards.
  EXPECT_EQ(figure(visibility, "overviewCardHeadline")->text(), QStringLiteral("14.26"));
  EXPECT_EQ(figure(visibility, "overviewCardCaption")->text(), QStringLiteral("52 keywords con presencia"));
  EXPECT_EQ(figure(discovered, "overviewCardHeadline")->text(), QStringLiteral("52"));
  EXPECT_EQ(figure(discovered, "overviewCardCaption")->text(), QStringLiteral("keywords descubiertas"));
  EXPECT_EQ(find("appVisibilityChart")->height(), AppOverviewPage::kVisibilityChartHeight);
  EXPECT_EQ(find("discoveredKeywordsChart")->height(), AppOverviewPage::kDiscoveredChartHeight);
  EXPECT_EQ(find<AppVisibilityChart>("appVisibilityChart")->params().points.size(), 2);
  EXPECT_EQ(find<DiscoveredKeywordsChart>("discoveredKeywordsChart")->params().points.size(), 2);
  EXPECT_EQ(find("keywordOpportunitiesPanel")->height(), AppOverviewPage::kOpportunitiesHeight);
  // The opener of the context's discovered keywords stands in the card's header.
  auto* opener = discovered->findChild<DiscoveredKeywordsButton*>("discoveredKeywordsButton");
  ASSERT_TRUE(opener);
  EXPECT_TRUE(opener->isVisible());
  EXPECT_EQ(opener->contextUuid(), "ctx-a");
  shoot("loaded");

  analytics->requestAnswers.clear();
  analytics->answerRequest("111", Success{overviewJob("", "ready", "111", "us", 0, 0, visibilityOverview({}))});
  auto again = cubit->refresh();
  settle();
  // An overview that has no points is still an overview. It keeps the charts' view and doesn't
  // fall back to the empty card.
  EXPECT_EQ(page->view(), AppOverviewPage::View::overview);
  // The card pointers from before the refresh are used again, so the cards must survive it. Their
  // labels still exist too, hidden, so no zero is shown as if it had been measured.
  for (QWidget* card : {visibility, discovered}) {
    EXPECT_FALSE(figure(card, "overviewCardHeadline")->isVisibleTo(&window));
    EXPECT_FALSE(figure(card, "overviewCardCaption")->isVisibleTo(&window));
  }
  shoot("loaded_without_points");
}

TEST_F(AppOverviewPageTest, aRefreshKeepsTheChartsOnScreen) {
  analytics->answerRequest("111", Success{overviewJob("", "ready", "111", "us", 0, 0,
                                                      visibilityOverview({visibilityPoint(3, 4)}))});
  auto loading = cubit->loadFor(kMarketA, kAppA);
  // Nothing settles between the load and this line, so the first answer has to be taken while
  // loadFor runs. A request that started later would find job-2 and there would be no charts to
  // keep.
  analytics->requestAnswers.clear();
  analytics->answerRequest("111", Success{overviewJob("job-2", "running", "111", "us")});
  auto refreshing = cubit->refresh();
  settle();
  // The cubit reports loading while the page keeps the overview, so the page can't choose its view
  // from the status alone.
  EXPECT_EQ(cubit->state().status, AppOverviewLoadStatus::loading);
  EXPECT_EQ(page->view(), AppOverviewPage::View::overview);
  EXPECT_TRUE(shown("visibilityCard"));
}

TEST_F(AppOverviewPageTest, theDiscoveredCardAndTheOpportunitiesShareARowFrom1080WideAndStackBelow) {
  analytics->answerRequest("111", Success{overviewJob("", "ready", "111", "us", 0, 0,
                                                      visibilityOverview({visibilityPoint(3, 4)}))});
  auto loading = cubit->loadFor(kMarketA, kAppA);
  // The layout has no margins, so the window's width is the page's width. 1080 still fits side by
  // side and 1079 stacks, and the same page is resized through all the widths.
  const struct {
    int width;
    bool sideBySide;
  } cases[] = {{1200, true}, {1080, true}, {1079, false}, {900, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    window.resize(c.width, 900);
    settle();
    EXPECT_EQ(page->sideBySide(), c.sideBySide);
    QWidget* card = find("discoveredKeywordsCard");
    QWidget* panel = find("keywordOpportunitiesPanel");
    if (c.sideBySide) {
      EXPECT_EQ(card->y(), panel->y());
      EXPECT_LT(card->x(), panel->x());
      // The card takes two thirds of the shared width and the panel one. The 2 pixels of tolerance
      // leave room for rounding to whole pixels.
      EXPECT_NEAR(card->width(), 2 * panel->width(), 2);
    } else {
      // y + height - 1 is the card's last pixel row. A card at 100 with a height of 200 ends at
      // 299, so the panel must start at 300 or lower down.
      EXPECT_GT(panel->y(), card->y() + card->height() - 1);
      EXPECT_EQ(card->width(), panel->width());
    }
  }
  window.resize(1200, 1400);
  shoot("loaded_wide");
  window.resize(900, 1700);
  shoot("loaded_narrow");
}

// The first demo app's overview, through the demo service: both charts draw its 30 days, the
// visibility headline reads the last value, and the one listing change gets a marker under each.
TEST(AppOverviewPageDemoTest, theChartsDrawTheDemoOverviewWithItsListingChange) {
  using namespace std::chrono;
  QvTheme::materialTheme().applyTo(*qApp);
  test::ComponentEnvironment env;
  // A fixed date, shared by the fixtures and the cubit, keeps the day count and the figures
  // expected below the same on every run.
  VirtualClock clock(Instant(sys_days(year(2026) / 3 / 10) + hours(5)));
  auto repository = std::make_shared<DemoFixtureRepository>(DemoFixtureRepository::resourceAssets(), clock);
  const DemoAppProfile& first = repository->catalog().apps.first();
  auto* cubit = new AppOverviewCubit(std::make_shared<DemoProductAnalyticsService>(repository), "ana@example.com",
                                     clock, clock);
  {
    // The inner block destroys the window and its widgets before the cubit is closed and deleted,
    // so no widget is left pointing at a holder that is gone.
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, tokens::pageBackground);
    window.setPalette(palette);
    provideBorrowed<AppOverviewCubit>(&window, cubit);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new AppOverviewPage(&window);
    column->addWidget(page);
    window.resize(1280, 1100);
    window.show();

    const PortfolioItemBo item{.uuid = "demo-item", .name = first.name, .platform = "ios", .storeAppId = first.storeAppId};
    auto loading = cubit->loadFor(test::contextBo("demo-ctx", true, 0, std::nullopt, first.stores.first()), item);
    // The load is awaited to its end, and the events it leaves are then handled so that the page
    // has caught up before it is read.
    test::await(std::move(loading));
    QApplication::processEvents();
    ASSERT_EQ(page->view(), AppOverviewPage::View::overview);

    auto* visibility = window.findChild<AppVisibilityChart*>("appVisibilityChart");
    auto* discovered = window.findChild<DiscoveredKeywordsChart*>("discoveredKeywordsChart");
    ASSERT_TRUE(visibility && discovered);
    EXPECT_EQ(visibility->params().points.last().value, 13753);
    EXPECT_EQ(visibility->dayCount(), 30);
    EXPECT_EQ(discovered->dayCount(), 30);
    // The same series is written in two ways: short with one decimal for screen readers, 13753
    // becoming 13.8k, and in full with two decimals in the card's headline.
    EXPECT_EQ(visibility->accessibleName(), QStringLiteral("Visibilidad general durante 30 días. Valor máximo 13.8k."));
    for (QvDailyChart* chart : {static_cast<QvDailyChart*>(visibility), static_cast<QvDailyChart*>(discovered)}) {
      auto* markers = chart->findChild<MetadataChangeMarkers*>("metadataChangeMarkers");
      ASSERT_EQ(markers->markers().size(), 1u);
      // Eighteen days before the last of thirty: the 12th point.
      EXPECT_EQ(markers->placements().first().point, 11);
      EXPECT_GT(markers->height(), 0);
    }
    EXPECT_EQ(window.findChild<QWidget*>("visibilityCard")->findChild<QLabel*>("overviewCardHeadline")->text(),
              QStringLiteral("13753.00"));
    window.grab().save(test::shotPath(QStringLiteral("hA"), QStringLiteral("overview_demo.png")));

    MetadataChangeMarker* marker = discovered->markers()->markers().front();
    // The click goes to the window and not to the marker, so Qt finds the target by position. A
    // widget lying over the marker would take the click and the check below would fail.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, marker->mapTo(&window, QPoint(14, 14)));
    QApplication::processEvents();
    EXPECT_TRUE(marker->isOpen());
    window.grab().save(test::shotPath(QStringLiteral("hA"), QStringLiteral("overview_demo_changes.png")));
    delete page;
  }
  cubit->close();
  delete cubit;
}

}  // namespace
}  // namespace qv
