// The competitor drawer over a real insights holder and a scripted insights service: what the
// opener asks for and where the drawer stands, the spinner, the panel with its rows and pages,
// errors with and without a page shown, retry, the opportunity case and the market changing under
// it, and the keyword cell and the opportunity detail opening it. Screens go to hDr in the shots
// folder.
#include "views/keyword_dashboard/keyword_competitor_drawer.h"
#include "views/research/ranking_research_actions.h"

#include "state/insights/market_insights_cubit.h"
#include "views/components/competitor_artwork.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_right_edge_surface.h"
#include "views/keyword_dashboard/keyword_cells.h"
#include "views/research/keyword_opportunities_panel.h"

#include "keyword_tools_fixture.h"
#include "state/insights/market_insights_fakes.h"
#include "support/fake_external_link_service.h"
#include "support/screen_shots.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTimeZone>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using View = KeywordCompetitorDrawer::View;

// 2024-05-01T10:30:05Z
const Instant kDrawerEvidence = insightsDay(2024, 5, 1) + 10h + 30min + 5s;
// A date three days before kDrawerEvidence, so a test that checks the day sent to the service
// cannot pass by mistake with the evidence time.
const Instant kDrawerDay = insightsDay(2024, 4, 28);

// `count` apps in all, 100 a page; the apps of a page are named after their position.
RankingAppsPanelBo drawerPanel(const QString& keyword, int page, int count) {
  // The panel takes its keyword uuid from the request, and the drawer matches panels by that uuid.
  // The storefront is "es" while activate() loads a "us" market, so a test can tell which of the
  // two a text or link was built from.
  RankingAppsPanelBo panel{.trackedKeywordUuid = keyword,
                           .keyword = QStringLiteral("editor de fotos"),
                           .storefront = QStringLiteral("es"),
                           .registeredAt = kDrawerEvidence,
                           .page = {.count = count, .page = page, .pageSize = 100, .items = {}}};
  // With 250 apps, page 2 gives positions 101 to 200 and page 3 gives 201 to 250, because min(250,
  // 300) cuts it short. With a count of 0 the loop does not run and the page comes back empty.
  for (int position = (page - 1) * 100 + 1; position <= std::min(count, page * 100); ++position) {
    // Position, name and ids stay in step: position 1 is "App número 1" with store id 1001. The
    // store link checks rely on that offset of 1000.
    panel.page.items << RankingAppBo{.appUuid = QStringLiteral("a%1").arg(position),
                                     .storeAppId = QString::number(1000 + position),
                                     .position = position,
                                     .name = QStringLiteral("App número %1").arg(position),
                                     .averageRating = 4.5,
                                     .ratingCount = 120,
                                     .quality = 71.25};
  }
  return panel;
}

// Fixture that holds a real MarketInsightsCubit over scripted services and lends it to the window,
// where the widgets under test find it. Tests script an answer or hold the gate, call open(), then
// read the drawer through the lookup helpers and the requests through service->calls.
class KeywordCompetitorDrawerTest : public KeywordToolsTest {
 protected:
  // The answers are scripted before activate(), since that call already drives the insights holder
  // and its service from inside the constructor.
  KeywordCompetitorDrawerTest() {
    // The window only borrows the holder. The fixture keeps ownership and deletes it in
    // TearDown().
    provideBorrowed<MarketInsightsCubit>(&window, insights.data());
    service->historyAnswer = [](const QString&) -> Result<RankingChartBo> { return Success{rankingChart(2, {})}; };
    service->ratingsAnswer = [](const auto&) -> Result<RatingsSummaryBo> { return Success{ratingsSummary()}; };
    // The lambda reads the count member when a request is answered, not when it is set up, so a
    // test may change count before opening the drawer.
    service->rankingAppsAnswer = [this](const QString& keyword, int page) -> Result<RankingAppsPanelBo> {
      return Success{drawerPanel(keyword, page, count)};
    };
    anchor = new QWidget(&window);
    layout->addWidget(anchor);
    window.show();
    activate(QStringLiteral("c1"));
  }
  // The order matters. Some tests end with the gate still holding, so it is switched off first.
  // The modals then close while the insights holder they read is still there, and only after that
  // is the holder closed and deleted, before the base fixture tears down its own part.
  void TearDown() override {
    service->rankingAppsGate.hold(false);
    closeModals();
    insights->close();
    delete insights.data();
    KeywordToolsTest::TearDown();
  }

  // Makes a context in the "us" market the active one and waits for its load. The constructor
  // activates "c1"; calling this again with "c2" is how a test changes the market under an open
  // drawer.
  void activate(const QString& context) {
    await(insights->loadFor(marketContext(context, "us"), std::nullopt, publishedApp(), std::nullopt));
    settle();
  }
  // Opens the drawer without waiting for it to close. The opener's task lasts as long as the
  // drawer, so it runs detached and sets closed when it resumes; resetting the flag first lets a
  // test open a second drawer and check it afresh.
  void open(const QString& keyword, std::optional<QString> context = std::nullopt,
            std::optional<Instant> day = std::nullopt) {
    closed = false;
    // The values go in as parameters rather than captures, because a coroutine copies its
    // parameters into its frame while captures would die with the temporary lambda. The test
    // pointer is raw, so the coroutine has to finish before the fixture is destroyed.
    detach([](KeywordCompetitorDrawerTest* test, QPointer<QWidget> anchor, QString keyword, std::optional<QString> context,
              std::optional<Instant> day) -> Task<void> {
      auto shown = showKeywordCompetitorDrawer(anchor, keyword, context, day);
      co_await std::move(shown);
      test->closed = true;
    }(this, anchor, keyword, context, day));
    settle();
    // Looked up again on each opening, because a closed drawer leaves the QPointer null or
    // pointing at the previous one.
    drawer = dialog<KeywordCompetitorDrawer>("keywordCompetitorDrawer");
  }
  template <typename T = QWidget>
  T* inDrawer(const QString& name) const {
    // Gives null both when the drawer is gone and when the child does not exist, so tests can use
    // the result itself to check whether a view built that widget.
    return drawer ? drawer->findChild<T*>(name) : nullptr;
  }
  QString drawerText(const QString& name) const {
    auto* label = inDrawer<QLabel>(name);
    // A missing label yields a marker text, so the comparison fails with a readable message
    // instead of dereferencing null.
    return label ? label->text() : QStringLiteral("<none>");
  }
  // The keyword followed by the header lines on show. Hidden lines are found by findChildren too,
  // so they are filtered out. A drawer from the keyword table gives three texts, one from an
  // opportunity adds the chosen-day line at the end.
  QStringList headerTexts() const {
    QStringList lines{drawerText("keywordCompetitorKeyword")};
    for (QLabel* line : drawer->findChildren<QLabel*>(QStringLiteral("keywordCompetitorLine")))
      if (line->isVisibleTo(drawer)) lines << line->text();
    return lines;
  }
  // The index counts from 0 and must be within rows(), so callers check the row count first.
  QString rowText(int index, const char* name) const {
    auto* label = drawer->rows().at(index)->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
  }
  // The row's button that opens the app's store page, wherever the row's actions keep it.
  QvButton* storeButton(int row) const {
    QWidget* actions = drawer->rows().at(row)->findChild<QWidget*>(QStringLiteral("keywordCompetitorActions"));
    if (!actions) return nullptr;
    QList<QvButton*> buttons = actions->findChildren<QvButton*>();
    // findChildren leaves out the object it is called on, so an actions widget that is itself the
    // button has to be added by hand.
    if (auto* self = qobject_cast<QvButton*>(actions)) buttons.prepend(self);
    for (QvButton* button : buttons) {
      const QString name = QStringLiteral("Abrir en App Store");
      // The button may carry its name as a tooltip, when it shows only an icon, or as a label, so
      // either one counts as a match.
      if (button->params().tooltip == name || button->params().label == name) return button;
    }
    return nullptr;
  }
  // Grabs the whole window rather than the drawer, so the picture also shows where the drawer
  // stands over the page.
  void shootDrawer(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hDr"), QStringLiteral("%1.png").arg(name)));
  }

  // The service and the links must stay declared before insights: members are initialised in
  // declaration order, and the initialiser of insights passes both on.
  std::shared_ptr<ScriptedMarketInsightsService> service = ScriptedMarketInsightsService::create();
  std::shared_ptr<FakeExternalLinkService> links = FakeExternalLinkService::create();
  QPointer<MarketInsightsCubit> insights =
      new MarketInsightsCubit(service, links, kKeywordToolsOwner, env.clock, env.clock);
  // Makes two full pages and a last one of 50, so loading more is covered both with another page
  // to come and at the end of the list.
  int count = 250;
  QPointer<QWidget> anchor;
  QPointer<KeywordCompetitorDrawer> drawer;
  bool closed = false;
};

// The cases fix the order in which viewFor decides: a changed market first, then the drawer's own
// panel, then an error, and loading when none of these apply. A panel for another keyword counts
// as no panel, so k9's panel with an error gives the error view, and without one the spinner.
TEST(KeywordCompetitorDrawerTexts, aStateShowsTheFirstViewThatApplies) {
  const auto panelOf = [](QString keyword) {
    return std::make_shared<const RankingAppsPanelBo>(drawerPanel(std::move(keyword), 1, 3));
  };
  // With no opportunity context there is no market to compare, which is why this drawer still
  // shows its panel under "c2".
  const KeywordCompetitorDrawer::Params fromTable{.trackedKeywordUuid = "k1"};
  const KeywordCompetitorDrawer::Params fromOpportunity{
      .trackedKeywordUuid = "k1", .opportunityContextUuid = QStringLiteral("c1"), .opportunityDay = kDrawerDay};
  const auto state = [](std::optional<QString> context, std::shared_ptr<const RankingAppsPanelBo> panel, bool failed) {
    MarketInsightsState s;
    s.contextUuid = std::move(context);
    s.rankingApps = std::move(panel);
    if (failed) s.error = insightsFailure();
    return s;
  };
  const struct {
    const char* name;
    KeywordCompetitorDrawer::Params params;
    MarketInsightsState state;
    View view;
  } cases[] = {
      {"own panel", fromTable, state("c1", panelOf("k1"), false), View::panel},
      {"own panel with an error", fromTable, state("c1", panelOf("k1"), true), View::panel},
      {"another keyword's panel", fromTable, state("c1", panelOf("k9"), false), View::loading},
      {"another keyword's panel and an error", fromTable, state("c1", panelOf("k9"), true), View::error},
      {"nothing yet", fromTable, state("c1", nullptr, false), View::loading},
      {"failed", fromTable, state("c1", nullptr, true), View::error},
      {"opportunity in its market", fromOpportunity, state("c1", panelOf("k1"), false), View::panel},
      {"opportunity, market changed", fromOpportunity, state("c2", panelOf("k1"), false), View::marketChanged},
      {"opportunity, no market", fromOpportunity, state(std::nullopt, nullptr, true), View::marketChanged},
      {"table drawer ignores the market", fromTable, state("c2", panelOf("k1"), false), View::panel},
  };
  // The case name is streamed into the failure message, as the loop would otherwise not tell which
  // row of the table broke.
  for (const auto& c : cases) EXPECT_EQ(KeywordCompetitorDrawer::viewFor(c.state, c.params), c.view) << c.name;
}

// The number after "#" is the position, or the index plus one when there is none: index 4 gives
// "#5". A figure that is unset drops out together with its separator, while a rating count of 0 is
// a real value and shows as "0 reseñas". Without a name the title is "App " and the store id,
// which may be empty.
TEST(KeywordCompetitorDrawerTexts, rowsFallBackToTheirIndexAndLeaveOutWhatIsMissing) {
  // The figures also pin the rounding: ratings take two decimals, 4.567 to 4.57, and Quality takes
  // one, 80.04 to 80.0. 12.25 is exactly halfway in binary and must go up to 12.3, not to the even
  // 12.2.
  const struct {
    const char* name;
    RankingAppBo app;
    int index;
    const char* title;
    const char* subtitle;
  } cases[] = {
      {"everything", {.storeAppId = "42", .position = 3, .name = "Fotos", .averageRating = 4.567, .ratingCount = 1200, .quality = 80.04},
       0, "Fotos", "#3 · ★ 4.57 · 1200 reseñas · Quality 80.0"},
      {"no position, no figures", {.storeAppId = "42", .name = "Fotos"}, 4, "Fotos", "#5"},
      {"no name", {.storeAppId = "42", .position = 7, .quality = 12.25}, 0, "App 42", "#7 · Quality 12.3"},
      {"no name nor id", {.ratingCount = 0}, 1, "App ", "#2 · 0 reseñas"},
      {"rating only", {.name = "X", .averageRating = 5}, 9, "X", "#10 · ★ 5.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeywordCompetitorDrawer::rowTitle(c.app), QString::fromUtf8(c.title)) << c.name;
    EXPECT_EQ(KeywordCompetitorDrawer::rowSubtitle(c.app, c.index), QString::fromUtf8(c.subtitle)) << c.name;
  }
}

TEST(KeywordCompetitorDrawerTexts, theHeaderNamesStoreCountEvidenceAndTheChosenDay) {
  RankingAppsPanelBo panel = drawerPanel("k1", 1, 250);
  // A fixed zone keeps the expected text independent of the machine. Madrid is two hours ahead of
  // UTC in May, so 10:30:05Z reads 12:30:05.
  const QTimeZone madrid("Europe/Madrid");
  EXPECT_EQ(KeywordCompetitorDrawer::headerLines(panel, false, madrid),
            QStringList({"ES · 250 competidores", "Última evidencia: 2024-05-01 12:30:05"}));
  // Without evidence the second line says there are no scans instead of disappearing. Passing true
  // below adds the chosen-day line as a third.
  panel.registeredAt.reset();
  EXPECT_EQ(KeywordCompetitorDrawer::headerLines(panel, true, madrid),
            QStringList({"ES · 250 competidores", "Sin escaneos disponibles",
                         "Posiciones de la fecha elegida; ficha y Quality actuales."}));
}

TEST_F(KeywordCompetitorDrawerTest, theOpenerAsksForPageOneAndShowsTheSpinnerOnTheRightEdgeUntilThePanelComes) {
  // Held before opening, so the first request stays unanswered and the spinner can be checked.
  service->rankingAppsGate.hold(true);
  open("k1");
  ASSERT_TRUE(drawer);
  // The scripted service records a request when it is made, so it is listed here although its
  // answer is still held.
  EXPECT_EQ(service->calls.filter("apps").join(";"), "apps k1 1");
  EXPECT_EQ(drawer->view(), View::loading);
  EXPECT_TRUE(inDrawer("keywordCompetitorSpinner"));
  QvModalPresenter* route = topModal();
  ASSERT_TRUE(route);
  EXPECT_EQ(route->accessibleName(), QStringLiteral("Cerrar competidores"));
  auto* surface = qobject_cast<QvRightEdgeSurface*>(route->card());
  ASSERT_TRUE(surface);
  // Flush with the right edge, at a fixed width and the full height of the window.
  EXPECT_EQ(surface->geometry(), QRect(window.width() - KeywordCompetitorDrawer::kWidth, 0,
                                       KeywordCompetitorDrawer::kWidth, window.height()));
  shootDrawer("drawer_loading");

  // Lets a single answer through; the gate itself keeps holding.
  service->rankingAppsGate.releaseNext();
  settle();
  ASSERT_EQ(drawer->view(), View::panel);
  EXPECT_EQ(headerTexts(), QStringList({"editor de fotos", "ES · 250 competidores",
                                        QStringLiteral("Última evidencia: ") +
                                            KeywordCompetitorDrawer::evidenceTime(kDrawerEvidence, QTimeZone::systemTimeZone())}));
  // These widgets exist in the panel view even when they have nothing to say, so the test checks
  // visibility and not presence.
  EXPECT_FALSE(inDrawer("keywordCompetitorProgress")->isVisibleTo(drawer));
  EXPECT_FALSE(inDrawer("keywordCompetitorError")->isVisibleTo(drawer));
  EXPECT_FALSE(inDrawer("keywordCompetitorEmpty")->isVisibleTo(drawer));
  ASSERT_EQ(drawer->rows().size(), 100);
  EXPECT_EQ(rowText(0, "keywordCompetitorTitle"), QStringLiteral("App número 1"));
  EXPECT_EQ(rowText(0, "keywordCompetitorSubtitle"), QStringLiteral("#1 · ★ 4.50 · 120 reseñas · Quality 71.3"));
  // From the keyword table each row carries the research actions, which open the store page.
  EXPECT_TRUE(qobject_cast<RankingResearchActions*>(
      drawer->rows().at(0)->findChild<QWidget*>(QStringLiteral("keywordCompetitorActions"))));
  QvButton* store = storeButton(0);
  ASSERT_TRUE(store);
  press(store);
  ASSERT_EQ(links->requested().size(), 1);
  // The link uses "us", the storefront of the active market, and not the "es" that the panel
  // itself carries and the header shows.
  EXPECT_EQ(links->requested().at(0), MarketInsightsCubit::appStorePage("1001", "us"));
  shootDrawer("drawer_list");

  press(drawer->closeButton());
  EXPECT_TRUE(closed);
  EXPECT_EQ(openModals(), 0);
}

TEST_F(KeywordCompetitorDrawerTest, loadingMoreExtendsTheListInPlaceUntilEveryAppIsShown) {
  open("k1");
  ASSERT_TRUE(drawer && drawer->moreButton());
  // Kept to compare by address after the next page arrives.
  QWidget* firstRow = drawer->rows().at(0);
  EXPECT_EQ(drawer->moreButton()->params().label, QStringLiteral("Cargar más competidores"));

  // The gate is held only once page 1 is in, which freezes the drawer in the state between two
  // pages.
  service->rankingAppsGate.hold(true);
  press(drawer->moreButton());
  EXPECT_EQ(service->calls.filter("apps").join(";"), "apps k1 1;apps k1 2");
  EXPECT_EQ(drawer->moreButton()->params().label, QStringLiteral("Cargando…"));
  // The button is inactive while its request is pending, so a second press cannot ask for the same
  // page twice.
  EXPECT_FALSE(drawer->moreButton()->isActive());
  EXPECT_TRUE(inDrawer("keywordCompetitorProgress")->isVisibleTo(drawer));
  EXPECT_EQ(drawer->rows().size(), 100);  // the first page stays while the next loads
  shootDrawer("drawer_loading_more");
  service->rankingAppsGate.releaseNext();
  settle();
  ASSERT_EQ(drawer->rows().size(), 200);
  EXPECT_EQ(drawer->rows().at(0), firstRow);  // extended, not rebuilt: the scroll position holds
  EXPECT_EQ(rowText(199, "keywordCompetitorTitle"), QStringLiteral("App número 200"));
  ASSERT_TRUE(drawer->moreButton());
  EXPECT_TRUE(drawer->moreButton()->isActive());

  press(drawer->moreButton());
  // The gate has been holding since the second page, so the third needs its own release.
  service->rankingAppsGate.releaseNext();
  settle();
  EXPECT_EQ(service->calls.filter("apps").join(";"), "apps k1 1;apps k1 2;apps k1 3");
  EXPECT_EQ(drawer->rows().size(), 250);
  EXPECT_EQ(drawer->moreButton(), nullptr);  // 3 × 100 ≥ 250
  EXPECT_FALSE(inDrawer("keywordCompetitorProgress")->isVisibleTo(drawer));
}

TEST_F(KeywordCompetitorDrawerTest, anAppWithoutPositionShowsItsPlaceInTheListAndAnEmptyPageSaysSo) {
  service->rankingAppsAnswer = [](const QString& keyword, int page) -> Result<RankingAppsPanelBo> {
    RankingAppsPanelBo panel = drawerPanel(keyword, page, 6);
    // Index 4 is the app that had position 5, so the fallback to the index plus one must bring
    // back the same number in the subtitle and in the avatar.
    panel.page.items[4].position.reset();
    panel.page.items[4].artworkUrl.reset();
    panel.page.items[5].artworkUrl = QUrl(QStringLiteral("https://img.example.com/6.png"));
    return Success{panel};
  };
  open("k1");
  ASSERT_EQ(drawer->rows().size(), 6);
  // One page of 100 already covers the 6 apps, so there is nothing more to load.
  EXPECT_EQ(drawer->moreButton(), nullptr);
  EXPECT_TRUE(rowText(4, "keywordCompetitorSubtitle").startsWith(QStringLiteral("#5 · ")));
  auto* avatar = drawer->rows().at(4)->findChild<CompetitorArtwork*>(QStringLiteral("keywordCompetitorAvatar"));
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->params().fallbackText, QStringLiteral("5"));
  EXPECT_FALSE(avatar->opensStore());  // the row's actions open the store, not the picture
  EXPECT_EQ(avatar->params().preview.artworkUrl, std::nullopt);
  EXPECT_EQ(drawer->rows().at(5)->findChild<CompetitorArtwork*>()->params().preview.artworkUrl,
            QUrl(QStringLiteral("https://img.example.com/6.png")));

  // Only affects later requests, so the drawer is closed and opened again for another keyword to
  // get the empty page.
  service->rankingAppsAnswer = [](const QString& keyword, int page) -> Result<RankingAppsPanelBo> {
    return Success{drawerPanel(keyword, page, 0)};
  };
  pressBackdrop();
  EXPECT_TRUE(closed);
  open("k2");
  // An empty page is still an answer: the drawer shows the panel view with a message in place of
  // rows, not an error.
  ASSERT_EQ(drawer->view(), View::panel);
  EXPECT_TRUE(inDrawer("keywordCompetitorEmpty")->isVisibleTo(drawer));
  EXPECT_EQ(drawerText("keywordCompetitorEmpty"), QStringLiteral("No hay aplicaciones en la última SERP disponible."));
  EXPECT_TRUE(drawer->rows().isEmpty());
}

TEST_F(KeywordCompetitorDrawerTest, anotherKeywordsPanelIsNeverShown) {
  open("k1");
  ASSERT_EQ(drawer->view(), View::panel);
  // The insights page asks for another keyword while the drawer is open.
  await(insights->openRankingApps("k9"));
  settle();
  // The holder keeps one ranking panel at a time, so k9's answer takes the place of the panel this
  // drawer was showing. The drawer has to compare the uuid and drop its rows, or k9's apps would
  // appear under k1's header.
  EXPECT_EQ(insights->state().rankingApps->trackedKeywordUuid, "k9");
  EXPECT_EQ(drawer->view(), View::loading);
  EXPECT_TRUE(drawer->rows().isEmpty());
  // Reopened, it asks for its own keyword again.
  pressBackdrop();
  open("k1");
  EXPECT_EQ(drawer->view(), View::panel);
  EXPECT_EQ(service->calls.filter("apps").join(";"), "apps k1 1;apps k9 1;apps k1 1");
}

TEST_F(KeywordCompetitorDrawerTest, aFailureOffersRetryWithNothingShownAndGoesAboveAPageThatIs) {
  service->rankingAppsAnswer = [](const QString&, int) -> Result<RankingAppsPanelBo> {
    return Failure{insightsFailure(QStringLiteral("No se pudo cargar la SERP"))};
  };
  open("k1");
  ASSERT_EQ(drawer->view(), View::error);
  EXPECT_EQ(drawerText("keywordCompetitorMessage"), QStringLiteral("No se pudo cargar la SERP"));
  ASSERT_TRUE(inDrawer<QvButton>("keywordCompetitorRetry"));
  ASSERT_TRUE(inDrawer<QvButton>("keywordCompetitorDismiss"));
  shootDrawer("drawer_error");

  service->rankingAppsAnswer = [this](const QString& keyword, int page) -> Result<RankingAppsPanelBo> {
    return Success{drawerPanel(keyword, page, count)};
  };
  press(inDrawer<QvButton>("keywordCompetitorRetry"));
  // Retry repeats the request that failed, with the same keyword and page 1.
  EXPECT_EQ(service->calls.filter("apps").join(";"), "apps k1 1;apps k1 1");
  ASSERT_EQ(drawer->view(), View::panel);
  EXPECT_EQ(drawer->rows().size(), 100);

  // A later page that fails leaves the page shown, with the message in red above it.
  service->rankingAppsAnswer = [](const QString&, int) -> Result<RankingAppsPanelBo> {
    return Failure{insightsFailure(QStringLiteral("Sin conexión"))};
  };
  // Asks for page 2, which fails. The holder then has both a panel and an error, and viewFor
  // prefers the panel, so the error can only show as a line above the rows.
  press(drawer->moreButton());
  ASSERT_EQ(drawer->view(), View::panel);
  EXPECT_EQ(drawer->rows().size(), 100);
  auto* error = inDrawer<QLabel>("keywordCompetitorError");
  EXPECT_TRUE(error->isVisibleTo(drawer));
  EXPECT_EQ(error->text(), QStringLiteral("Sin conexión"));
  EXPECT_EQ(error->palette().color(QPalette::WindowText), tokens::danger);
  // Active again after the failure, so the same button serves to try the page once more.
  EXPECT_TRUE(drawer->moreButton()->isActive());
  shootDrawer("drawer_list_error");

  // The error view's "Cerrar" closes the drawer.
  pressBackdrop();
  service->rankingAppsAnswer = [](const QString&, int) -> Result<RankingAppsPanelBo> { return Failure{insightsFailure()}; };
  open("k1");
  // This button belongs to the error view, and an own panel would win over the error. The k1 panel
  // from the earlier drawer must therefore be gone from the holder by the time the new request
  // fails.
  press(inDrawer<QvButton>("keywordCompetitorDismiss"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(openModals(), 0);
}

TEST_F(KeywordCompetitorDrawerTest, anOpportunityDrawerShowsThatDayAndStepsAsideWhenTheMarketChanges) {
  // A copy of the fixture's answer, put back once the first request has failed.
  const auto answer = service->rankingAppsAnswer;
  service->rankingAppsAnswer = [](const QString&, int) -> Result<RankingAppsPanelBo> { return Failure{insightsFailure()}; };
  open("k1", QStringLiteral("c1"), kDrawerDay);
  ASSERT_EQ(drawer->view(), View::error);
  // Retrying asks for that day again.
  service->rankingAppsAnswer = answer;
  press(inDrawer<QvButton>("keywordCompetitorRetry"));
  // The filter lets both kinds of request through, so a retry that fell back to the plain keyword
  // request, without the day, would show up here.
  EXPECT_EQ(service->calls.filter(QRegularExpression("^(apps|opportunity)")).join(";"),
            "opportunity c1 k1 1;opportunity c1 k1 1");
  ASSERT_EQ(drawer->view(), View::panel);
  EXPECT_EQ(headerTexts().last(), QStringLiteral("Posiciones de la fecha elegida; ficha y Quality actuales."));
  auto* store = drawer->rows().at(1)->findChild<QvIconButton*>(QStringLiteral("keywordCompetitorActions"));
  ASSERT_TRUE(store);  // from an opportunity: the store button alone
  EXPECT_EQ(store->params().tooltip, QStringLiteral("Abrir en App Store"));
  press(store);
  ASSERT_EQ(links->requested().size(), 1);
  // Row 1 is the second app, store id 1002, and the storefront is again that of the active market.
  EXPECT_EQ(links->requested().at(0), MarketInsightsCubit::appStorePage("1002", "us"));
  press(drawer->moreButton());
  EXPECT_EQ(service->calls.filter("opportunity").join(";"),
            "opportunity c1 k1 1;opportunity c1 k1 1;opportunity c1 k1 2");
  // One entry for each request: the failed opening, the retry and page 2. Dropping the day in any
  // of them would mix positions from different dates in one list.
  EXPECT_EQ(service->opportunityDays, QList<Instant>({kDrawerDay, kDrawerDay, kDrawerDay}));
  shootDrawer("drawer_opportunity");

  // The holder moves to another context while the drawer stays open. The drawer was opened for
  // "c1", so it gives up its rows instead of showing them under the wrong market.
  activate(QStringLiteral("c2"));
  ASSERT_EQ(drawer->view(), View::marketChanged);
  EXPECT_EQ(drawerText("keywordCompetitorMessage"),
            QStringLiteral("La aplicación o el mercado han cambiado. Vuelve a abrir los competidores."));
  // Retry is left out because the market this drawer was opened for is no longer active; closing
  // is the way on.
  EXPECT_FALSE(inDrawer("keywordCompetitorRetry"));
  shootDrawer("drawer_market_changed");
  press(inDrawer<QvButton>("keywordCompetitorDismiss"));
  EXPECT_TRUE(closed);

  // Opened for a market that is no longer the active one: nothing is asked for.
  const qsizetype asked = service->calls.size();
  // The active context is still "c2" here, so the mismatch is found before a request is made.
  open("k1", QStringLiteral("c1"), kDrawerDay);
  EXPECT_EQ(service->calls.size(), asked);
  EXPECT_EQ(drawer->view(), View::marketChanged);
}

TEST_F(KeywordCompetitorDrawerTest, theKeywordCellsButtonOpensTheDrawerOfItsKeyword) {
  TrackedKeywordBo keyword = keywordRow("k7");
  // The cell has one of the twelve competitors to show, so its button must read +11, the rest.
  keyword.competitorTotal = 12;
  keyword.competitors = {{.storeAppId = QStringLiteral("11"), .position = 1, .name = QStringLiteral("Rival")}};
  auto* cell = new KeywordCompetitorsCell(keyword, anchor);
  // Qt does not show a child added to a parent that is already visible, so the cell needs its own
  // call.
  cell->show();
  settle();
  EXPECT_EQ(cell->moreButton()->params().label, QStringLiteral("+11"));
  press(cell->moreButton());
  // The cell opens the drawer by itself, without open(), so the pointer is fetched here and the
  // closed flag says nothing about this drawer.
  drawer = dialog<KeywordCompetitorDrawer>("keywordCompetitorDrawer");
  ASSERT_TRUE(drawer);
  EXPECT_EQ(service->calls.filter("apps").join(";"), "apps k7 1");
  EXPECT_EQ(drawer->view(), View::panel);
  EXPECT_EQ(headerTexts().size(), 3);  // no chosen-day line

  // The opener completes when the drawer closes.
  auto done = std::make_shared<bool>(false);
  // Closes the drawer opened by the cell, so that the single modal counted below is the one from
  // the direct call.
  pressBackdrop();
  // The flag is shared with the coroutine, which keeps it alive for as long as the task runs.
  detach([](QPointer<QWidget> anchor, TrackedKeywordBo keyword, std::shared_ptr<bool> done) -> Task<void> {
    co_await showCompetitorDrawer(anchor, std::move(keyword));
    *done = true;
  }(anchor, keyword, done));
  settle();
  EXPECT_EQ(openModals(), 1);
  // The task is still suspended while its drawer is open; closing through the backdrop is what
  // resumes it.
  EXPECT_FALSE(*done);
  pressBackdrop();
  EXPECT_TRUE(*done);
  EXPECT_EQ(openModals(), 0);
}

TEST_F(KeywordCompetitorDrawerTest, theOpportunityDetailOpensTheDrawerOfThatDayOverItself) {
  const KeywordOpportunityBo opportunity{.keywordUuid = "kw-collage", .keyword = "collage", .category = "growth",
                                         .recommendedAction = "title"};
  // Detached like the drawer's opener, because the test has to go on while the detail stays open.
  detach(showOpportunity(anchor, opportunity, QStringLiteral("c1"), QStringLiteral("us"), QStringLiteral("123"), kDrawerDay));
  settle();
  auto* detail = dialog<OpportunityDetail>("opportunityDetail");
  ASSERT_TRUE(detail && detail->competitorsButton());
  press(detail->competitorsButton());
  drawer = dialog<KeywordCompetitorDrawer>("keywordCompetitorDrawer");
  ASSERT_TRUE(drawer);
  // The detail stays on the stack beneath the drawer, so both modals count.
  EXPECT_EQ(openModals(), 2);
  // The context, keyword and day given to the detail must reach the service unchanged, and through
  // the opportunity request rather than the plain one.
  EXPECT_EQ(service->calls.filter("opportunity").join(";"), "opportunity c1 kw-collage 1");
  EXPECT_EQ(service->opportunityDays, QList<Instant>({kDrawerDay}));
  EXPECT_EQ(drawer->view(), View::panel);
  shootDrawer("drawer_over_opportunity");
  // Closing the drawer leaves the detail.
  press(drawer->closeButton());
  EXPECT_EQ(openModals(), 1);
  EXPECT_TRUE(dialog<OpportunityDetail>("opportunityDetail"));
}

}  // namespace
}  // namespace qv::test
