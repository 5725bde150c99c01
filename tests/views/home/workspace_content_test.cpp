// The workspace's content area over real holders: the portfolio's loading, failure and empty
// states in every section but settings, the landing view's selection, an app's header over the
// pane of the tab it really shows, the panes kept across state changes, the header's requests,
// and a header write in demo mode that only switches the mode.
#include "home_fixture.h"

#include "views/components/async_state_panel.h"
#include "views/components/qv_button.h"
#include "views/components/qv_scrollable_viewport.h"
#include "views/components/qv_segmented_tab.h"
#include "views/components/qv_segmented_tabs.h"
#include "views/home/app_context_header.h"
#include "views/home/onboarding_content.h"
#include "views/home/workspace_content.h"
#include "views/keyword_dashboard/keyword_dashboard.h"
#include "views/metadata/metadata_workspace_page.h"
#include "views/portfolio/portfolio_home.h"
#include "views/research/app_overview_page.h"
#include "views/settings/settings_page.h"
#include "views/shell/app_sidebar.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cctype>
#include <functional>
#include <utility>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::HomeFixture;
using test::ModeServices;

// Shared ground for the tests below: it scripts what each mode's services answer, then reaches the
// opened page's content area and the current route. Answers have to be set before open(), since
// opening the page already triggers the first load, and each action needs settle() before its
// result is read. content() dereferences the page's content unchecked, so the page must exist by
// then.
class WorkspaceContentTest : public HomeFixture {
 protected:
  ModeServices& normal() { return services(ExperienceMode::normal); }
  WorkspaceContent& content() const { return *page()->workspaceContent(); }
  QString location() const { return holder<DesktopShellCubit>().state().route.location(); }

  // Items of the overview, each with one market of its own.
  void portfolioOf(const QList<PortfolioItemBo>& items, ExperienceMode mode = ExperienceMode::normal) {
    // Assigning refreshAnswer replaces the whole overview, so a second call for the same mode
    // drops the items of the first. The modes are scripted apart; a test that switches mode has to
    // call this once for each of them.
    services(mode).portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = items}};
    for (const PortfolioItemBo& item : items) {
      // The market's uuid derives from its item's: item "a" gets "ctx-a", item "t" gets "ctx-t".
      // No two items share a market, so a context uuid tells which app it came from.
      MarketContextBo context = test::contextBo(QStringLiteral("ctx-") + item.uuid);
      context.ownerUuid = item.uuid;
      services(mode).research->contextsAnswers.insert(item.uuid, Success{QList<MarketContextBo>{context}});
    }
  }
  // Counts every keyword query normal mode has recorded so far, including those made by opening
  // the page. Only the difference between two readings says anything about a single action.
  int keywordLoads() const { return int(services(ExperienceMode::normal).research->keywordQueries.size()); }
  // This overload hides the inherited one of the same name, so const helpers such as
  // keywordLoads() can call it. The cast is sound because gtest creates the fixture as a non-const
  // object, and the explicit HomeFixture:: keeps the call from recursing into itself.
  ModeServices& services(ExperienceMode mode) const { return const_cast<WorkspaceContentTest*>(this)->HomeFixture::services(mode); }
};

// Every section but settings shows the portfolio's state; settings shows its own page.
class WorkspaceContentSection : public WorkspaceContentTest, public ::testing::WithParamInterface<const char*> {
 protected:
  QString where() const { return QString::fromLatin1(GetParam()); }
  // Told by a substring of the route: "/workspace/settings/general" gives true, the other four
  // parameters false. A new route containing "settings" would take the settings branch of both
  // tests.
  bool settings() const { return where().contains(QStringLiteral("settings")); }
};

TEST_P(WorkspaceContentSection, whileThePortfolioLoadsEverySectionButSettingsShowsTheLoadingPanel) {
  // The gate must be held before open(); otherwise the cached read could finish while the page
  // settles and the loading state would be over before it is checked.
  normal().portfolio->cachedGate.hold(true);
  open(ExperienceMode::normal, where());
  if (settings()) {
    EXPECT_EQ(content().kind(), WorkspaceContentKind::settings);
    ASSERT_TRUE(content().settingsPage());
    // The last segment of the route, "general", has to arrive as the page's section even though no
    // portfolio is there yet.
    EXPECT_EQ(content().settingsPage()->params().section, SettingsSectionBo::general);
  } else {
    ASSERT_EQ(content().kind(), WorkspaceContentKind::loading);
    EXPECT_EQ(content().statePanel()->titleLabel()->text(), QStringLiteral("Cargando tu portfolio"));
    EXPECT_EQ(content().statePanel()->messageLabel()->text(), QStringLiteral("Estamos recuperando tus apps y carpetas."));
    EXPECT_EQ(content().statePanel()->params().variant, AsyncStatePanelVariant::fullPage);
  }
  // Checked for settings too: the sidebar stands beside every section, so it shows loading even
  // where the content area does not.
  EXPECT_TRUE(page()->sidebarView()->params().loading) << "no items yet";
  // Letting the held read finish inside the test keeps it from still being pending when the
  // fixture is torn down.
  normal().portfolio->cachedGate.hold(false);
  settle();
}

// No answer is scripted here, so the page opens on the fixture's own portfolio, which the
// sidebar's "Ninguna app" confirms is empty. The sidebar is checked on all five routes, the card
// only on the four that are not settings.
TEST_P(WorkspaceContentSection, anEmptyPortfolioShowsTheOnboardingCardInEverySectionButSettings) {
  open(ExperienceMode::normal, where());
  EXPECT_EQ(page()->sidebarView()->params().countText, QStringLiteral("Ninguna app"));
  if (settings()) {
    EXPECT_EQ(content().kind(), WorkspaceContentKind::settings);
    return;
  }
  OnboardingContent* card = content().onboarding();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Añade tu primera app"));
  EXPECT_EQ(card->textLabel()->text(),
            QStringLiteral("Construye un portfolio para analizar keywords, rankings y oportunidades sin datos "
                           "inventados."));
  EXPECT_EQ(card->addAppButton()->params().label, QStringLiteral("Añadir app"));
  EXPECT_EQ(card->addAppButton()->params().tone, QvButtonTone::primary);
  EXPECT_EQ(card->temporaryAppButton()->params().label, QStringLiteral("Crear app temporal"));
  EXPECT_EQ(card->temporaryAppButton()->params().tone, QvButtonTone::secondary);
  EXPECT_EQ(card->documentationButton()->params().label, QStringLiteral("Abrir documentación"));
  EXPECT_EQ(card->documentationButton()->params().tone, QvButtonTone::ghost);
}

// One route names app "a", which neither test has put in the portfolio. The portfolio's state must
// win there over the app's pane.
INSTANTIATE_TEST_SUITE_P(Sections, WorkspaceContentSection,
                         ::testing::Values("/", "/workspace/apps", "/workspace/keywords", "/workspace/apps/a/overview",
                                           "/workspace/settings/general"),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in a parameterised
                           // name, and the names must differ. "/workspace/apps" becomes
                           // "at_workspace_apps" and "/" becomes "at_".
                           std::string name = info.param;
                           // Without the cast to unsigned char below, a negative char would make
                           // std::isalnum undefined.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return "at" + name;
                         });

// The settings route shows the settings page: its list moves the route to another section of
// the same page, and its help entries run the home page's utilities.
TEST_F(WorkspaceContentTest, theSettingsPageMovesBetweenSectionsAndOpensTheHomePagesHelp) {
  open(ExperienceMode::normal, QStringLiteral("/workspace/settings/general"));
  SettingsPage* settings = content().settingsPage();
  ASSERT_TRUE(settings);
  // The row is found by its object name, so renaming that object breaks this test without any
  // change of behaviour.
  QTest::mouseClick(settings->findChild<QWidget*>(QStringLiteral("settingsSection_about")), Qt::LeftButton);
  settle();
  const DesktopRouteBo route = holder<DesktopShellCubit>().state().route;
  EXPECT_EQ(route.section, DesktopSectionBo::settings);
  EXPECT_EQ(route.tab, DesktopTabBo::overview);
  EXPECT_EQ(route.settingsSection, SettingsSectionBo::about);
  // Comparing pointers, not kinds, shows that the section changed inside the living page. A
  // rebuilt page would still have the right kind.
  ASSERT_EQ(content().settingsPage(), settings) << "the same page shows the other section";
  EXPECT_EQ(settings->card()->objectName(), QStringLiteral("settingsCard_about"));

  // The order of these names matters: the links requested are compared below as one ordered list,
  // documentation first and help second, which also rules out a further link.
  for (const char* name : {"settingsDocumentation", "settingsSupport"}) {
    auto* entry = settings->findChild<QvButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(entry) << name;
    entry->params().onPressed();
    settle();
  }
  EXPECT_EQ(links->requested(), (QList<QUrl>{QUrl(QStringLiteral("https://quorvanta.example/documentation/")),
                                            QUrl(QStringLiteral("https://quorvanta.example/help/"))}));
}

TEST_F(WorkspaceContentTest, aFailedLoadShowsTheErrorPanelWhoseRetryRefreshesThePortfolio) {
  // The message holds markup so that any trace of the server's text in the panel can be told apart
  // from the text chosen for the error code.
  normal().portfolio->refreshAnswer = Failure{AppError(AppErrorCode::notFound, QStringLiteral("<b>no</b>"))};
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps"));
  ASSERT_EQ(content().kind(), WorkspaceContentKind::error);
  AsyncStatePanel* panel = content().statePanel();
  EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("No hemos podido cargar tu portfolio"));
  EXPECT_NE(panel->messageLabel()->text(), QStringLiteral("<b>no</b>")) << "the code's text, never the server's";
  EXPECT_FALSE(panel->messageLabel()->text().isEmpty());
  ASSERT_TRUE(panel->actionButton());
  EXPECT_EQ(panel->actionButton()->params().label, QStringLiteral("Reintentar"));

  // Opening has already refreshed the portfolio, so the retry is measured against this count. The
  // answer turns to success before the click, because the click is what makes the service be asked
  // again.
  const int before = normal().portfolio->count(QStringLiteral("refresh"));
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  QTest::mouseClick(panel->actionButton(), Qt::LeftButton);
  settle();
  // Widgets that have been replaced can outlive the change for a while. Removing them first means
  // later look-ups meet only what the content area now shows.
  test::deleteRetiredWidgets();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("refresh")), before + 1);
  EXPECT_NE(content().kind(), WorkspaceContentKind::error);
}

TEST_F(WorkspaceContentTest, theOnboardingCardsDocumentationButtonOpensTheDocumentation) {
  open();
  ASSERT_TRUE(content().onboarding());
  QTest::mouseClick(content().onboarding()->documentationButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(links->requested(), QList<QUrl>{QUrl(QStringLiteral("https://quorvanta.example/documentation/"))});
}

TEST_F(WorkspaceContentTest, theLandingViewsCardSelectsTheAppOpensItsOverviewAndLoadsItsMarkets) {
  portfolioOf({test::portfolioItem(QStringLiteral("a")), test::portfolioItem(QStringLiteral("b"))});
  // Stored and awaited before open(), so that it is already there when the page starts. With "a"
  // as the last item, the click on the card of "b" below is a real change of selection.
  ASSERT_TRUE(test::await(store->setString(QString::fromStdString(test::kLastItemKey), QStringLiteral("a"))));
  open();
  ASSERT_EQ(content().kind(), WorkspaceContentKind::home);
  EXPECT_TRUE(page()->replayOnboardingButton()->isVisible());
  const QList<PortfolioEntryCard*> cards = content().home()->cards();
  // An assertion, not an expectation, since cards[1] is indexed next and a shorter list would read
  // out of range.
  ASSERT_EQ(cards.size(), 2);

  QTest::mouseClick(cards[1], Qt::LeftButton);
  settle();
  test::deleteRetiredWidgets();
  EXPECT_EQ(portfolio().state().selectedItemUuid, QStringLiteral("b"));
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/b/overview"));
  // Being on the right route is not enough: this recorded call shows that the selection also asked
  // for the markets of "b".
  EXPECT_TRUE(normal().research->calls.contains(QStringLiteral("contexts tracked b")));
  EXPECT_EQ(content().kind(), WorkspaceContentKind::app);
  EXPECT_EQ(content().pane(), WorkspacePaneKind::overview);
  EXPECT_FALSE(page()->replayOnboardingButton()->isVisible()) << "only on the home section";
}

// One route tab and what a temporary app shows for it. `tab` is the last segment of the route,
// `shown` the tab the header must highlight, and the two differ where a temporary app has no such
// tab.
struct TemporaryTabCase {
  const char* name;
  const char* tab;
  DesktopTabBo shown;
  WorkspacePaneKind pane;
};
// gtest finds this by argument-dependent look-up, so it must stay in the namespace of the struct.
// Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const TemporaryTabCase& c, std::ostream* os) { *os << c.name; }

class WorkspaceContentTemporaryTab : public WorkspaceContentTest,
                                     public ::testing::WithParamInterface<TemporaryTabCase> {};

TEST_P(WorkspaceContentTemporaryTab, showsThePaneOfTheTabItHasAndTheHeaderHighlightsThatTab) {
  const TemporaryTabCase& c = GetParam();
  portfolioOf({test::temporaryItem(QStringLiteral("t"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/t/") + QString::fromLatin1(c.tab));
  ASSERT_EQ(content().kind(), WorkspaceContentKind::app);
  EXPECT_EQ(content().pane(), c.pane);
  ASSERT_TRUE(content().header());
  // Header and pane have to agree on the tab shown. For the route tab "ratings" both turn to
  // keywords, while the location checked at the end still reads "/workspace/apps/t/ratings": the
  // fallback changes the display, not the route.
  EXPECT_EQ(content().header()->params().tab, c.shown);
  auto* tabs = content().header()->findChild<QvSegmentedTabs*>(QStringLiteral("appContextHeaderTabs"));
  ASSERT_TRUE(tabs);
  // The segmented control is checked apart from the header's own parameter, since the header could
  // hold the right tab and still pass another id to the control.
  EXPECT_EQ(tabs->params().selectedId, desktopTabName(c.shown));
  EXPECT_EQ(content().header()->params().app.uuid, QStringLiteral("t"));
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/t/") + QString::fromLatin1(c.tab)) << "the route keeps its tab";
}

// Two cases fall back to keywords and two keep the tab they ask for, so both a missing fallback
// and one applied too widely would fail.
INSTANTIATE_TEST_SUITE_P(
    Tabs, WorkspaceContentTemporaryTab,
    ::testing::Values(
        TemporaryTabCase{"overview_shows_keywords", "overview", DesktopTabBo::keywords, WorkspacePaneKind::keywordDashboard},
        TemporaryTabCase{"ratings_shows_keywords", "ratings", DesktopTabBo::keywords, WorkspacePaneKind::keywordDashboard},
        TemporaryTabCase{"competitors_shows_insights", "competitors", DesktopTabBo::competitors,
                         WorkspacePaneKind::marketInsights},
        TemporaryTabCase{"summary_shows_the_research_text", "summary", DesktopTabBo::summary, WorkspacePaneKind::summary}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkspaceContentTest, aTemporaryAppsSummaryAndMonetizationTellItIsAResearchSpace) {
  portfolioOf({test::temporaryItem(QStringLiteral("t")), test::portfolioItem(QStringLiteral("a"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/t/summary"));
  auto* text = content().paneWidget()->findChild<QLabel*>(QStringLiteral("summaryText"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), QString::fromUtf8(kResearchSpaceText));
  // Plain text keeps QLabel from interpreting the text as markup, which its automatic format could
  // do.
  EXPECT_EQ(text->textFormat(), Qt::PlainText);

  holder<DesktopShellCubit>().navigateTo(
      {.section = DesktopSectionBo::apps, .appUuid = QStringLiteral("t"), .tab = DesktopTabBo::monetization});
  settle();
  auto* panel = content().paneWidget()->findChild<AsyncStatePanel*>(QStringLiteral("monetizationPanel"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Esta vista no está disponible para una app temporal."));
  EXPECT_EQ(panel->messageLabel()->text(), QString::fromUtf8(kResearchSpaceText));

  // Only the app changes here; the route stays on the monetization tab. The same tab must then
  // give the ordinary app another message, so the text depends on the kind of app and not on the
  // tab alone.
  page()->selectPortfolioItem(QStringLiteral("a"));
  settle();
  // Looked up again because the change of app may have replaced the pane, and the earlier pointer
  // would then dangle.
  panel = content().paneWidget()->findChild<AsyncStatePanel*>(QStringLiteral("monetizationPanel"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->messageLabel()->text(), QStringLiteral("Esta región se completará en su historia correspondiente."));
}

TEST_F(WorkspaceContentTest, theInsightsPaneStandsInAScrollableViewportOf900By760) {
  portfolioOf({test::portfolioItem(QStringLiteral("a"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/rankings"));
  // The cast is made on the pane widget itself, so the viewport has to be the pane and not merely
  // sit somewhere inside it.
  auto* viewport = qobject_cast<QvScrollableViewport*>(content().paneWidget());
  ASSERT_TRUE(viewport);
  // The minimum belongs to the canvas, not to the viewport: in a smaller window the canvas keeps
  // its size and is scrolled rather than squeezed.
  EXPECT_GE(viewport->canvas()->minimumWidth(), WorkspaceContent::kPaneMinWidth);
  EXPECT_GE(viewport->canvas()->minimumHeight(), WorkspaceContent::kPaneMinHeight);
  EXPECT_TRUE(viewport->findChild<QWidget*>(QStringLiteral("marketInsightsSlot")));
}

TEST_F(WorkspaceContentTest, thePausedOrRemovedAppIsReadOnlyAndItsRefreshIsOff) {
  PortfolioItemBo paused = test::portfolioItem(QStringLiteral("p"));
  // Paused and banned are separate flags on separate items, so each must be enough by itself to
  // make the app read-only. Item "a" has neither and shows that the restriction is lifted again.
  paused.paused = true;
  PortfolioItemBo banned = test::portfolioItem(QStringLiteral("b"));
  banned.isBanned = true;
  portfolioOf({paused, banned, test::portfolioItem(QStringLiteral("a"))});
  // Starting on the keywords tab matters: selecting another item keeps the tab, and so each pass
  // of the loop finds a keyword dashboard to inspect.
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/p/keywords"));
  for (const char* uuid : {"p", "b", "a"}) {
    SCOPED_TRACE(uuid);
    page()->selectPortfolioItem(QString::fromLatin1(uuid));
    settle();
    // For "p" and "b" this is true, so the dashboard must be paused and the refresh off; for "a"
    // it is false and both turn round. The dashboard's `paused` therefore covers the banned app as
    // well.
    const bool readOnly = QString::fromLatin1(uuid) != QStringLiteral("a");
    auto* dashboard = content().paneWidget()->findChild<KeywordDashboard*>();
    ASSERT_TRUE(dashboard);
    EXPECT_EQ(dashboard->params().paused, readOnly);
    EXPECT_EQ(dashboard->params().item.uuid, QString::fromLatin1(uuid));
    EXPECT_EQ(content().header()->params().refreshEnabled, !readOnly);
  }
}

TEST_F(WorkspaceContentTest, aTabClickedWhileTheMarketsLoadShowsOnceTheyHaveLoaded) {
  portfolioOf({test::portfolioItem(QStringLiteral("a")), test::portfolioItem(QStringLiteral("b"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/overview"));
  // Held before the selection, so that settle() below cannot complete the load and the click
  // really falls in the loading state.
  auto gate = normal().research->holdContextsOf(QStringLiteral("b"));
  page()->selectPortfolioItem(QStringLiteral("b"));
  settle();
  ASSERT_EQ(holder<AppContextCubit>().state().status, AppContextStatus::loading);
  auto* tabs = content().header()->findChild<QvSegmentedTabs*>(QStringLiteral("appContextHeaderTabs"));
  ASSERT_TRUE(tabs);
  ASSERT_TRUE(tabs->isVisible());
  // The click goes by position, so this confirms first that position 2 is the keywords tab. A
  // reordered header then fails here instead of opening another tab.
  ASSERT_EQ(tabs->params().items[2].label, QStringLiteral("Keywords"));
  QTest::mouseClick(tabs->tabs()[2], Qt::LeftButton);
  settle();
  EXPECT_EQ(content().header()->params().tab, DesktopTabBo::keywords);  // underlined at once
  gate->hold(false);
  settle();
  test::deleteRetiredWidgets();
  ASSERT_EQ(holder<AppContextCubit>().state().status, AppContextStatus::loaded);
  // The tab chosen during the load must survive its end: "b" was selected from the overview, yet
  // the route now ends in "keywords".
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/b/keywords"));
  EXPECT_EQ(content().header()->params().tab, DesktopTabBo::keywords);
  EXPECT_EQ(content().pane(), WorkspacePaneKind::keywordDashboard);
}

TEST_F(WorkspaceContentTest, theStoreListingWaitsForAMarket) {
  portfolioOf({test::portfolioItem(QStringLiteral("a"))});
  // Without this hold the market could load while the page opens, and the waiting panel would
  // never be seen.
  auto gate = normal().research->holdContextsOf(QStringLiteral("a"));
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/appStore"));
  auto* panel = content().paneWidget()->findChild<AsyncStatePanel*>(QStringLiteral("storeListingPanel"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Cargando mercado"));
  EXPECT_EQ(panel->messageLabel()->text(), QStringLiteral("La ficha estará disponible al cargar el contexto de la app."));
  gate->hold(false);
  settle();
  test::deleteRetiredWidgets();
  // Releasing the gate is enough: the pane changes from the waiting panel to the store listing
  // without another click or navigation.
  EXPECT_EQ(content().pane(), WorkspacePaneKind::metadataWorkspace);
}

TEST_F(WorkspaceContentTest, theStoreListingShowsTheDraftAndItsSelectorMakesAnotherMarketActive) {
  PortfolioItemBo item = test::portfolioItem(QStringLiteral("a"));
  // portfolioOf() gives each item a single market and the selector needs two, so the portfolio and
  // its markets are scripted by hand. The US market comes first in the list and is the one
  // expected to be active after loading.
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {item}}};
  MarketContextBo us = test::contextBo(QStringLiteral("ctx-us"));
  us.ownerUuid = item.uuid;
  MarketContextBo es = test::contextBo(QStringLiteral("ctx-es"), true, 1, std::nullopt, QStringLiteral("es"));
  es.ownerUuid = item.uuid;
  normal().research->contextsAnswers.insert(item.uuid, Success{QList<MarketContextBo>{us, es}});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/appStore"));
  test::deleteRetiredWidgets();
  ASSERT_EQ(content().pane(), WorkspacePaneKind::metadataWorkspace);
  auto* metadataPage = content().paneWidget()->findChild<MetadataWorkspacePage*>();
  ASSERT_TRUE(metadataPage);
  EXPECT_EQ(metadataPage->params().contexts.size(), 2);
  EXPECT_EQ(metadataPage->params().active.uuid, QStringLiteral("ctx-us"));
  EXPECT_EQ(metadataPage->findChild<QLineEdit*>(QStringLiteral("metadataTitleField"))->text(),
            QStringLiteral("Título guardado"));
  // Comparing the whole list shows that the drafts were read once for the app, not once for each
  // of its two markets.
  EXPECT_EQ(normal().metadata->callsOf(QStringLiteral("drafts")), QStringList{QStringLiteral("drafts tracked a")});

  // The selector makes the Spanish market active; the home page then opens its draft, which the
  // backend does not have yet.
  const auto choose = metadataPage->params().onContextSelected;
  choose(es);
  settle();
  EXPECT_EQ(holder<AppContextCubit>().state().active->uuid, QStringLiteral("ctx-es"));
  test::deleteRetiredWidgets();
  // While the activation runs the pane may wait for the market, so the page can be a new one.
  metadataPage = content().paneWidget()->findChild<MetadataWorkspacePage*>();
  ASSERT_TRUE(metadataPage);
  EXPECT_EQ(metadataPage->params().active.uuid, QStringLiteral("ctx-es"));
  // Exactly one creation, for the Spanish storefront. The US market had its draft already and must
  // not get another, and the repeated settling must not create the Spanish one twice.
  EXPECT_EQ(normal().metadata->callsOf(QStringLiteral("create")), QStringList{QStringLiteral("create tracked a es")});
}

TEST_F(WorkspaceContentTest, theFichaTabOpensTheStoreListingAndTextTypedThereReachesTheServerAcrossAPeriodChange) {
  portfolioOf({test::portfolioItem(QStringLiteral("a"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/overview"));
  const auto* tabs = content().header()->findChild<QvSegmentedTabs*>(QStringLiteral("appContextHeaderTabs"));
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->params().items.back().label, QStringLiteral("Ficha"));
  // Copied for the same reason: changing the tab may alter the header's parameters during the
  // call.
  const auto onTab = content().header()->params().onTab;
  onTab(DesktopTabBo::appStore);
  settle();
  test::deleteRetiredWidgets();
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/a/appStore"));
  ASSERT_EQ(content().pane(), WorkspacePaneKind::metadataWorkspace);
  auto* title = content().paneWidget()->findChild<QLineEdit*>(QStringLiteral("metadataTitleField"));
  ASSERT_TRUE(title);
  ASSERT_EQ(title->text(), QStringLiteral("Título guardado"));

  // " y mas", then "Periodo" 400 ms later: the text goes to its draft before the reload.
  QTest::keyClicks(title, QStringLiteral(" y mas"));
  // The typed text is still waiting to be saved at this point. Only the test's clock moves, so the
  // delay is exact however slowly the test runs.
  clock.advance(400ms);
  // Scripted before the period changes, because that change reloads the drafts. The answer is what
  // a server would hold after accepting the edit: version 2 with the new title.
  normal().metadata->draftsAnswers = {Success{QList<MetadataDraftBo>{
      test::metadataDraft(QStringLiteral("draft-us"), QStringLiteral("us"), 2, QStringLiteral("Título guardado y mas"))}}};
  holder<AppContextCubit>().selectPreset(AppDatePreset::sevenDays);
  // The update has to be recorded before the clock advances again, so the change of period sends
  // the text without waiting for more time to pass.
  ASSERT_TRUE(test::pumpUntil([&] { return !normal().metadata->callsOf(QStringLiteral("update")).isEmpty(); }));
  // A further second gives a save left on a timer the chance to run. The exact list below then
  // proves that the text was sent once, against version 1, and not repeated.
  clock.advance(1s);
  settle();
  EXPECT_EQ(normal().metadata->callsOf(QStringLiteral("update")),
            QStringList{QStringLiteral("update draft-us v1 Título guardado y mas||")});
  test::deleteRetiredWidgets();
  // The reload may have rebuilt the page, so the field is looked up afresh. Its text must hold
  // both the saved title and the words typed after it.
  title = content().paneWidget()->findChild<QLineEdit*>(QStringLiteral("metadataTitleField"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("Título guardado y mas"));
}

TEST_F(WorkspaceContentTest, theOverviewPaneSurvivesTheStateChangesAroundIt) {
  portfolioOf({test::portfolioItem(QStringLiteral("a")), test::portfolioItem(QStringLiteral("b"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/overview"));
  // QPointer turns null when its object is destroyed. That makes the later check that the first
  // overview has gone possible, where a raw pointer would dangle.
  QPointer<AppOverviewPage> overview = qobject_cast<AppOverviewPage*>(content().paneWidget());
  QPointer<AppContextHeader> header = content().header();
  ASSERT_TRUE(overview);
  // Two changes that concern the page but not which pane it shows: another period and a folder
  // toggled in the sidebar. Neither may rebuild the overview.
  holder<AppContextCubit>().selectPreset(AppDatePreset::sevenDays);
  portfolio().toggleFolder(QStringLiteral("f"));
  settle();
  test::deleteRetiredWidgets();
  EXPECT_EQ(content().paneWidget(), overview.data());

  // Another app's overview is another pane: the first one's figures go while its markets load.
  page()->selectPortfolioItem(QStringLiteral("b"));
  settle();
  test::deleteRetiredWidgets();
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/b/overview"));
  // The header is treated the opposite way to the pane: the same widget stays and only receives
  // the new app in its parameters.
  EXPECT_EQ(content().header(), header.data());
  EXPECT_EQ(header->params().app.uuid, QStringLiteral("b"));
  EXPECT_FALSE(overview);
  EXPECT_TRUE(qobject_cast<AppOverviewPage*>(content().paneWidget()));
}

TEST_F(WorkspaceContentTest, theHeadersTabNavigatesAndTheOverviewTabLoadsTheOverview) {
  PortfolioItemBo item = test::portfolioItem(QStringLiteral("a"));
  item.storeAppId = QStringLiteral("111");
  portfolioOf({item});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  // Counts the recorded analytics calls that begin with "request", ignoring other kinds. It starts
  // at 0 on the keywords tab, stays 0 on the summary and becomes 1 on the overview, so the
  // overview is loaded only when its tab is opened, and once.
  const auto requests = [this] {
    int n = 0;
    for (const QString& call : normal().analytics->calls) n += call.startsWith(QStringLiteral("request")) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(requests(), 0);
  content().header()->params().onTab(DesktopTabBo::summary);
  settle();
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/a/summary"));
  EXPECT_EQ(content().pane(), WorkspacePaneKind::summary);
  EXPECT_EQ(requests(), 0);

  content().header()->params().onTab(DesktopTabBo::overview);
  settle();
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/a/overview"));
  EXPECT_EQ(requests(), 1);
}

TEST_F(WorkspaceContentTest, theHeadersRefreshRenewsWhatTheShownTabShows) {
  portfolioOf({test::temporaryItem(QStringLiteral("t")), test::portfolioItem(QStringLiteral("a"))});
  // A temporary app on the overview route shows its keywords: refresh reloads the keyword table.
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/t/overview"));
  // Both counts are taken after opening, whose own loads would otherwise be mistaken for the work
  // of the refresh.
  const int keywordsBefore = keywordLoads();
  const int portfolioBefore = normal().portfolio->count(QStringLiteral("refresh"));
  content().header()->params().onRefresh();
  settle();
  // Greater-than leaves room for a refresh that needs more than one query. The portfolio's count
  // is compared exactly, because this refresh must not touch it.
  EXPECT_GT(keywordLoads(), keywordsBefore);
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("refresh")), portfolioBefore);

  // Any tab but overview and keywords refreshes the portfolio.
  holder<DesktopShellCubit>().navigateTo(
      {.section = DesktopSectionBo::apps, .appUuid = QStringLiteral("t"), .tab = DesktopTabBo::competitors});
  settle();
  // Read again once the navigation has settled, so keyword queries caused by changing the tab are
  // not charged to the refresh that follows.
  const int keywordsThen = keywordLoads();
  content().header()->params().onRefresh();
  settle();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("refresh")), portfolioBefore + 1);
  EXPECT_EQ(keywordLoads(), keywordsThen);
}

TEST_F(WorkspaceContentTest, theHeadersWritesChangeThePortfolioAndTheMarkets) {
  portfolioOf({test::portfolioItem(QStringLiteral("a"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  content().header()->params().onFavorite();
  settle();
  // The item's uuid is part of the recorded call, so this checks that the change went to the app
  // in the header, and went once.
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("updateItem a")), 1);
  content().header()->params().onAddMarket(QStringLiteral("es"));
  settle();
  EXPECT_TRUE(normal().research->calls.contains(QStringLiteral("create tracked a es")))
      << normal().research->calls.join(QStringLiteral(" | ")).toStdString();
}

using WorkspaceContentHeaderWrite = std::pair<const char*, std::function<void(const AppContextHeader::Params&)>>;

// Each parameter pairs a test name with an action on the header's parameters, so one test body can
// run every write through the callbacks a user's click would reach.
class WorkspaceContentDemoWrite : public WorkspaceContentTest,
                                  public ::testing::WithParamInterface<WorkspaceContentHeaderWrite> {};

TEST_P(WorkspaceContentDemoWrite, switchesToNormalModeAndChangesNothing) {
  // Both modes get the same app, because the test starts in demo mode and ends in normal mode,
  // where the page reads the portfolio of the other services.
  portfolioOf({test::portfolioItem(QStringLiteral("a"))}, ExperienceMode::demo);
  portfolioOf({test::portfolioItem(QStringLiteral("a"))}, ExperienceMode::normal);
  open(ExperienceMode::demo, QStringLiteral("/workspace/apps/a/keywords"));
  ASSERT_EQ(holder<ExperienceCubit>().state().mode, ExperienceMode::demo);
  ASSERT_TRUE(content().header());
  EXPECT_TRUE(content().header()->params().demo);

  GetParam().second(content().header()->params());
  settle();
  // Changing mode replaces what is on screen. The old widgets go first, and the second settle()
  // runs whatever their removal left queued before the results are read.
  test::deleteRetiredWidgets();
  settle();
  EXPECT_EQ(holder<ExperienceCubit>().state().mode, ExperienceMode::normal);
  // Both sets of services are searched: the write must neither reach the demo data nor be carried
  // over to the real portfolio after the switch.
  for (const ExperienceMode mode : {ExperienceMode::demo, ExperienceMode::normal}) {
    EXPECT_EQ(services(mode).portfolio->count(QStringLiteral("updateItem")), 0);
    for (const QString& call : services(mode).research->calls)
      EXPECT_FALSE(call.startsWith(QStringLiteral("create"))) << call.toStdString();
  }
  EXPECT_FALSE(holder<ExperienceCubit>().state().pendingFeature) << "a portfolio change is not resumed";
}

// One case changes a flag of the item, one pauses it and one creates a market. Together they cover
// the two kinds of call the test looks for, "updateItem" on the portfolio and "create" on the
// research service.
INSTANTIATE_TEST_SUITE_P(
    Writes, WorkspaceContentDemoWrite,
    ::testing::Values(
        WorkspaceContentHeaderWrite{"favourite", [](const AppContextHeader::Params& p) { p.onFavorite(); }},
        WorkspaceContentHeaderWrite{"pause", [](const AppContextHeader::Params& p) { p.onPause(); }},
        WorkspaceContentHeaderWrite{"add_market", [](const AppContextHeader::Params& p) { p.onAddMarket(QStringLiteral("es")); }}),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace qv
