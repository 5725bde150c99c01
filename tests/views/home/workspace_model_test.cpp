// The values the workspace's views are built from: the content chosen per section and portfolio
// state, the tab a temporary app really shows, the panes, the sidebar's tree and count, an app's
// screen-reader label and the top bar's utilities while a link opens.
#include "views/home/workspace_model.h"

#include "state/portfolio/portfolio_state.h"

#include "state/portfolio/portfolio_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Builds on a default-constructed PortfolioState, so the cases differ from one another just in the
// load status, the overview and the selection given here.
PortfolioState portfolioIn(PortfolioLoadStatus status, const PortfolioOverviewBo& overview,
                           std::optional<QString> selected = std::nullopt) {
  PortfolioState::Changes changes{.loadStatus = status, .overview = overview};
  changes.selectedItemUuid = std::move(selected);
  return PortfolioState().copyWith(changes);
}

// Without an app the route's appUuid stays empty, as the home and settings cases need it. The
// route's app and the portfolio's selected app are separate inputs, and the cases set them
// independently.
DesktopRouteBo routeTo(DesktopSectionBo section, std::optional<QString> app = std::nullopt) {
  return {.section = section, .appUuid = std::move(app)};
}

// One row of the table below. The route and the portfolio state are the inputs, and kind is the
// content expected from the two together. The items are uuids that test::overviewOf turns into an
// overview, so an empty list stands for a portfolio without apps.
struct ContentCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // nothing but letters, digits and underscores, or GoogleTest refuses to register the cases.
  const char* name;
  DesktopRouteBo route;
  PortfolioLoadStatus status;
  QStringList items;
  std::optional<QString> selected;
  WorkspaceContentKind kind;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as ContentCase. Without it a failing case would be printed as the raw bytes of the
// struct.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

class WorkspaceContentChoice : public ::testing::TestWithParam<ContentCase> {};

TEST_P(WorkspaceContentChoice, followsTheSectionThenThePortfolio) {
  const ContentCase& c = GetParam();
  EXPECT_EQ(workspaceContentKind(c.route, portfolioIn(c.status, test::overviewOf(c.items), c.selected)), c.kind);
}

// Several apps and no selection: the app count expected for this list can't be mistaken for the
// onboarding that an empty portfolio gets.
const QStringList kWorkspaceModelThreeApps{"a", "b", "c"};

// The rows follow the order of precedence. Settings wins over any load status, even a failure.
// Next comes the status: initial and loading both give the loading content, although "a" is
// already present and selected in two of those rows, and error gives the error content. A loaded
// portfolio without items gives onboarding, even when the route names an app. After that home
// shows itself, and the other sections need a selection found among the items: with items {a},
// selecting "x" falls back to the app count, while selecting "a" shows the app.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceContentChoice,
    ::testing::Values(
        ContentCase{"settings_while_loading", routeTo(DesktopSectionBo::settings), PortfolioLoadStatus::loading, {}, {},
                    WorkspaceContentKind::settings},
        ContentCase{"settings_after_a_failure", routeTo(DesktopSectionBo::settings), PortfolioLoadStatus::error, {}, {},
                    WorkspaceContentKind::settings},
        ContentCase{"settings_with_no_apps", routeTo(DesktopSectionBo::settings), PortfolioLoadStatus::loaded, {}, {},
                    WorkspaceContentKind::settings},
        ContentCase{"loading_on_home", routeTo(DesktopSectionBo::home), PortfolioLoadStatus::loading, {"a"}, "a",
                    WorkspaceContentKind::loading},
        ContentCase{"loading_on_an_app", routeTo(DesktopSectionBo::apps, "a"), PortfolioLoadStatus::loading, {"a"}, "a",
                    WorkspaceContentKind::loading},
        ContentCase{"before_the_first_load", routeTo(DesktopSectionBo::apps), PortfolioLoadStatus::initial, {}, {},
                    WorkspaceContentKind::loading},
        ContentCase{"failed_on_keywords", routeTo(DesktopSectionBo::keywords), PortfolioLoadStatus::error, {}, {},
                    WorkspaceContentKind::error},
        ContentCase{"no_apps_on_home", routeTo(DesktopSectionBo::home), PortfolioLoadStatus::loaded, {}, {},
                    WorkspaceContentKind::onboarding},
        ContentCase{"no_apps_while_the_route_names_one", routeTo(DesktopSectionBo::apps, "gone"),
                    PortfolioLoadStatus::loaded, {}, {}, WorkspaceContentKind::onboarding},
        ContentCase{"home_with_a_selection", routeTo(DesktopSectionBo::home), PortfolioLoadStatus::loaded, {"a"}, "a",
                    WorkspaceContentKind::home},
        ContentCase{"apps_without_a_selection", routeTo(DesktopSectionBo::apps), PortfolioLoadStatus::loaded,
                    kWorkspaceModelThreeApps, {}, WorkspaceContentKind::appCount},
        ContentCase{"a_selection_that_is_gone", routeTo(DesktopSectionBo::apps, "x"), PortfolioLoadStatus::loaded,
                    {"a"}, "x", WorkspaceContentKind::appCount},
        ContentCase{"a_selected_app", routeTo(DesktopSectionBo::keywords, "a"), PortfolioLoadStatus::loaded, {"a"}, "a",
                    WorkspaceContentKind::app}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkspaceModel, aTemporaryAppShowsItsKeywordsForTheTabsItDoesNotHave) {
  const PortfolioItemBo tracked = test::portfolioItem(QStringLiteral("a"));
  const PortfolioItemBo temporary = test::temporaryItem(QStringLiteral("t"));
  // In each pair the route's tab comes first and the tab really shown second. Overview, rankings
  // and ratings turn into keywords for a temporary app, and the other five tabs map to themselves.
  // A new tab needs a row here, since nothing checks that the list is complete.
  const std::vector<std::pair<DesktopTabBo, DesktopTabBo>> temporaryTabs{
      {DesktopTabBo::overview, DesktopTabBo::keywords},   {DesktopTabBo::rankings, DesktopTabBo::keywords},
      {DesktopTabBo::ratings, DesktopTabBo::keywords},    {DesktopTabBo::summary, DesktopTabBo::summary},
      {DesktopTabBo::keywords, DesktopTabBo::keywords},   {DesktopTabBo::competitors, DesktopTabBo::competitors},
      {DesktopTabBo::appStore, DesktopTabBo::appStore},   {DesktopTabBo::monetization, DesktopTabBo::monetization}};
  for (const auto& [route, shown] : temporaryTabs) {
    EXPECT_EQ(effectiveTab(temporary, route), shown) << desktopTabName(route).toStdString();
    // The same routes leave a tracked app's tab alone, which shows that the replacement depends on
    // the item's type and not on the tab by itself.
    EXPECT_EQ(effectiveTab(tracked, route), route) << desktopTabName(route).toStdString();
  }
}

// The tabs that show a market's data show it only for the selected item's active market; without
// one (loading, failed, none, or the contexts of the item selected before) they show the market's
// state. The summary and monetization need no market.
TEST(WorkspaceModel, eachTabHasItsPaneAndTheMarketTabsWaitForTheItemsOwnMarket) {
  // The item whose panes are asked for throughout. A market counts as its own only when the
  // state's ownerItemUuid equals this uuid.
  const QString item = QStringLiteral("b");
  AppContextState active;
  active.status = AppContextStatus::loaded;
  active.ownerItemUuid = item;
  active.active = test::contextBo(QStringLiteral("ctx"));
  // Still loaded and still holding an active market, so the owner is the one difference from the
  // state above. A choice that looked just at the status or at the presence of a market would show
  // the data of "a" under "b".
  AppContextState previousItems = active;
  previousItems.ownerItemUuid = QStringLiteral("a");
  // Loading, failed and empty already belong to the right item, so what holds their panes back is
  // the missing market and not the owner.
  const AppContextState loading = AppContextState().copyWith({.status = AppContextStatus::loading, .ownerItemUuid = item});
  const AppContextState failed = loading.copyWith({.status = AppContextStatus::error});
  const AppContextState empty = loading.copyWith({.status = AppContextStatus::empty});
  const AppContextState none;

  using P = WorkspacePaneKind;
  struct Row {
    DesktopTabBo tab;
    P withMarket;
    // loading, failed, empty, another item's market, nothing yet
    P withoutMarket[5];
  };
  // Five tabs replace their pane with the market state in all five situations. The App Store tab
  // has panes of its own: a loading one, the market state after a failure, and the empty listing
  // for the last three, which include another item's market. Summary and monetization give the
  // same pane throughout.
  const Row rows[] = {
      {DesktopTabBo::keywords, P::keywordDashboard, {P::marketState, P::marketState, P::marketState, P::marketState, P::marketState}},
      {DesktopTabBo::rankings, P::marketInsights, {P::marketState, P::marketState, P::marketState, P::marketState, P::marketState}},
      {DesktopTabBo::competitors, P::marketInsights, {P::marketState, P::marketState, P::marketState, P::marketState, P::marketState}},
      {DesktopTabBo::ratings, P::marketInsights, {P::marketState, P::marketState, P::marketState, P::marketState, P::marketState}},
      {DesktopTabBo::overview, P::overview, {P::marketState, P::marketState, P::marketState, P::marketState, P::marketState}},
      {DesktopTabBo::appStore, P::metadataWorkspace,
       {P::storeListingLoading, P::marketState, P::storeListingEmpty, P::storeListingEmpty, P::storeListingEmpty}},
      {DesktopTabBo::summary, P::summary, {P::summary, P::summary, P::summary, P::summary, P::summary}},
      {DesktopTabBo::monetization, P::monetization, {P::monetization, P::monetization, P::monetization, P::monetization, P::monetization}},
  };
  // The order must match the columns of withoutMarket, because the loop pairs the two arrays by
  // index. Swapping two entries here would compare a state with the expectation of another one.
  const AppContextState* without[] = {&loading, &failed, &empty, &previousItems, &none};
  for (const Row& row : rows) {
    const std::string tab = desktopTabName(row.tab).toStdString();
    EXPECT_EQ(workspacePaneKind(row.tab, active, item), row.withMarket) << tab;
    // The case number in the message is the index into the array above: "case 3", for example, is
    // the state owned by the item selected before.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(workspacePaneKind(row.tab, *without[i], item), row.withoutMarket[i]) << tab << " case " << i;
  }
}

// One state object goes through the three statuses. The second argument is the failure's message,
// which the test expects back in the error pane below its fixed title; the loading and empty calls
// pass none.
TEST(WorkspaceModel, theMarketStatePaneSaysWhatTheContextsLoadSaysAndAFailuresMessage) {
  AppContextState contexts;
  contexts.status = AppContextStatus::loading;
  EXPECT_EQ(marketStatePane(contexts, {}).kind, MarketStatePane::Kind::loading);
  EXPECT_EQ(marketStatePane(contexts, {}).title, QStringLiteral("Cargando mercado"));
  contexts.status = AppContextStatus::error;
  const MarketStatePane failed = marketStatePane(contexts, QStringLiteral("Servicio no disponible"));
  EXPECT_EQ(failed.kind, MarketStatePane::Kind::error);
  EXPECT_EQ(failed.title, QStringLiteral("No se pudo cargar el mercado"));
  EXPECT_EQ(failed.message, QStringLiteral("Servicio no disponible"));
  contexts.status = AppContextStatus::empty;
  EXPECT_EQ(marketStatePane(contexts, {}).kind, MarketStatePane::Kind::empty);
}

TEST(WorkspaceModel, theSummaryTextIsTheDescriptionItsFallbackOrTheResearchSpaceText) {
  PortfolioItemBo tracked = test::portfolioItem(QStringLiteral("a"));
  // The item made by the fake has no description to show at this point, so the fallback sentence
  // is expected.
  EXPECT_EQ(summaryPaneText(tracked), QStringLiteral("Sin descripción disponible."));
  // The description carries markup on purpose: the text must come back with its tags in place,
  // neither stripped nor escaped, so whoever displays it decides how they are treated.
  tracked.snapshot = AppMetadataSnapshotBo{.description = QStringLiteral("<b>Juego</b> de puzles")};
  EXPECT_EQ(summaryPaneText(tracked), QStringLiteral("<b>Juego</b> de puzles"));
  EXPECT_EQ(summaryPaneText(test::temporaryItem(QStringLiteral("t"))),
            QStringLiteral("Este es un espacio de investigación. Las valoraciones y el ranking propio aparecerán al "
                           "vincular una app publicada."));
}

// The singular belongs to exactly 1, and zero has a wording without a number.
TEST(WorkspaceModel, theAppCountNamesNoneOneOrMany) {
  EXPECT_EQ(appCountText(0), QStringLiteral("Ninguna app"));
  EXPECT_EQ(appCountText(1), QStringLiteral("1 app"));
  EXPECT_EQ(appCountText(3), QStringLiteral("3 apps"));
  EXPECT_EQ(appCountText(12), QStringLiteral("12 apps"));
}

// The flags pile up on one item, so each expectation also shows that the earlier parts stay. They
// are set in a different order from the one they are read in: the favourite mark is set before the
// pause, yet "Pausada" comes before "Favorito", and the type, set last, comes right after the
// name.
TEST(WorkspaceModel, theSemanticLabelAddsWhatAppliesInItsOrder) {
  PortfolioItemBo item = test::portfolioItem(QStringLiteral("a"));
  item.name = QStringLiteral("Puzzle Quest");
  EXPECT_EQ(appSemanticLabel(item), QStringLiteral("Puzzle Quest"));
  item.favorite = true;
  EXPECT_EQ(appSemanticLabel(item), QStringLiteral("Puzzle Quest, Favorito"));
  item.isBanned = true;
  item.paused = true;
  EXPECT_EQ(appSemanticLabel(item), QStringLiteral("Puzzle Quest, Pausada, Favorito, retirada de App Store"));
  item.type = PortfolioItemType::temporary;
  EXPECT_EQ(appSemanticLabel(item), QStringLiteral("Puzzle Quest, Temporal, Pausada, Favorito, retirada de App Store"));

  // The item now has all four marks, so the sidebar row made from it must have its four flags set
  // as well.
  const QvAppSummary row = summary(item);
  EXPECT_EQ(row.id, QStringLiteral("a"));
  EXPECT_TRUE(row.temporary && row.paused && row.favorite && row.removedFromStore);
  // The row's label has to be the text of appSemanticLabel, so that a screen reader hears the same
  // words wherever the app is listed.
  EXPECT_EQ(row.semanticLabel, appSemanticLabel(item));
  EXPECT_FALSE(row.artwork);
}

TEST(WorkspaceModel, theSidebarTreeCountsEachFolderAndKeepsTheOverviewsOrder) {
  // The fake supplies just the two folders. The items are assigned afterwards because each needs
  // its own folder or none; they alternate between "f-1" and no folder, so a wrong grouping or a
  // changed order shows up in the lists below.
  PortfolioOverviewBo overview = test::overviewOf({}, {"f-1", "f-2"});
  overview.items = {test::portfolioItem(QStringLiteral("a"), QStringLiteral("f-1")), test::portfolioItem(QStringLiteral("b")),
                    test::temporaryItem(QStringLiteral("c"), QStringLiteral("f-1")), test::portfolioItem(QStringLiteral("d"))};
  const SidebarTree tree = sidebarTree(overview);

  // Stops the test here when the number of folders is wrong, since the next lines index into the
  // list.
  ASSERT_EQ(tree.folders.size(), 2);
  EXPECT_EQ(tree.folders[0], (QvFolderModel{.id = "f-1", .name = "Folder f-1", .count = 2}));
  EXPECT_EQ(tree.folders[1], (QvFolderModel{.id = "f-2", .name = "Folder f-2", .count = 0})) << "an empty folder";
  QStringList inFirst;
  for (const QvAppSummary& app : tree.appsByFolder.value(QStringLiteral("f-1"))) inFirst << app.id;
  EXPECT_EQ(inFirst, (QStringList{"a", "c"}));
  // Asked before the value is read, because value() returns an empty list for a missing key too.
  // Without this check, a tree that left out the empty folder would pass the next line.
  ASSERT_TRUE(tree.appsByFolder.contains(QStringLiteral("f-2")));
  EXPECT_TRUE(tree.appsByFolder.value(QStringLiteral("f-2")).isEmpty());
  QStringList unfiled;
  for (const QvAppSummary& app : tree.unfiledApps) unfiled << app.id;
  // Apps without a folder stay out of appsByFolder and keep their relative order: a, b, c, d
  // becomes {a, c} in the folder and {b, d} here.
  EXPECT_EQ(unfiled, (QStringList{"b", "d"}));
}

// The idle pass fixes the order of the five utilities and that each is enabled and has an icon.
// The loading pass collects the ids that are still enabled, so documentation, support and feedback
// must be the ones that go disabled.
TEST(WorkspaceModel, whileALinkOpensOnlyAcademyAndSettingsStayEnabled) {
  QStringList ids;
  for (const QvAction& action : topBarUtilities(ExternalLinkStatus::idle)) {
    ids << action.id;
    EXPECT_TRUE(action.enabled) << action.id.toStdString();
    EXPECT_TRUE(action.icon) << action.id.toStdString();
  }
  EXPECT_EQ(ids, (QStringList{"academy", "settings", "documentation", "support", "feedback"}));
  QStringList enabled;
  for (const QvAction& action : topBarUtilities(ExternalLinkStatus::loading))
    if (action.enabled) enabled << action.id;
  EXPECT_EQ(enabled, (QStringList{"academy", "settings"}));
}

}  // namespace
}  // namespace qv
