// What a new user meets in the first minutes, over the real home page: demo apps opened from their
// cards show their own overview (the program's demo services answering within one turn), a write
// held back in demo mode opens its dialog once the new workspace has loaded the app's market,
// the switch's notice stays on screen, a selection asks for its market contexts once, the
// keyboard reaches menus (Shift+F10 on a row, Escape), menu labels are never cut, and toasts keep
// off a sheet.
#include "home_fixture.h"

#include "state/experience/experience_cubit.h"
#include "views/components/qv_context_menu.h"
#include "views/components/qv_context_menu_row.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_right_edge_surface.h"
#include "views/portfolio/portfolio_home.h"
#include "views/shell/app_sidebar.h"
#include "views/shell/sidebar_app_row.h"

#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;

// Answers are scripted first, then open() shows the workspace, then settle() runs what is queued.
// Scripts for the normal mode also matter to tests that open in demo mode, because a held-back
// write ends in a normal workspace built over the same services.
class HomeFirstMinutesTest : public HomeFixture {
 protected:
  // services() creates a mode's set on first use and returns that same set afterwards. Answers
  // given here before open() therefore reach the holders that modeWorkspace() builds later, since
  // both share the scripted objects.
  test::ModeServices& normal() { return services(ExperienceMode::normal); }

  // The normal workspace opens on app "a" with one market.
  void scriptNormalApp() {
    normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
    normal().research->contextsAnswers.insert(QStringLiteral("a"),
                                              Success{QList<MarketContextBo>{test::contextBo(QStringLiteral("ctx-a"))}});
    // The remembered item has to be in the store before a normal workspace exists, so that "a" is
    // the selection its first load settles on.
    ASSERT_TRUE(test::await(store->setString(QString::fromStdString(test::kLastItemKey), QStringLiteral("a"))));
  }

  // Counts exact entries in the research log since the test began, so a later step has to expect
  // the running total. The const_cast is needed because services() may insert a mode's set and so
  // cannot be const.
  int contextRequests(const QString& item) const {
    int count = 0;
    for (const QString& call : const_cast<HomeFirstMinutesTest*>(this)->normal().research->calls)
      count += call == QStringLiteral("contexts tracked ") + item;
    return count;
  }

  // Moves the shell's route and pushes nothing on the navigator, so the same page and holders
  // carry over from one opened card to the next.
  void showHome() {
    holder<DesktopShellCubit>().navigateTo({.section = DesktopSectionBo::home,
                                            .appUuid = std::nullopt,
                                            .tab = DesktopTabBo::overview,
                                            .settingsSection = SettingsSectionBo::general});
    settle();
  }
};

TEST_F(HomeFirstMinutesTest, eachDemoAppOpenedFromItsCardTwiceInARowShowsItsOwnOverview) {
  // Must be set before open(): modeWorkspace() reads the flag while it builds the mode's holders,
  // and a later change would not reach them.
  realDemoServices = true;
  open(ExperienceMode::demo);
  // A copy, because opening the cards below can replace the state this list comes from while the
  // loop is still walking it.
  const QList<PortfolioItemBo> items = portfolio().state().overview.items;
  int opened = 0;
  for (const PortfolioItemBo& item : items) {
    if (item.type != PortfolioItemType::tracked) continue;
    // The second round opens the same app straight after the first. It catches an overview that
    // shows only when the opened app differs from the one before.
    for (int round = 0; round < 2; ++round) {
      showHome();
      // The home view and its cards are looked up again in each round, so no pointer is kept
      // across a navigation that may rebuild them.
      auto* home = page()->findChild<PortfolioHome*>();
      ASSERT_TRUE(home);
      PortfolioEntryCard* card = nullptr;
      for (PortfolioEntryCard* each : home->cards())
        if (each->item().uuid == item.uuid) card = each;
      ASSERT_TRUE(card) << item.name.toStdString();
      QTest::mouseClick(card, Qt::LeftButton);
      settle();
      // Work scheduled on the virtual clock falls due only when the clock is advanced. The
      // settle() after it then runs what that work queued.
      clock.advance(std::chrono::seconds(5));
      settle();

      const AppContextState& contexts = holder<AppContextCubit>().state();
      ASSERT_TRUE(contexts.active) << item.name.toStdString() << " round " << round;
      EXPECT_EQ(contexts.ownerItemUuid, item.uuid);
      const AppOverviewState& overview = holder<AppOverviewCubit>().state();
      ASSERT_TRUE(overview.overview) << item.name.toStdString() << " round " << round;
      // The store id ties the overview to the card that was clicked. An overview left over from
      // the previous app would be present too, but would fail here.
      EXPECT_EQ(overview.overview->storeAppId, item.storeAppId) << item.name.toStdString() << " round " << round;
      EXPECT_EQ(overview.overview->storefront, contexts.active->storefront);
    }
    ++opened;
  }
  // Without this count an overview with no tracked items would skip the whole loop and pass. Two
  // apps are the least that can show each one getting its own data.
  EXPECT_GE(opened, 2);
}

// One guarded write and the surface it should end in. The name becomes the suffix of the generated
// test, so it may hold only letters, digits and underscores.
struct HeldWrite {
  const char* name;
  PremiumFeature feature;
  bool dataDialog;  // the data dialog, else the add-keywords sheet
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures;
// without it the struct would be dumped as raw bytes.
void PrintTo(const HeldWrite& c, std::ostream* os) { *os << c.name; }

class HomeHeldWrite : public HomeFirstMinutesTest, public ::testing::WithParamInterface<HeldWrite> {};

TEST_P(HomeHeldWrite, replaysIntoItsDialogOnceTheNewWorkspaceHasTheAppsMarketAndShowsTheSwitchNotice) {
  scriptNormalApp();
  // The market answers late: the portfolio's first load is over well before it.
  normal().research->contextsGate.hold(true);
  open(ExperienceMode::demo);
  bool ranInDemo = false;
  // On the demo page the action's lambda is not run. The feature is kept as pending and the
  // experience switches to normal, where the new page acts on the feature itself; ranInDemo would
  // expose a write that ran too early.
  detach(page()->runGuarded(GetParam().feature, QStringLiteral("test"), [&ranInDemo] { ranInDemo = true; }));
  settle();
  // processEvents() does not deliver the deferred deletions here, so the retired demo page is
  // removed explicitly. The next settle() runs whatever its removal queued.
  test::deleteRetiredWidgets();
  settle();
  ASSERT_TRUE(page());
  EXPECT_FALSE(ranInDemo);
  EXPECT_EQ(holder<ExperienceCubit>().state().mode, ExperienceMode::normal);
  // The notice is on the new workspace's overlay, after the old one went.
  ASSERT_TRUE(toast(QStringLiteral("experience-mode")));
  EXPECT_EQ(toast(QStringLiteral("experience-mode"))->params().message,
            QStringLiteral("Has pasado a modo Normal para trabajar con tus datos."));
  // A missing market is not reported while its request is still open: neither warning nor dialog
  // may appear until the gate is released.
  EXPECT_FALSE(toast(QStringLiteral("keywords-require-context")));
  EXPECT_FALSE(toast(QStringLiteral("data-context")));
  EXPECT_FALSE(host().modalId());
  EXPECT_FALSE(page()->keywordBatchSheet());

  normal().research->contextsGate.hold(false);
  settle();
  EXPECT_FALSE(toast(QStringLiteral("keywords-require-context")));
  EXPECT_FALSE(toast(QStringLiteral("data-context")));
  // The two outcomes are looked up in different places: the data dialog is a modal of the overlay
  // host, while the add-keywords sheet belongs to the page.
  if (GetParam().dataDialog) {
    EXPECT_EQ(host().modalId(), QStringLiteral("data-portability"));
  } else {
    EXPECT_TRUE(page()->keywordBatchSheet());
  }
  // The pending feature is cleared once the replay has used it; if it stayed set, the write would
  // still be waiting to run.
  EXPECT_FALSE(holder<ExperienceCubit>().state().pendingFeature);
}

INSTANTIATE_TEST_SUITE_P(Writes, HomeHeldWrite,
                         ::testing::Values(HeldWrite{"add_keywords", PremiumFeature::addKeyword, false},
                                           HeldWrite{"copy_keywords", PremiumFeature::copyKeywords, false},
                                           HeldWrite{"data", PremiumFeature::backup, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike scriptNormalApp(), this scripts no contexts answer for "a". The app is selected but gets
// no active market, so the held write has to end in a message rather than wait on.
TEST_F(HomeFirstMinutesTest, aHeldWriteForAnAppWithoutAMarketSaysWhyItCannotRun) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  ASSERT_TRUE(test::await(store->setString(QString::fromStdString(test::kLastItemKey), QStringLiteral("a"))));
  open(ExperienceMode::demo);
  detach(page()->runGuarded(PremiumFeature::addKeyword, QStringLiteral("test"), [] {}));
  settle();
  test::deleteRetiredWidgets();
  settle();
  ASSERT_TRUE(toast(QStringLiteral("keywords-require-context")));
  EXPECT_EQ(toast(QStringLiteral("keywords-require-context"))->params().message,
            QStringLiteral("Selecciona una app y un mercado para añadir keywords."));
}

TEST_F(HomeFirstMinutesTest, aSelectionAsksForItsMarketContextsOnceWithTheKeywordTableShown) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a", "b"})};
  for (const char* app : {"a", "b"}) {
    MarketContextBo context = test::contextBo(QStringLiteral("ctx-") + QLatin1String(app));
    // The context must name its own app as owner: workspaceLoadRequest() gives nothing for a
    // context whose owner is not the selected item.
    context.ownerUuid = QString::fromLatin1(app);
    normal().research->contextsAnswers.insert(QString::fromLatin1(app), Success{QList<MarketContextBo>{context}});
  }
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  settle();
  // Here the route and the selection both name "a". A count of 2 would mean that two parts of the
  // page had each asked for the same contexts.
  EXPECT_EQ(contextRequests(QStringLiteral("a")), 1);
  EXPECT_EQ(holder<KeywordsCubit>().state().destinations.size(), 1);

  SidebarAppRow* row = page()->sidebarView()->appRow(QStringLiteral("b"));
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton);
  settle();
  EXPECT_EQ(holder<AppContextCubit>().state().ownerItemUuid, QStringLiteral("b"));
  EXPECT_EQ(contextRequests(QStringLiteral("b")), 1);
}

TEST_F(HomeFirstMinutesTest, shiftF10OnAFocusedAppRowOpensThatAppsMenuAndEscapeClosesEachMenu) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a", "b"})};
  open();
  SidebarAppRow* row = page()->sidebarView()->appRow(QStringLiteral("b"));
  ASSERT_TRUE(row);
  // Focus is given without a click, since a click would also select the row.
  row->setFocus(Qt::TabFocusReason);
  settle();
  QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
  settle();
  ASSERT_TRUE(menu());
  QStringList ids;
  for (const QvMenuItem& item : menu()->params().items) ids << item.id;
  // The menus are told apart by their entries: "pause" belongs to the app's menu and "sidebar" to
  // the workspace's.
  EXPECT_TRUE(ids.contains(QStringLiteral("pause"))) << ids.join(',').toStdString();
  EXPECT_FALSE(ids.contains(QStringLiteral("sidebar"))) << "the workspace menu opened instead";

  QTest::keyClick(row, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(menu()) << "Escape closes the app menu";

  page()->showAddMenu(QPoint(200, 200));
  settle();
  ASSERT_TRUE(menu());
  // focusWidget() is null when nothing has the focus, and keyClick() needs a widget, so the key
  // then goes to the window.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(menu()) << "Escape closes the add menu";
}

TEST_F(HomeFirstMinutesTest, theMenuKeysAfterAClickOnAnAppRowOpenThatAppsMenu) {
  // Only "b" is paused: its menu offers "Reanudar".
  PortfolioOverviewBo overview = test::overviewOf({"a", "b"});
  overview.items[1].paused = true;
  normal().portfolio->refreshAnswer = Success{overview};
  open();
  const struct {
    const char* key;
    Qt::Key code;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}, {"Menu", Qt::Key_Menu, Qt::NoModifier}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.key);
    SidebarAppRow* row = page()->sidebarView()->appRow(QStringLiteral("b"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    ASSERT_EQ(portfolio().state().selectedItemUuid, QStringLiteral("b"));
    // The row is fetched again because the selection may have rebuilt the sidebar since the click.
    row = page()->sidebarView()->appRow(QStringLiteral("b"));
    // The key below goes to whichever widget has the focus, so this has to hold for the test to
    // say anything about the row.
    ASSERT_EQ(QApplication::focusWidget(), row) << "the clicked row has the focus";
    QTest::keyClick(QApplication::focusWidget(), key.code, key.modifiers);
    settle();
    ASSERT_TRUE(menu());
    QStringList labels;
    for (const QvMenuItem& item : menu()->params().items) labels << item.label;
    EXPECT_TRUE(labels.contains(QStringLiteral("Reanudar"))) << labels.join(',').toStdString();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
    settle();
    ASSERT_FALSE(menu());
  }
}

TEST_F(HomeFirstMinutesTest, everyMenuLabelShowsWholeAtItsMenusWidth) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  open();
  // The lambda returns nothing because ASSERT_TRUE needs a void function; a failed one leaves the
  // lambda only, and the test goes on with the next menu.
  const auto check = [this](const char* which) {
    ASSERT_TRUE(menu()) << which;
    EXPECT_GE(menu()->width(), 190) << which;
    // naturalWidth() is what the item needs for its whole label, so a row at least that wide has
    // no reason to cut it.
    for (QvContextMenuRow* row : menu()->rows()) {
      EXPECT_GE(row->width(), QvContextMenuRow::naturalWidth(row->params().item))
          << which << ": " << row->params().item.label.toStdString();
      EXPECT_TRUE(row->toolTip().isEmpty());
    }
  };
  page()->showWorkspaceMenu();
  settle();
  check("workspace");
  page()->showAppMenu(QStringLiteral("a"));
  settle();
  check("app");
  page()->showAddMenu(QPoint(40, 40));
  settle();
  check("add");
  page()->showProfileMenu();
  settle();
  check("profile");
}

TEST_F(HomeFirstMinutesTest, toastsKeepOffASheetThatCoversTheirCorner) {
  open();
  auto* content = new QWidget();
  content->setMinimumHeight(200);
  QvModalPresenter* sheet = QvRightEdgeSurface::present(page(), content, 420, QStringLiteral("testSurface"),
                                                        QStringLiteral("Cerrar"));
  ASSERT_TRUE(sheet);
  host().showToast({.id = QStringLiteral("one"), .message = QStringLiteral("Primer aviso"), .tone = QvToastTone::danger});
  host().showToast({.id = QStringLiteral("two"), .message = QStringLiteral("Segundo aviso con más texto"),
                    .tone = QvToastTone::info});
  settle();
  clock.advance(std::chrono::seconds(1));
  settle();
  // The sheet's card and the toasts have different parents, so both rectangles are mapped to the
  // window before they are compared.
  const QRect card(sheet->card()->mapTo(&window, QPoint()), sheet->card()->size());
  for (const char* id : {"one", "two"}) {
    QvToast* shown = toast(QString::fromLatin1(id));
    ASSERT_TRUE(shown);
    const QRect placed(shown->mapTo(&window, QPoint()), shown->size());
    EXPECT_FALSE(placed.intersects(card)) << id;
    // A toast pushed out of the window would also miss the card, so it has to lie wholly inside
    // the window as well.
    EXPECT_TRUE(window.rect().contains(placed)) << id;
  }
  sheet->closeModal();
  settle();
}

}  // namespace
}  // namespace qv
