// The workspace window's state holder: the restored place and sidebar, navigation and its
// saving, sidebar changes, and web pages opened for the shell (one at a time, with telemetry).
#include "state/shell/desktop_shell_cubit.h"

#include "config/app_config.h"
#include "services/external/platform_external_link_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"

#include "support/async_wait.h"
#include "support/fake_external_link_service.h"
#include "support/fake_package_info.h"
#include "support/fake_preference_store.h"
#include "support/fake_url_launcher.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakePreferenceStore;

// The owner as the root view passes it, and the key its route is remembered under.
const QString kShellOwner = QStringLiteral("  Ana@Example.com ");
const QString kRouteKey = QStringLiteral("workspace.ana@example.com.route");
// The sidebar keys carry no owner, unlike the route key, so the width and the hidden flag don't
// depend on who is signed in.
const QString kWidthKey = QStringLiteral("desktop.sidebar.width");
const QString kHiddenKey = QStringLiteral("desktop.sidebar.hidden");

// Runs the shell on the real preferences service over a fake store, so the tests check the actual
// keys and stored values. GoogleTest builds a new fixture for each test, so no records carry over.
class DesktopShellCubitTest : public ::testing::Test {
 protected:
  // Each call replaces the store member, so a test that makes a second shell loses sight of the
  // first one's store.
  std::unique_ptr<DesktopShellCubit> make(nlohmann::json stored = nlohmann::json::object()) {
    store = FakePreferenceStore::create(std::move(stored));
    return std::make_unique<DesktopShellCubit>(std::make_shared<SharedPreferencesDesktopPreferencesService>(store),
                                               links, observability, kShellOwner);
  }

  // Null until make() runs or a test sets it, so a test must not script write failures or read
  // values before that.
  std::shared_ptr<FakePreferenceStore> store;
  // Held by the fixture as well as the shell, so a test can still release openings and read events
  // after the shell is destroyed.
  std::shared_ptr<test::FakeExternalLinkService> links = test::FakeExternalLinkService::create();
  std::shared_ptr<test::RecordingObservabilityService> observability = test::RecordingObservabilityService::create();
};

struct RestoreCase {
  const char* name;
  nlohmann::json stored;
  const char* location;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw contents.
void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class DesktopShellRestore : public DesktopShellCubitTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(DesktopShellRestore, startsOnTheOwnersLastRouteOrHomeAndWritesNothing) {
  auto shell = make(GetParam().stored);
  EXPECT_EQ(shell->state().route.location(), QString::fromUtf8(GetParam().location));
  EXPECT_EQ(shell->ownerScope(), QStringLiteral("ana@example.com"));
  // Restoring must not write even when the stored route is rejected: falling back to home leaves
  // the old value in the store.
  EXPECT_EQ(store->writeAttempts(), 0);
}

// The unparsable case differs from a valid route only by its capital H, so matching is
// case-sensitive. The case names become part of the test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    StoredRoutes, DesktopShellRestore,
    ::testing::Values(RestoreCase{"nothingStored", nlohmann::json::object(), "/workspace/home"},
                      RestoreCase{"appRoute", {{"workspace.ana@example.com.route", "/workspace/apps/u/rankings"}},
                                  "/workspace/apps/u/rankings"},
                      RestoreCase{"unparsable", {{"workspace.ana@example.com.route", "/workspace/Home"}},
                                  "/workspace/home"},
                      RestoreCase{"notText", {{"workspace.ana@example.com.route", 42}}, "/workspace/home"},
                      RestoreCase{"anotherOwners", {{"workspace.bea@example.com.route", "/workspace/keywords"}},
                                  "/workspace/home"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SidebarCase {
  const char* name;
  nlohmann::json stored;
  double width;
  bool hidden;
  bool collapsed;
};
void PrintTo(const SidebarCase& c, std::ostream* os) { *os << c.name; }

class DesktopShellSidebarRestore : public DesktopShellCubitTest, public ::testing::WithParamInterface<SidebarCase> {};

TEST_P(DesktopShellSidebarRestore, readsTheSidebarWithinItsLimits) {
  const SidebarCase& c = GetParam();
  auto shell = make(c.stored);
  // Exact comparison of doubles is fine here, because the expected widths are whole numbers that a
  // double holds exactly.
  EXPECT_EQ(shell->state().sidebarWidth, c.width);
  EXPECT_EQ(shell->state().sidebarHidden, c.hidden);
  EXPECT_EQ(shell->state().sidebarCollapsed, c.collapsed);
  EXPECT_EQ(shell->state().externalLinkStatus, ExternalLinkStatus::idle);
  EXPECT_EQ(shell->state().actionSequence, 0);
}

// The width is kept between 224 and 360, with 272 when nothing is stored: 100 is raised to 224 and
// 500.5 is lowered to 360. The cases mix JSON integers and a fraction, so both number forms must
// be readable.
INSTANTIATE_TEST_SUITE_P(
    Stored, DesktopShellSidebarRestore,
    ::testing::Values(SidebarCase{"defaults", nlohmann::json::object(), 272, false, false},
                      SidebarCase{"tooNarrow", {{"desktop.sidebar.width", 100}}, 224, false, false},
                      SidebarCase{"tooWide", {{"desktop.sidebar.width", 500.5}}, 360, false, false},
                      SidebarCase{"flags",
                                  {{"desktop.sidebar.width", 300},
                                   {"desktop.sidebar.hidden", true},
                                   {"desktop.sidebar.collapsed", true}},
                                  300, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopShellCubitTest, navigatingShowsAndSavesANewPlaceOnlyOnce) {
  auto shell = make();
  // The spy is created after the shell, so it counts only changes made from here on.
  QSignalSpy changed(shell.get(), &CubitBase::changed);
  const DesktopRouteBo app{.section = DesktopSectionBo::apps, .appUuid = QStringLiteral("u"),
                           .tab = DesktopTabBo::keywords};
  shell->navigateTo(app);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(shell->state().route, app);
  EXPECT_EQ(store->getString(kRouteKey), QStringLiteral("/workspace/apps/u/keywords"));
  // One attempt for one navigation. The store is read without waiting, so with writes not held the
  // save must have gone through by the time navigateTo returns.
  EXPECT_EQ(store->writeAttempts(), 1);

  // Change the stored value behind the shell's back: a second save would overwrite it.
  ASSERT_TRUE(test::await(store->setString(kRouteKey, QStringLiteral("/workspace/keywords"))));
  shell->navigateTo(app);
  // Another route value for the same place: the keywords section showing the same app and tab.
  shell->navigateTo({.section = DesktopSectionBo::keywords, .appUuid = QStringLiteral("u"),
                     .tab = DesktopTabBo::keywords});
  // Still 1 after three calls: neither the identical route nor the equivalent one is announced.
  EXPECT_EQ(changed.count(), 1);
  // The route shown keeps section apps, so the shell compares places, not route fields, and
  // doesn't swap in the equivalent value.
  EXPECT_EQ(shell->state().route, app);
  // A repeated save would have put /workspace/apps/u/keywords back over this value.
  EXPECT_EQ(store->getString(kRouteKey), QStringLiteral("/workspace/keywords"));
}

TEST_F(DesktopShellCubitTest, aFailedRouteSaveLeavesTheShownPlace) {
  auto shell = make();
  // Must come after make(), which creates the store, and before the navigation whose save is to
  // fail.
  store->failWrites(FakePreferenceStore::WriteFailure::rejected);
  shell->navigateTo({.section = DesktopSectionBo::settings, .settingsSection = SettingsSectionBo::data});
  EXPECT_EQ(shell->state().route.location(), QStringLiteral("/workspace/settings/data"));
  EXPECT_FALSE(store->getString(kRouteKey).has_value());
}

TEST_F(DesktopShellCubitTest, sidebarWidthIsClampedShownEvenWhenUnchangedAndStored) {
  auto shell = make();
  QSignalSpy changed(shell.get(), &CubitBase::changed);
  test::await(shell->setSidebarWidth(500));
  EXPECT_EQ(shell->state().sidebarWidth, 360);
  // The clamped 360 is what gets stored, not the 500 that was asked for.
  EXPECT_EQ(store->getDouble(kWidthKey), 360.0);
  // A drag that keeps pushing past the limit is answered again, so the frame snaps back.
  test::await(shell->setSidebarWidth(400));
  // The second call moves 360 to 360 and is still announced. Skipping equal states, as navigation
  // does, would leave this count at 1.
  EXPECT_EQ(changed.count(), 2);
  test::await(shell->setSidebarWidth(100));
  EXPECT_EQ(shell->state().sidebarWidth, 224);
  EXPECT_EQ(store->getDouble(kWidthKey), 224.0);
}

TEST_F(DesktopShellCubitTest, theSidebarShowsBeforeItIsSavedAndStaysWhenSavingFails) {
  auto shell = make();
  // Holding the write separates showing from saving: the new width must be visible while the save
  // is still pending.
  store->holdWrites(true);
  auto saving = shell->setSidebarWidth(300);
  EXPECT_EQ(shell->state().sidebarWidth, 300);
  EXPECT_FALSE(saving.isReady());
  // Set before the hold is lifted, so the waiting write is the one rejected.
  store->failWrites(FakePreferenceStore::WriteFailure::rejected);
  store->holdWrites(false);
  // The rejected save must still let the task finish, and the shown width isn't rolled back to
  // 272.
  test::await(std::move(saving));
  EXPECT_EQ(shell->state().sidebarWidth, 300);
  EXPECT_FALSE(store->getDouble(kWidthKey).has_value());

  // Writes have to work again here, because the toggle checks read the stored flag.
  store->failWrites(FakePreferenceStore::WriteFailure::none);
  test::await(shell->toggleSidebar());
  EXPECT_TRUE(shell->state().sidebarHidden);
  EXPECT_EQ(store->getBool(kHiddenKey), true);
  test::await(shell->toggleSidebar());
  EXPECT_FALSE(shell->state().sidebarHidden);
  // Showing the sidebar again stores an explicit false; the key isn't removed.
  EXPECT_EQ(store->getBool(kHiddenKey), false);
}

TEST_F(DesktopShellCubitTest, clearingThePendingActionIsAnnouncedEvenWhenNoneIsPending) {
  auto shell = make();
  // A successful opening is what leaves an action pending, so this sets up something to clear.
  test::await(shell->openExternal(DesktopActionBo::documentation, QUrl(QStringLiteral("https://q.test/documentation/"))));
  ASSERT_EQ(shell->state().pendingAction, DesktopActionBo::documentation);
  // Created after the opening, so the changes announced by the opening itself aren't counted.
  QSignalSpy changed(shell.get(), &CubitBase::changed);
  shell->clearPendingAction();
  EXPECT_FALSE(shell->state().pendingAction.has_value());
  shell->clearPendingAction();
  // Two clears give two signals, although the second finds nothing pending.
  EXPECT_EQ(changed.count(), 2);
}

struct OpenCase {
  const char* name;
  DesktopActionBo action;
  const char* source;  // of publicGuideOpened; nullptr when nothing is recorded
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class DesktopShellOpen : public DesktopShellCubitTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DesktopShellOpen, aSuccessfulOpeningEndsLoadedWithTheActionPending) {
  const OpenCase& c = GetParam();
  auto shell = make();
  const QUrl page(QStringLiteral("https://q.test/page/"));
  test::await(shell->openExternal(c.action, page));
  const DesktopShellState& s = shell->state();
  EXPECT_EQ(s.externalLinkStatus, ExternalLinkStatus::loaded);
  EXPECT_EQ(s.pendingAction, c.action);
  EXPECT_EQ(s.externalAction, c.action);
  EXPECT_EQ(s.externalDestination, page);
  // The sequence starts at 0 and goes up by one for an opening, so a listener can tell two
  // openings of the same action apart.
  EXPECT_EQ(s.actionSequence, 1);
  EXPECT_FALSE(s.error.has_value());
  EXPECT_EQ(links->requested(), QList<QUrl>{page});
  // For these actions the event list must be completely empty, not just free of publicGuideOpened.
  if (!c.source) {
    EXPECT_TRUE(observability->productEvents().isEmpty());
    return;
  }
  // An ASSERT, because first() on an empty list is undefined behaviour; the test has to stop here
  // if nothing was recorded.
  ASSERT_EQ(observability->productEvents().size(), 1);
  EXPECT_EQ(observability->productEvents().first(),
            (test::RecordingObservabilityService::ProductEvent{AppProductEvent::publicGuideOpened,
                                                               Json{{"source", c.source}}}));
}

// The recorded source isn't always the action's name: support is reported as "help". Opening the
// store or feedback records nothing.
INSTANTIATE_TEST_SUITE_P(Actions, DesktopShellOpen,
                         ::testing::Values(OpenCase{"documentation", DesktopActionBo::documentation, "documentation"},
                                           OpenCase{"support", DesktopActionBo::support, "help"},
                                           OpenCase{"openStore", DesktopActionBo::openStore, nullptr},
                                           OpenCase{"feedback", DesktopActionBo::feedback, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopShellCubitTest, aFailedOpeningEndsInErrorAndKeepsThePendingAction) {
  auto shell = make();
  // This opening succeeds first, so there is a pending action for the failed one to leave alone.
  test::await(shell->openExternal(DesktopActionBo::support, QUrl(QStringLiteral("https://q.test/help/"))));
  const AppError unsafe = AppError::validation(QStringLiteral("El enlace no es seguro."));
  links->answer(Failure{unsafe});
  test::await(shell->openExternal(DesktopActionBo::documentation, QUrl(QStringLiteral("http://q.test/"))));
  EXPECT_EQ(shell->state().externalLinkStatus, ExternalLinkStatus::error);
  EXPECT_EQ(shell->state().error, unsafe);
  // A failed opening counts as well: 1 for support, 2 for documentation.
  EXPECT_EQ(shell->state().actionSequence, 2);
  // The two action fields part ways after a failure: pendingAction stays with the last page that
  // opened, while externalAction names the last one tried.
  EXPECT_EQ(shell->state().pendingAction, DesktopActionBo::support);
  EXPECT_EQ(shell->state().externalAction, DesktopActionBo::documentation);
  EXPECT_EQ(observability->count(AppProductEvent::publicGuideOpened), 1) << "only the page that opened counts";

  // The next opening starts without the old error.
  links->answer(Success{});
  // Holding the opening makes the loading state visible; without it the call could be finished
  // before the checks below.
  links->holdOpenings(true);
  auto next = shell->openExternal(DesktopActionBo::openStore, QUrl(QStringLiteral("https://q.test/x")));
  EXPECT_EQ(shell->state().externalLinkStatus, ExternalLinkStatus::loading);
  // The error is cleared when the opening starts, not when it succeeds.
  EXPECT_FALSE(shell->state().error.has_value());
  links->releaseNextOpening();
  test::await(std::move(next));
  EXPECT_EQ(shell->state().actionSequence, 3);
}

TEST_F(DesktopShellCubitTest, aSecondOpeningWhileOneIsLoadingIsDropped) {
  auto shell = make();
  links->holdOpenings(true);
  const QUrl first(QStringLiteral("https://q.test/documentation/"));
  auto opening = shell->openExternal(DesktopActionBo::documentation, first);
  // This wait ends while the first opening is still held, so the second call must return at once
  // and not queue behind it.
  test::await(shell->openExternal(DesktopActionBo::support, QUrl(QStringLiteral("https://q.test/help/"))));
  EXPECT_EQ(links->requested().size(), 1);
  // The dropped call leaves no trace in the state: the action is still that of the first opening.
  EXPECT_EQ(shell->state().externalAction, DesktopActionBo::documentation);

  links->releaseNextOpening();
  test::await(std::move(opening));
  // Only the first opening moved the sequence; a dropped call doesn't count, unlike a failed one.
  EXPECT_EQ(shell->state().actionSequence, 1);
  EXPECT_EQ(shell->state().externalDestination, first);
  EXPECT_EQ(shell->state().pendingAction, DesktopActionBo::documentation);
}

// Under the sanitizer build this also shows the opening never touches a deleted holder.
TEST_F(DesktopShellCubitTest, anOpeningEndingAfterTheWorkspaceWentChangesNothing) {
  // A pointer, not a local object, so the shell can be destroyed in the middle of the test.
  auto shell = make();
  links->holdOpenings(true);
  auto opening = shell->openExternal(DesktopActionBo::support, QUrl(QStringLiteral("https://q.test/help/")));
  // The shell is closed and destroyed while the opening is still held, so the coroutine resumes
  // with no shell left. After the wait it may only use what it keeps alive itself.
  shell->close();
  shell.reset();
  links->releaseNextOpening();
  // The task must still run to its end; the event below is recorded after the shell has gone.
  test::await(std::move(opening));
  EXPECT_EQ(observability->count(AppProductEvent::publicGuideOpened), 1) << "the page did open";
}

struct StoreCase {
  const char* name;
  std::optional<QString> id;
  std::optional<QString> country;
  const char* url;  // nullptr when nothing opens
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class DesktopShellAppStore : public DesktopShellCubitTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(DesktopShellAppStore, opensTheStorePageOfANumericIdOnly) {
  const StoreCase& c = GetParam();
  auto shell = make();
  test::await(shell->openAppStore(c.id, c.country));
  // A refused id never reaches the link service, and the status stays idle instead of turning to
  // error.
  if (!c.url) {
    EXPECT_TRUE(links->requested().isEmpty());
    EXPECT_EQ(shell->state().externalLinkStatus, ExternalLinkStatus::idle);
    return;
  }
  EXPECT_EQ(links->requested(), QList<QUrl>{QUrl(QString::fromUtf8(c.url))});
  // A store page ends in the same state as openExternal with openStore, including the pending
  // action.
  EXPECT_EQ(shell->state().externalAction, DesktopActionBo::openStore);
  EXPECT_EQ(shell->state().pendingAction, DesktopActionBo::openStore);
}

// A country is used only when it has two letters, in lower case: ES gives /es/, while esp and a
// missing country fall back to /us/. The id must be ASCII digits from start to end. The line-break
// case catches patterns whose end anchor also matches before a final newline, and the last case
// uses Arabic-Indic digits, which Unicode-aware digit checks accept.
INSTANTIATE_TEST_SUITE_P(
    Ids, DesktopShellAppStore,
    ::testing::Values(
        StoreCase{"countryLowerCased", QStringLiteral("42"), QStringLiteral("ES"), "https://apps.apple.com/es/app/id42"},
        StoreCase{"threeLetterCountry", QStringLiteral("42"), QStringLiteral("esp"), "https://apps.apple.com/us/app/id42"},
        StoreCase{"noCountry", QStringLiteral("42"), std::nullopt, "https://apps.apple.com/us/app/id42"},
        StoreCase{"lettersInId", QStringLiteral("12ab"), QStringLiteral("es"), nullptr},
        StoreCase{"noId", std::nullopt, QStringLiteral("es"), nullptr},
        StoreCase{"emptyId", QString(), QStringLiteral("es"), nullptr},
        StoreCase{"idWithLineBreak", QStringLiteral("42\n"), QStringLiteral("es"), nullptr},
        StoreCase{"otherScriptDigits", QStringLiteral("\u0664\u0662"), QStringLiteral("es"), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The store page passes the real allow-list and reaches the browser.
TEST_F(DesktopShellCubitTest, theStorePageIsOnAnAllowedHost) {
  auto launcher = test::FakeUrlLauncher::create();
  // The real link service replaces the fake here, with only the launcher and package info faked,
  // so the address must pass the service's own checks.
  auto platformLinks = std::make_shared<PlatformExternalLinkService>(
      AppConfig::forWebHost(QStringLiteral("quorvanta.test"), QStringLiteral("Ykjjl8b1hOgBi0oFe7FaO58L9I/AD1YlGYwYx+bA91E=")),
      launcher, std::make_shared<test::FakePackageInfo>());
  // Set by hand because make() would wire in the fake links.
  store = FakePreferenceStore::create();
  DesktopShellCubit shell(std::make_shared<SharedPreferencesDesktopPreferencesService>(store), platformLinks,
                          observability, kShellOwner);
  test::await(shell.openAppStore(QStringLiteral("42"), QStringLiteral("ES")));
  EXPECT_EQ(shell.state().externalLinkStatus, ExternalLinkStatus::loaded);
  // The launcher is the last step before the browser, so this shows the address arrives there
  // unchanged.
  EXPECT_EQ(launcher->opened(), QList<QUrl>{QUrl(QStringLiteral("https://apps.apple.com/es/app/id42"))});
}

}  // namespace
}  // namespace qv
