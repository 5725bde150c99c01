// The home page's wiring: the route and the selection kept in step and the contexts they load,
// when the load fan-out runs, notices as toasts, the shell's link openings, a write held back in
// demo mode resumed by the new normal workspace, the session's end taking the whole stack, and
// the global search key.
#include "home_fixture.h"

#include "views/components/qv_toast.h"
#include "views/home/workspace_load_request.h"
#include "views/shell/desktop_status_bar.h"

#include <QKeyEvent>

namespace qv {
namespace {

using test::HomeFixture;
using test::ModeServices;

// Tests here script a mode's services, open the workspace at a location and then read three
// things: the holders' state, the services' call logs and the toasts on the overlay. The holders
// are found through the visible page, so these helpers work only while a workspace is shown.
class HomePageTest : public HomeFixture {
 protected:
  ModeServices& normal() { return services(ExperienceMode::normal); }
  // This is the research service's whole log, not a filtered one, so comparing it with a list also
  // fails on a repeated request or on another recorded call.
  QStringList contextCalls(ExperienceMode mode = ExperienceMode::normal) { return services(mode).research->calls; }
  // Read from the shell's state, which is where the page corrects the route; the navigator keeps
  // the name the workspace was pushed with.
  QString location() const { return holder<DesktopShellCubit>().state().route.location(); }
};

// The expected selection and the expected location are separate fields because they may disagree:
// a route to an app that is gone keeps its place while another item is selected.
struct SelectionCase {
  const char* name;
  const char* start;           // the location the workspace opens at
  std::optional<QString> stored;  // the owner's remembered portfolio item
  const char* selected;        // the selection once loaded
  const char* location;        // the shell's place then
  QStringList contexts;        // the contexts loaded, in order
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class HomePageSelection : public HomePageTest, public ::testing::WithParamInterface<SelectionCase> {};

// The remembered item is stored before open(), because the portfolio's first load decides the
// selection. With no stored value the key is left out altogether, so that load meets an owner with
// nothing remembered.
TEST_P(HomePageSelection, keepsTheRouteAndTheSelectionInStepAndLoadsTheSelectedItemsContexts) {
  const SelectionCase& c = GetParam();
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a", "b"})};
  if (c.stored) {
    ASSERT_TRUE(test::await(store->setString(QString::fromStdString(test::kLastItemKey), *c.stored)));
  }
  open(ExperienceMode::normal, QString::fromLatin1(c.start));

  EXPECT_EQ(portfolio().state().selectedItemUuid, QString::fromLatin1(c.selected));
  EXPECT_EQ(location(), QString::fromLatin1(c.location));
  EXPECT_EQ(contextCalls(), c.contexts);
}

// The route wins over the remembered item when the overview has its app: "a" is stored, the route
// names "b", and "b" is selected and loaded. When the route names "gone", the stored "b" is
// selected and its contexts are loaded, but the location still says "gone". In the home and
// settings sections "b" is selected and the log stays empty.
INSTANTIATE_TEST_SUITE_P(
    Starts, HomePageSelection,
    ::testing::Values(
        SelectionCase{"apps_without_an_app_goes_to_the_selection", "/workspace/apps", std::nullopt, "a",
                      "/workspace/apps/a/overview", {"contexts tracked a"}},
        SelectionCase{"a_route_naming_another_app_of_the_overview_selects_it", "/workspace/apps/b/keywords", "a", "b",
                      "/workspace/apps/b/keywords", {"contexts tracked b"}},
        SelectionCase{"a_route_naming_an_app_that_is_gone_keeps_its_uuid", "/workspace/apps/gone/keywords", "b", "b",
                      "/workspace/apps/gone/keywords", {"contexts tracked b"}},
        SelectionCase{"the_home_section_loads_nothing", "/", "b", "b", "/workspace/home", {}},
        SelectionCase{"settings_load_nothing", "/workspace/settings/general", "b", "b", "/workspace/settings/general", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// No fixture is needed, since the function's answer depends only on the route, the contexts and
// the item passed in. The test starts from a combination that loads and then changes one argument
// at a time.
TEST(WorkspaceLoadRequest, loadsOnlyOutsideHomeForTheSelectedItemsActiveContextAndTheOverviewOnlyOnItsTab) {
  const PortfolioItemBo item{.uuid = QStringLiteral("app-1")};
  AppContextState contexts;
  contexts.active = test::contextBo(QStringLiteral("ctx-1"));  // owned by app-1
  // The two ends of the period differ, so a request that swapped them would fail the comparisons
  // below.
  contexts.fromUtc = Instant(std::chrono::seconds(100));
  contexts.toUtc = Instant(std::chrono::seconds(200));
  const DesktopRouteBo overviewTab{.section = DesktopSectionBo::apps, .appUuid = item.uuid, .tab = DesktopTabBo::overview};
  DesktopRouteBo keywordsTab = overviewTab;
  keywordsTab.tab = DesktopTabBo::keywords;

  const auto request = workspaceLoadRequest(overviewTab, contexts, item);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->context.uuid, QStringLiteral("ctx-1"));
  EXPECT_EQ(request->item, item);
  EXPECT_EQ(request->fromUtc, contexts.fromUtc);
  EXPECT_EQ(request->toUtc, contexts.toUtc);
  EXPECT_TRUE(request->overview);
  // Checked with ASSERT because the next line dereferences the result. The keywords tab still gets
  // a request; only its overview flag is off.
  ASSERT_TRUE(workspaceLoadRequest(keywordsTab, contexts, item));
  EXPECT_FALSE(workspaceLoadRequest(keywordsTab, contexts, item)->overview);

  EXPECT_FALSE(workspaceLoadRequest(DesktopRouteBo{.section = DesktopSectionBo::home}, contexts, item));
  EXPECT_FALSE(workspaceLoadRequest(overviewTab, contexts, std::nullopt));
  // The active context is owned by "app-1", so asking for "app-2" gives nothing. This keeps the
  // previous app's market from being loaded under the new selection.
  EXPECT_FALSE(workspaceLoadRequest(overviewTab, contexts, PortfolioItemBo{.uuid = QStringLiteral("app-2")}))
      << "a context still loading for another item";
  AppContextState none = contexts;
  none.active.reset();
  EXPECT_FALSE(workspaceLoadRequest(overviewTab, none, item));
}

// Two tracked apps with store ids, the first with one market and the second with another.
class HomePageFanOut : public HomePageTest {
 protected:
  // Runs before each test's open(), so the first load already finds these answers. HomeFixture
  // defines no SetUp() of its own, so there is none to call from here.
  void SetUp() override {
    PortfolioOverviewBo overview;
    for (const char* uuid : {"app-1", "app-2"}) {
      PortfolioItemBo item = test::portfolioItem(QString::fromLatin1(uuid));
      // Turning one side into a std::string compares the text; two plain char pointers would
      // compare addresses.
      item.storeAppId = uuid == std::string("app-1") ? QStringLiteral("111") : QStringLiteral("222");
      overview.items << item;
    }
    normal().portfolio->refreshAnswer = Success{overview};
    MarketContextBo second = test::contextBo(QStringLiteral("ctx-2"));
    // contextBo() gives its context to "app-1", so the second one has to be handed to "app-2" or
    // the owner check would refuse it.
    second.ownerUuid = QStringLiteral("app-2");
    normal().research->contextsAnswers.insert(QStringLiteral("app-1"),
                                              Success{QList<MarketContextBo>{test::contextBo(QStringLiteral("ctx-1"))}});
    normal().research->contextsAnswers.insert(QStringLiteral("app-2"), Success{QList<MarketContextBo>{second}});
    // Every overview is ready at once, so each load asks again.
    for (const char* app : {"111", "222"}) {
      // Overview answers are keyed by the store id and not by the item's uuid: selecting "app-2"
      // leads to a request for "222".
      normal().analytics->answerRequest(
          QString::fromLatin1(app),
          Success{test::overviewJob(QStringLiteral("job"), QStringLiteral("ready"), QString::fromLatin1(app),
                                    QStringLiteral("us"), 0, 0, test::visibilityOverview({test::visibilityPoint(1, 2)}))});
    }
  }

  // Keeps only the overview requests, in the order they were made, so other calls recorded by the
  // analytics service do not disturb the counts.
  QStringList overviewRequests() const {
    QStringList requests;
    for (const QString& call : services(ExperienceMode::normal).analytics->calls)
      if (call.startsWith(QStringLiteral("request"))) requests << call;
    return requests;
  }
  // Hides the fixture's services() with a const version so that overviewRequests() can be const.
  // Both return the same set. normal() is defined in the base class and still uses the fixture's
  // own.
  ModeServices& services(ExperienceMode mode) const { return const_cast<HomePageFanOut*>(this)->HomeFixture::services(mode); }
};

TEST_F(HomePageFanOut, theOverviewTabLoadsTheOverviewForTheActiveContextAndAPeriodChangeLoadsItAgain) {
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/app-1/overview"));
  EXPECT_EQ(holder<AppContextCubit>().state().active->uuid, QStringLiteral("ctx-1"));
  EXPECT_EQ(overviewRequests(), QStringList{QStringLiteral("request ana@example.com 111 us")});
  EXPECT_EQ(holder<AppOverviewCubit>().state().status, AppOverviewLoadStatus::loaded);

  // The period alone changes: the same context loads again.
  holder<AppContextCubit>().selectPreset(AppDatePreset::sevenDays);
  settle();
  EXPECT_EQ(overviewRequests().size(), 2);

  // Another selection: while its contexts load, the old active context belongs to another item
  // and nothing is loaded for it; once they arrive, the new item's overview is asked for.
  auto held = normal().research->holdContextsOf(QStringLiteral("app-2"));
  // At this point only the contexts of "app-2" are held back, so the selection and the route move
  // on while "ctx-1" is still the active context.
  portfolio().selectItem(QStringLiteral("app-2"));
  holder<DesktopShellCubit>().navigateTo({.section = DesktopSectionBo::apps,
                                          .appUuid = QStringLiteral("app-2"),
                                          .tab = DesktopTabBo::overview});
  // The period change makes the contexts holder emit while it still has the old market. Without
  // the owner check this would start a third request, for "111", under the new selection.
  holder<AppContextCubit>().selectPreset(AppDatePreset::ninetyDays);
  settle();
  EXPECT_EQ(overviewRequests().size(), 2);
  held->hold(false);
  settle();
  // The release brings in "ctx-2", and the one new request is for "222". The total of 3 shows that
  // the period change during the wait was not made up for later with a request for the old app.
  EXPECT_EQ(overviewRequests().last(), QStringLiteral("request ana@example.com 222 us"));
  EXPECT_EQ(overviewRequests().size(), 3);
}

TEST_F(HomePageFanOut, anotherTabOrTheHomeSectionLoadsNoOverview) {
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/app-1/keywords"));
  EXPECT_EQ(holder<AppContextCubit>().state().active->uuid, QStringLiteral("ctx-1"));
  EXPECT_TRUE(overviewRequests().isEmpty());

  holder<DesktopShellCubit>().navigateTo({.section = DesktopSectionBo::home});
  // The period is changed on purpose, so the empty list shows that the home section ignores a
  // change and not merely that nothing happened.
  holder<AppContextCubit>().selectPreset(AppDatePreset::sevenDays);
  settle();
  EXPECT_TRUE(overviewRequests().isEmpty());
}

TEST_F(HomePageFanOut, everyMarketOrPeriodChangeOfTheSelectedAppOpensItsMetadataDraftButNotInTheHomeSection) {
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/app-1/keywords"));
  const auto draftsCalls = [this] { return services(ExperienceMode::normal).metadata->callsOf(QStringLiteral("drafts")); };
  // Opening the app asks for its drafts once; the counts below are running totals on top of this
  // one.
  EXPECT_EQ(draftsCalls(), QStringList{QStringLiteral("drafts tracked app-1")});
  EXPECT_EQ(holder<MetadataWorkspaceCubit>().state().draft->uuid, QStringLiteral("draft-us"));

  holder<AppContextCubit>().selectPreset(AppDatePreset::sevenDays);
  settle();
  // The period changed but the market did not, and the drafts are still asked for again: 1 + 1 =
  // 2.
  EXPECT_EQ(draftsCalls().size(), 2);

  holder<DesktopShellCubit>().navigateTo({.section = DesktopSectionBo::home});
  holder<AppContextCubit>().selectPreset(AppDatePreset::ninetyDays);
  settle();
  // The total stays at 2 although the period changed a third time, because the shell is in the
  // home section.
  EXPECT_EQ(draftsCalls().size(), 2);
}

TEST_F(HomePageTest, anOverviewFailureBecomesAnErrorToastOfItsSource) {
  PortfolioItemBo item = test::portfolioItem(QStringLiteral("app-1"));
  item.storeAppId = QStringLiteral("111");
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {item}}};
  normal().research->contextsAnswers.insert(QStringLiteral("app-1"),
                                            Success{QList<MarketContextBo>{test::contextBo(QStringLiteral("ctx-1"))}});
  normal().analytics->answerRequest(QStringLiteral("111"), Failure{AppError(AppErrorCode::conflict, QStringLiteral("no"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/app-1/overview"));
  const QStringList ids = host().toastIds();
  // A fatal check, since first() must not be called on an empty list. It also shows that a single
  // failure does not produce two toasts.
  ASSERT_EQ(ids.size(), 1);
  // Only the start of the id is compared, as the test leaves the part after the code open.
  EXPECT_TRUE(ids.first().startsWith(QStringLiteral("error-overview-QV-FL-OVW-08-"))) << ids.first().toStdString();
}

TEST_F(HomePageTest, aKnownNoticeBecomesItsSuccessToastAndIsClearedAnUnknownOneShowsNothing) {
  normal().portfolio->folderAnswer = Success{test::portfolioFolder(QStringLiteral("f-1"))};
  open();
  test::await(portfolio().createFolder(QStringLiteral("Juegos")));
  // The page shows the toast in answer to the state change, so the queued work has to run before
  // it is looked up.
  settle();
  QvToast* shown = toast(QStringLiteral("folder_created"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->params().message, QStringLiteral("La carpeta se ha creado."));
  EXPECT_EQ(shown->params().tone, QvToastTone::success);
  EXPECT_FALSE(shown->params().persistent);
  EXPECT_FALSE(portfolio().state().notice) << "clearFeedback ran";

  // Emits a notice directly, without a service call, to reach a value the page has no message for.
  portfolio().emitChanges({.notice = QStringLiteral("something_else")});
  settle();
  EXPECT_EQ(host().toastIds(), QStringList{QStringLiteral("folder_created")});
  // An unknown notice is left in the state: the page clears only what it has shown.
  EXPECT_EQ(portfolio().state().notice, QStringLiteral("something_else"));
}

TEST_F(HomePageTest, theStatusBarShowsTheOverviewsFreshness) {
  PortfolioOverviewBo overview = test::overviewOf({"a"});
  overview.generatedAt = Instant(std::chrono::seconds(1'700'000'000));
  normal().portfolio->refreshAnswer = Success{overview};
  open();
  const DesktopStatusBar::Params& fresh = page()->statusBar()->params();
  EXPECT_EQ(fresh.connection, DesktopConnectionBo::connected);
  EXPECT_EQ(fresh.lastSynchronisation, overview.generatedAt);
  EXPECT_FALSE(fresh.stale);

  // The first load succeeded, so this failure leaves an earlier overview to show. The bar then has
  // to report both that the connection is offline and that the data is stale.
  normal().portfolio->refreshAnswer = Failure{AppError(AppErrorCode::offline, QStringLiteral("sin red"))};
  test::await(portfolio().refresh());
  // The parameters are read anew after the refresh, and with no settle() in between: the bar has
  // to follow the state by the time the refresh completes.
  EXPECT_EQ(page()->statusBar()->params().connection, DesktopConnectionBo::offline);
  EXPECT_TRUE(page()->statusBar()->params().stale);
}

TEST_F(HomePageTest, aLinkOpeningShowsItsProgressThenCloses) {
  open();
  // With openings held, the link stays in progress long enough to be observed. The call below is
  // detached for the same reason: awaiting it here would wait for a release that comes only later.
  links->holdOpenings(true);
  detach(holder<DesktopShellCubit>().openExternal(DesktopActionBo::documentation, QUrl("https://docs.example.com")));
  settle();
  QvToast* opening = toast(QStringLiteral("external-link"));
  ASSERT_TRUE(opening);
  EXPECT_EQ(opening->params().message, QStringLiteral("Abriendo el navegador…"));
  EXPECT_EQ(opening->params().progress, 0.0);

  links->releaseNextOpening();
  settle();
  EXPECT_FALSE(toast(QStringLiteral("external-link")));
  EXPECT_FALSE(holder<DesktopShellCubit>().state().pendingAction);
}

TEST_F(HomePageTest, aRefreshHeldBackInDemoModeRunsOnceAfterTheNormalWorkspacesFirstLoad) {
  open(ExperienceMode::demo);
  // A QPointer turns null when the page is deleted, which is how the test sees that the switch
  // really removed the demo page and did not just hide it.
  QPointer<HomePage> demoPage = page();
  ASSERT_EQ(services(ExperienceMode::demo).portfolio->count(QStringLiteral("refresh")), 1);
  bool ranInDemo = false;
  // Held before the switch, so that the normal workspace's first load is still open when the
  // pending refresh is checked.
  normal().portfolio->refreshGate.hold(true);

  detach(page()->runGuarded(PremiumFeature::refreshData, QStringLiteral("status_bar_refresh"),
                            [&ranInDemo] { ranInDemo = true; }));
  settle();
  test::deleteRetiredWidgets();
  EXPECT_FALSE(demoPage);
  EXPECT_FALSE(ranInDemo);
  ASSERT_TRUE(page());
  // The experience holder sits on the area around both modes, so this reference stays valid while
  // the mode workspaces inside it are replaced.
  ExperienceCubit& experience = holder<ExperienceCubit>();
  EXPECT_EQ(experience.state().mode, ExperienceMode::normal);
  EXPECT_FALSE(experience.state().notice) << "the notice was shown and cleared";
  // The new workspace's first load is under way; the held-back refresh waits for it.
  EXPECT_EQ(normal().portfolio->calls, (QStringList{"cached ana@example.com", "refresh ana@example.com"}));
  EXPECT_EQ(experience.state().pendingFeature, PremiumFeature::refreshData);

  normal().portfolio->refreshGate.hold(false);
  settle();
  // The second "refresh" is the held-back one. It comes after the first load has been released,
  // and "cached" is not repeated because the workspace is not started again.
  EXPECT_EQ(normal().portfolio->calls,
            (QStringList{"cached ana@example.com", "refresh ana@example.com", "refresh ana@example.com"}));
  EXPECT_FALSE(experience.state().pendingFeature);
  // Still the single refresh from opening demo mode: the held-back one went to the normal services
  // only.
  EXPECT_EQ(services(ExperienceMode::demo).portfolio->count(QStringLiteral("refresh")), 1);
}

TEST_F(HomePageTest, inNormalModeAGuardedActionRunsAtOnce) {
  open();
  bool ran = false;
  // In normal mode the action has run by the time the call completes, so no settle() is needed
  // before the check.
  test::await(page()->runGuarded(PremiumFeature::addFolder, QStringLiteral("sidebar_create_folder"), [&ran] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(HomePageTest, aSessionExpiryWhileTheWorkspaceIsShownLeavesOnlyTheSignInRoute) {
  // A route is put under the workspace first, so the test can tell clearing the whole stack from
  // replacing its top.
  navigator->pushNamed(QStringLiteral("/elsewhere"));
  open();
  ASSERT_EQ(navigator->routeNames(), (QStringList{"/elsewhere", "/"}));
  session.expiration->notifyExpired();
  settle();
  EXPECT_EQ(global->state().status, GlobalStatus::reauthenticationRequired);
  // No home page is visible from here on, so page() gives null, and host() and holder(), which
  // depend on it, must not be used after this point.
  EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/auth")});
}

TEST_F(HomePageTest, revokingTheTrustedDeviceShowsItsProgressThenItsOutcomeUnderOneId) {
  open();
  // Holding the gate keeps the call in progress, so its toast can be read before the outcome takes
  // the same id.
  session.auth->gate.hold(true);
  detach(global->revokeCurrentTrustedDevice());
  settle();
  QvToast* progress = toast(QStringLiteral("trusted-device"));
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->params().message, QStringLiteral("Actualizando la confianza del dispositivo…"));
  EXPECT_EQ(progress->params().progress, 0.5);
  EXPECT_TRUE(progress->params().persistent);

  session.auth->gate.hold(false);
  settle();
  // Looked up again by id and not through the earlier pointer, which may belong to a toast that
  // has been replaced.
  QvToast* done = toast(QStringLiteral("trusted-device"));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->params().tone, QvToastTone::success);
  EXPECT_EQ(done->params().message,
            QStringLiteral("Este ordenador dejará de ser de confianza en el próximo inicio de sesión."));
  EXPECT_FALSE(done->params().persistent);

  // A failure is an error toast under its own source.
  session.auth->revokeAnswer = Failure{AppError(AppErrorCode::permission, QStringLiteral("no"))};
  test::await(global->revokeCurrentTrustedDevice());
  settle();
  bool shown = false;
  // Searches all ids because the success toast from the first call may still be on screen beside
  // the error.
  for (const QString& id : host().toastIds()) shown |= id.startsWith(QStringLiteral("error-trusted-device-QV-FL-DEV-05-"));
  EXPECT_TRUE(shown) << host().toastIds().join(' ').toStdString();
}

// Without contexts there is no active market, so the keywords tab has nothing further to load and
// the one failure gives exactly one toast.
TEST_F(HomePageTest, aMarketContextFailureBecomesAnErrorToastOfItsSource) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  normal().research->contextsAnswers.insert(QStringLiteral("a"),
                                            Failure{AppError(AppErrorCode::permission, QStringLiteral("no"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  const QStringList ids = host().toastIds();
  ASSERT_EQ(ids.size(), 1);
  EXPECT_TRUE(ids.first().startsWith(QStringLiteral("error-app-context-QV-FL-CTX-05-"))) << ids.first().toStdString();
}

// The handled flag is the answer for a first press while the page is the current route. Releases,
// repeats and presses under another route are expected to be refused in every case.
struct KeyCase {
  const char* name;
  Qt::KeyboardModifiers modifiers;
  Qt::Key key;
  bool handled;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class HomePageSearchKey : public HomePageTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HomePageSearchKey, takesCtrlOrCommandShiftFWithoutAltOnlyOnTheCurrentRoute) {
  const KeyCase& c = GetParam();
  open();
  // The events are built by hand and passed straight to the page, so the result does not depend on
  // which widget has the focus.
  const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
  EXPECT_EQ(page()->handleGlobalSearchShortcut(press), c.handled);
  const QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
  EXPECT_FALSE(page()->handleGlobalSearchShortcut(release));
  // The last argument marks the event as an auto-repeat. Holding the keys down must not trigger
  // the search again and again.
  const QKeyEvent repeat(QEvent::KeyPress, c.key, c.modifiers, QString(), true);
  EXPECT_FALSE(page()->handleGlobalSearchShortcut(repeat));

  // Under another route the page leaves every key alone.
  QPointer<HomePage> home = page();
  navigator->pushNamed(QStringLiteral("/elsewhere"));
  // The page must still exist under the new route, or the check below would have nothing to call.
  // The pointer was taken beforehand because page() finds only a visible page.
  ASSERT_TRUE(home);
  EXPECT_FALSE(home->handleGlobalSearchShortcut(press));
}

// Each refused case differs from Ctrl+Shift+F in one respect: Alt is added, Shift is missing, Ctrl
// is missing, or the key is G. A failure therefore points to the condition that broke.
INSTANTIATE_TEST_SUITE_P(
    Keys, HomePageSearchKey,
    ::testing::Values(KeyCase{"ctrl_shift_f", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F, true},
                      KeyCase{"command_shift_f", Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_F, true},
                      KeyCase{"ctrl_alt_shift_f", Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F,
                              false},
                      KeyCase{"ctrl_f", Qt::ControlModifier, Qt::Key_F, false},
                      KeyCase{"shift_f", Qt::ShiftModifier, Qt::Key_F, false},
                      KeyCase{"ctrl_shift_g", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_G, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
