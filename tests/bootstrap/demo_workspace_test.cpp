// A new user's first workspace, end to end: the real services against a loopback backend that knows
// the user but holds nothing of theirs, so the workspace opens in demo mode on the demo services —
// the top bar, the sidebar's demo folder, the home cards, and the first app's header, visibility
// figure and keyword table data. Screenshots go to qv_demo_workspace in the shots folder.
#include "bootstrap/configure_dependencies.h"
#include "bootstrap/quorvanta.h"
#include "services/demo/demo_fixture_repository.h"
#include "state/auth/global_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/onboarding/onboarding_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/update/update_cubit.h"
#include "views/auth/auth_page.h"
#include "views/shell/global_overlay_host.h"
#include "views/components/qv_badge.h"
#include "views/components/qv_segmented_tab.h"
#include "views/components/qv_segmented_tabs.h"
#include "views/components/qv_select.h"
#include "views/experience/experience_mode_selector.h"
#include "views/home/app_context_header.h"
#include "views/home/home_page.h"
#include "views/home/workspace_content.h"
#include "views/metadata/metadata_workspace_page.h"
#include "views/navigation/stack_navigator.h"
#include "views/navigation/view_scope.h"
#include "views/portfolio/folder_tree_row.h"
#include "views/portfolio/portfolio_home.h"
#include "views/research/app_overview_page.h"
#include "views/shell/app_sidebar.h"
#include "views/shell/desktop_top_bar.h"
#include "views/shell/sidebar_app_row.h"
#include "views/onboarding/onboarding_page.h"

#include "new_account_backend.h"
#include "services/auth/auth_service_fixture.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_backend.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"
#include "support/valid_app_config.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace qv {
namespace {

const QString kDemoShots = QStringLiteral("qv_demo_workspace");
const QString kNewUser = QStringLiteral("nora@example.com");

class DemoWorkspaceTest : public ::testing::Test {
 protected:
  DemoWorkspaceTest() {
    // A new account: the server's default preferences and no newer release; what the backend
    // does not know it answers 404.
    config = test::serveNewAccount(backend, kNewUser);
  }
  ~DemoWorkspaceTest() override {
    root.reset();
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::await(locator.reset());
  }

  HomePage* home() const {
    for (auto* page : root->findChildren<HomePage*>())
      if (page->isVisible()) return page;
    return nullptr;
  }
  void shoot(const QString& name) {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    root->grab().save(test::shotPath(kDemoShots, name + QStringLiteral(".png")));
  }

  test::ComponentEnvironment env;
  test::FakePlatform platform;
  test::FakeBackend backend;
  AppConfig config;
  ServiceLocator locator;
  std::unique_ptr<Quorvanta> root;
};

TEST_F(DemoWorkspaceTest, aNewUserSignsInToTheDemoWorkspaceAndOpensTheFirstDemoApp) {
  test::await(configureDependencies(locator, config));
  auto global = locator.get<GlobalCubit>();
  root = std::make_unique<Quorvanta>(global, locator);
  root->resize(1440, 900);
  root->show();
  test::await(global->initializeSession());  // nothing stored: signed out

  // A first start shows the guide; its last slide holds the sign-in.
  auto* onboarding = lookup<OnboardingCubit>(root.get());
  ASSERT_TRUE(onboarding);
  ASSERT_TRUE(test::pumpUntil([&] { return !root->findChildren<OnboardingPage*>().isEmpty(); }));
  for (int slide = 0; slide < 3; ++slide) test::await(onboarding->next());
  test::await(global->login(kNewUser, QStringLiteral("secreto-largo")));
  ASSERT_TRUE(global->state().isAuthenticated());
  ASSERT_TRUE(test::pumpUntil([&] { return home() != nullptr; }));
  EXPECT_EQ(backend.requestsTo(QStringLiteral("POST"), test::authPath("login/")).size(), 1);

  // Nothing of the user's is stored, so the workspace is the demo one.
  HomePage* page = home();
  auto* experience = lookup<ExperienceCubit>(page);
  ASSERT_TRUE(experience);
  EXPECT_EQ(experience->state().mode, ExperienceMode::demo);
  auto* selector = page->topBarView()->findChild<ExperienceModeSelector*>();
  ASSERT_TRUE(selector);
  EXPECT_EQ(selector->params().mode, ExperienceMode::demo);
  EXPECT_EQ(selector->option(ExperienceMode::demo)->params().label, QStringLiteral("DEMO"));

  auto* portfolio = lookup<PortfolioCubit>(page);
  ASSERT_TRUE(portfolio);
  const DemoCatalog& catalog = locator.get<DemoFixtureRepository>()->catalog();
  const auto appCount = static_cast<int>(catalog.apps.size());
  ASSERT_TRUE(test::pumpUntil([&] { return portfolio->state().overview.items.size() == appCount; }));
  QCoreApplication::processEvents();

  // The sidebar: the folder "Demo", open, holding every catalogue app, and the count below.
  AppSidebar* sidebar = page->sidebarView();
  EXPECT_EQ(sidebar->params().foldersCaption, QStringLiteral("CARPETAS"));
  ASSERT_EQ(sidebar->params().folders.size(), 1);
  const QvFolderModel folder = sidebar->params().folders.first();
  EXPECT_EQ(folder.name, QStringLiteral("Demo"));
  FolderTreeRow* folderRow = sidebar->folderRow(folder.id);
  ASSERT_TRUE(folderRow && folderRow->isVisible());
  EXPECT_TRUE(folderRow->params().expanded);
  QStringList listed;
  for (const QvAppSummary& app : sidebar->params().appsByFolder.value(folder.id)) listed << app.id;
  QStringList catalogued;
  for (const DemoAppProfile& app : catalog.apps) catalogued << app.uuid;
  EXPECT_EQ(listed, catalogued);
  for (const QString& uuid : catalogued) {
    SidebarAppRow* row = sidebar->appRow(uuid);
    EXPECT_TRUE(row && row->isVisible()) << uuid.toStdString();
  }
  EXPECT_TRUE(sidebar->params().unfiledApps.isEmpty());
  EXPECT_EQ(sidebar->countLabel()->text(), QString::number(appCount) + QStringLiteral(" apps"));

  // The home page: its title and one card per app.
  WorkspaceContent* content = page->workspaceContent();
  ASSERT_TRUE(test::pumpUntil([&] { return content->home() != nullptr; }));
  auto* title = content->home()->findChild<QLabel*>(QStringLiteral("homeTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("Tu espacio de trabajo"));
  EXPECT_EQ(content->home()->cards().size(), appCount);
  // The start-up version check ends first: until then its overlay covers the workspace.
  auto* update = lookup<UpdateCubit>(root.get());
  ASSERT_TRUE(update);
  ASSERT_TRUE(test::pumpUntil([&] { return update->state().status == UpdateStatus::upToDate; }));
  QCoreApplication::processEvents();
  shoot(QStringLiteral("demo_home"));

  // The first app, opened from the sidebar.
  const DemoAppProfile& first = catalog.apps.first();
  SidebarAppRow* firstRow = sidebar->appRow(first.uuid);
  ASSERT_TRUE(firstRow);
  QTest::mouseClick(firstRow, Qt::LeftButton, {}, QPoint(firstRow->width() / 3, firstRow->height() / 2));
  ASSERT_TRUE(test::pumpUntil([&] {
    return content->header() && content->header()->isVisible() &&
           content->header()->params().contextState.active.has_value();
  }));
  AppContextHeader* header = content->header();
  EXPECT_EQ(header->findChild<QLabel*>(QStringLiteral("appContextHeaderName"))->text(), first.name);
  QStringList badges;
  for (const QvBadge* badge : header->findChild<QWidget*>(QStringLiteral("appContextHeaderBadges"))->findChildren<QvBadge*>())
    badges << badge->params().label;
  EXPECT_EQ(badges, QStringList{QStringLiteral("DEMO")});
  auto* market = dynamic_cast<QvSelect<QString>*>(header->findChild<QWidget*>(QStringLiteral("appContextHeaderMarket")));
  ASSERT_TRUE(market);
  EXPECT_EQ(market->shownText(), QStringLiteral("US"));
  auto* period =
      dynamic_cast<QvSelect<AppDatePreset>*>(header->findChild<QWidget*>(QStringLiteral("appContextHeaderPeriod")));
  ASSERT_TRUE(period);
  EXPECT_EQ(period->shownText(), QStringLiteral("30 días"));
  auto* tabs = header->findChild<QvSegmentedTabs*>(QStringLiteral("appContextHeaderTabs"));
  ASSERT_TRUE(tabs);
  QStringList tabLabels;
  QString selectedLabel;
  for (const QvTabItem& item : tabs->params().items) {
    tabLabels << item.label;
    if (item.id == tabs->params().selectedId) selectedLabel = item.label;
  }
  ASSERT_FALSE(tabLabels.isEmpty());
  EXPECT_EQ(tabLabels.first(), QStringLiteral("Overview"));
  EXPECT_EQ(tabLabels.last(), QStringLiteral("Ficha"));
  EXPECT_EQ(selectedLabel, QStringLiteral("Overview"));

  // Its overview, served by the demo analytics: the visibility card's last value.
  QLabel* figure = nullptr;
  ASSERT_TRUE(test::pumpUntil([&] {
    auto* overview = qobject_cast<AppOverviewPage*>(content->paneWidget());
    QWidget* card = overview ? overview->findChild<QWidget*>(QStringLiteral("visibilityCard")) : nullptr;
    figure = card ? card->findChild<QLabel*>(QStringLiteral("overviewCardHeadline")) : nullptr;
    return figure && figure->isVisible() && !figure->text().isEmpty();
  }));
  EXPECT_EQ(figure->text(), QStringLiteral("13753.00"));
  // The keyword table's holder loaded the app's first page and its dashboard from the demo too.
  auto* keywords = lookup<KeywordsCubit>(page);
  ASSERT_TRUE(keywords);
  ASSERT_TRUE(test::pumpUntil([&] { return keywords->state().page && keywords->state().dashboard; }));
  const QList<TrackedKeywordBo> generated =
      locator.get<DemoFixtureRepository>()->keywords(first, first.stores.first(), catalog);
  EXPECT_EQ(keywords->state().contextUuid, header->params().contextState.active->uuid);
  EXPECT_EQ(keywords->state().page->count, generated.size());
  ASSERT_FALSE(keywords->state().page->items.isEmpty());
  EXPECT_TRUE(generated.contains(keywords->state().page->items.first()));
  EXPECT_EQ(keywords->state().dashboard->keywordCount, generated.size());
  EXPECT_FALSE(keywords->state().error);
  EXPECT_FALSE(keywords->state().dashboardError);
  QCoreApplication::processEvents();
  shoot(QStringLiteral("demo_first_app"));
  EXPECT_TRUE(page->overlayHost()->toastIds().isEmpty()) << page->overlayHost()->toastIds().join(QLatin1Char(' ')).toStdString();

  // Its store listing, reached through the header's last tab.
  QvSegmentedTab* ficha = tabs->tabs().back();
  QTest::mouseClick(ficha, Qt::LeftButton);
  MetadataWorkspacePage* listing = nullptr;
  ASSERT_TRUE(test::pumpUntil([&] {
    listing = content->paneWidget() ? content->paneWidget()->findChild<MetadataWorkspacePage*>() : nullptr;
    return listing && listing->isVisible() && listing->view() == MetadataWorkspacePage::View::workspace;
  }));
  EXPECT_FALSE(listing->findChild<QLineEdit*>(QStringLiteral("metadataTitleField"))->text().isEmpty());
  QCoreApplication::processEvents();
  // The header underlines the tab shown, not the one it opened on.
  EXPECT_EQ(header->findChild<QvSegmentedTabs*>(QStringLiteral("appContextHeaderTabs"))->params().selectedId,
            QStringLiteral("appStore"));
  QStringList underlined;
  for (const QvSegmentedTab* tab : header->findChild<QvSegmentedTabs*>(QStringLiteral("appContextHeaderTabs"))->tabs())
    if (tab->params().selected) underlined << tab->params().label;
  EXPECT_EQ(underlined, QStringList{QStringLiteral("Ficha")});
  shoot(QStringLiteral("demo_store_listing"));
  root->resize(1280, 820);
  QCoreApplication::processEvents();
  shoot(QStringLiteral("demo_store_listing_1280"));
  root->resize(1440, 900);

  // Demo data never reached the backend: the portfolio was not asked of it.
  for (const test::FakeRequest& request : backend.requests())
    EXPECT_FALSE(request.path.contains(QStringLiteral("/portfolio"))) << request.target.toStdString();
}

}  // namespace
}  // namespace qv
