// The app search dialog over the home page's real portfolio holder and scripted services: how it
// opens and closes, what the result area, the rows and the footer show through a search's two
// phases, paging and the retry cooldown on the virtual clock, the inline add panel, the link and
// catalogue rules of "País", and "Añadir" in demo mode.
#include "app_search_fixture.h"

#include "l10n/app_localizations_context.h"
#include "views/components/qv_shimmer.h"
#include "views/portfolio/app_search_skeleton.h"
#include "views/portfolio/elided_text_label.h"

#include "support/pixel_checks.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <cstdlib>
#include <functional>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::AppSearchFixture;
using test::manyApps;
using test::resultKey;
using test::storeApp;
using test::storePage;

// It adds nothing to the fixture. It gives the plain tests their suite name and serves as the base
// of the closing and catalogue suites below.
class AppSearchDialogTest : public AppSearchFixture {};

TEST_F(AppSearchDialogTest, opensOnceOnItsOwnSheetAtTheBottomCentreWithTheSearchFieldFocused) {
  open();
  // The reference points at the live dialog and is good only while this sheet is open; tests that
  // close and reopen the search ask dialog() again.
  AppSearchDialog& shown = openSearch();

  EXPECT_TRUE(portfolio().state().searchOpen);
  // 1000 wide and 80 % of the 1280 × 800 window, standing on its bottom edge, centred.
  EXPECT_EQ(sheet()->card()->geometry(), QRect(140, 160, 1000, 640));
  EXPECT_FALSE(host().modal()) << "not the overlay host's modal";
  EXPECT_TRUE(shown.searchInput()->hasFocus());
  EXPECT_EQ(shown.searchInput()->placeholderText(), QStringLiteral("Nombre, desarrollador, URL o ID de Apple"));
  EXPECT_FALSE(shown.demoNotice()->isVisible());

  // A second request while it is open does nothing.
  EXPECT_FALSE(pressSearchKey());
  settle();
  // The count alone would not notice a sheet that was closed and replaced, so the dialog is also
  // compared with the first one.
  EXPECT_EQ(shownSheets(), 1);
  EXPECT_EQ(sheet()->findChild<AppSearchDialog*>(), &shown);
}

TEST_F(AppSearchDialogTest, aLowWindowGivesTheContentItsMinimumHeightAndScrollsIt) {
  open();
  window.resize(900, 500);
  settle();
  openSearch();
  // The window is narrower than 1000, so the card takes its full width of 900. The height is 0.8 *
  // 500 = 400, which leaves 100 above it.
  EXPECT_EQ(sheet()->card()->geometry(), QRect(0, 100, 900, 400));
  // The content is not squeezed into the low card. It keeps its minimum height, and the sheet's
  // own scroll area makes up the difference.
  EXPECT_GE(sheet()->scrollArea()->widget()->height(), AppSearchSheet::kMinContentHeight);
  EXPECT_GT(sheet()->scrollArea()->verticalScrollBar()->maximum(), 0);
}

// A laptop window, also as the client area under a window manager's title bar: the card keeps
// its sides, the whole dialog shows at once inside the card's insets (nothing of the content
// scrolls away) and only the result list scrolls, in the states that stack the most lines: the
// skeleton under a link notice and the footer's spinner, and a saved page whose refresh failed,
// with the status, the pager, the error and "Reintentar". In demo mode, where a new user starts,
// the demo notice stands above them too.
class AppSearchSheetFitTest : public AppSearchFixture, public testing::WithParamInterface<ExperienceMode> {};

TEST_P(AppSearchSheetFitTest, theWholeDialogFitsALaptopWindowAboveItsBottomInset) {
  struct State {
    const char* name;
    std::function<void()> enter;
  };
  test::ModeServices& fakes = services(GetParam());
  // A store link serves as the query because it also brings up the notice line, which makes the
  // stack of lines above the result area higher.
  const QString link = QStringLiteral("https://apps.apple.com/es/app/notas/id123456789");
  // The states run in this order for each window size. Both gates and answers stay as the previous
  // state left them, so a state has to set the ones it relies on.
  const State states[] = {
      {"skeleton-under-notice",
       [&] {
         // With both gates held neither phase can answer, so the skeleton and the spinner stay for
         // as long as the layout is being measured.
         fakes.portfolio->localSearchGate.hold(true);
         fakes.portfolio->refreshSearchGate.hold(true);
         search(link);
         ASSERT_EQ(dialog().resultArea()->currentWidget(), dialog().skeleton());
         ASSERT_TRUE(dialog().noticeLabel()->isVisible());
       }},
      {"failed-refresh-of-a-saved-page",
       [&] {
         // The first state left both gates held; without releasing them this search would stop at
         // the skeleton.
         fakes.portfolio->localSearchGate.hold(false);
         fakes.portfolio->refreshSearchGate.hold(false);
         // Page 2 of 120 apps makes the pager visible, and the failing refresh adds the error and
         // the retry button beneath the saved rows.
         fakes.portfolio->localPageAnswer = Success{storePage(manyApps(50, 2), 120, 2)};
         fakes.portfolio->refreshPageAnswer = Failure{test::retryableError(30s)};
         search(QStringLiteral("juegos"));
         ASSERT_TRUE(dialog().retryButton()->isVisible());
         ASSERT_TRUE(dialog().pager()->isVisible());
       }},
  };
  open(GetParam());
  const bool demo = GetParam() == ExperienceMode::demo;
  for (const QSize size : {QSize(1280, 820), QSize(1280, 780), QSize(1024, 680)}) {
    window.resize(size);
    settle();
    for (const State& state : states) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " " << state.name);
      // The sheet is opened anew for each state and closed at the end of the round, so no text or
      // result of one state reaches the next.
      openSearch();
      state.enter();
      // An assertion that fails inside enter() ends just that lambda, so the checks below run in
      // any case.
      AppSearchDialog& shown = dialog();
      EXPECT_EQ(shown.demoNotice()->isVisible(), demo);
      QWidget* card = sheet()->card();
      ASSERT_TRUE(test::liesInside(*card, window, window.rect()));
      // The height follows the window: with the 80 % seen in the first test, 820 gives 656, 780
      // gives 624 and 680 gives 544.
      EXPECT_EQ(card->height(), qRound(size.height() * AppSearchSheet::kHeightFraction));
      // A maximum of 0 means that the sheet's outer area has nothing to scroll; the list inside
      // the result area may still do so.
      EXPECT_EQ(sheet()->scrollArea()->verticalScrollBar()->maximum(), 0);
      // The card's own geometry is relative to its parent, so it is mapped to the window, the
      // frame of reference used for the parts.
      const QRect cardRect(card->mapTo(&window, QPoint()), card->size());
      for (QWidget* part : {shown.findChild<QWidget*>(QStringLiteral("app-search-title")), static_cast<QWidget*>(shown.searchInput()),
                            static_cast<QWidget*>(shown.storefrontSelect()), shown.findChild<QWidget*>(QStringLiteral("app-search-footer"))})
        EXPECT_TRUE(test::liesInside(*part, window, cardRect, AppSearchSheet::kInsets));
      // Which of these widgets shows depends on the state: the spinner while a search runs, the
      // retry button and the pager after the failed refresh. Hidden ones have no place to check.
      for (QWidget* last : {static_cast<QWidget*>(shown.retryButton()), shown.pager(), shown.statusSpinner()})
        if (last->isVisible()) EXPECT_TRUE(test::liesInside(*last, window, cardRect, AppSearchSheet::kInsets));
      // The fixed lines must not use up the whole card; the list has to keep some height.
      EXPECT_GT(shown.resultArea()->height(), 0);
      // Mode, state and size are all in the name, so the twelve pictures, two modes by three sizes
      // by two states, do not overwrite each other.
      test::saveScreenShot(test::screenImage(window),
                           QStringLiteral("app_search_%1_%2_%3x%4")
                               .arg(demo ? "demo" : "normal", state.name)
                               .arg(size.width())
                               .arg(size.height()));
      sheet()->closeSheet();
      settle();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, AppSearchSheetFitTest, testing::Values(ExperienceMode::normal, ExperienceMode::demo),
                         [](const testing::TestParamInfo<ExperienceMode>& info) {
                           // The suffix becomes part of the test's name, where GoogleTest accepts
                           // letters, digits and underscores, and it has to differ between the
                           // values.
                           return std::string(info.param == ExperienceMode::demo ? "demo" : "normal");
                         });

TEST_F(AppSearchDialogTest, aClickOutsideTheCardClosesItAndResetsTheSearchAClickInsideDoesNot) {
  normal().portfolio->localPageAnswer = Success{storePage({storeApp("1")})};
  open();
  openSearch();
  search(QStringLiteral("notas"));
  ASSERT_EQ(portfolio().state().searchResults.size(), 1);

  // The title's blank space is inside the card.
  QWidget* title = dialog().findChild<QLabel*>(QStringLiteral("app-search-title"));
  // The point lies 4 px from the right end of the label, behind its text, so the click lands on
  // the card without reaching a control.
  clickWindowAt(title->mapTo(&window, QPoint(title->width() - 4, title->height() / 2)));
  ASSERT_TRUE(sheet());

  // In the default window the card starts at (140, 160), so (20, 20) is well outside it.
  clickWindowAt(QPoint(20, 20));
  // A closed widget is not destroyed at once. Its deletion has to be carried out before sheet()
  // can be expected to find nothing.
  test::deleteRetiredWidgets();
  EXPECT_FALSE(sheet());
  const PortfolioState& state = portfolio().state();
  EXPECT_FALSE(state.searchOpen);
  EXPECT_TRUE(state.searchQuery.isEmpty());
  EXPECT_TRUE(state.searchResults.isEmpty());
  EXPECT_EQ(state.searchStatus, PortfolioSearchStatus::idle);
  EXPECT_TRUE(pressSearchKey()) << "the open flag was cleared";
}

// Three ways to the same end. The last one starts at the portfolio's state and not in the dialog,
// so the sheet has to follow the state as well as change it.
enum class CloseWay { closeButton, escape, searchClosedElsewhere };

class AppSearchClosing : public AppSearchDialogTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(AppSearchClosing, endsTheSearchClearsTheFlagAndOpensEmptyAgain) {
  normal().portfolio->localPageAnswer = Success{storePage({storeApp("1")})};
  open();
  openSearch();
  // The text is typed but the search is not run, so a request is still pending when the dialog
  // closes.
  type(QStringLiteral("notas"));
  switch (GetParam()) {
    case CloseWay::closeButton:
      press(dialog().closeButton());
      break;
    case CloseWay::escape:
      QTest::keyClick(dialog().searchInput(), Qt::Key_Escape);
      break;
    case CloseWay::searchClosedElsewhere:
      // The workspace's close action (Ctrl+W) closes the portfolio's search.
      portfolio().closeSearch();
      break;
  }
  settle();
  test::deleteRetiredWidgets();

  EXPECT_FALSE(sheet());
  EXPECT_FALSE(portfolio().state().searchOpen);
  // The pending search was abandoned with it.
  letSearchRun();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("searchAppsPage")), 0);
  EXPECT_TRUE(portfolio().state().searchResults.isEmpty());
  EXPECT_TRUE(pressSearchKey());
  settle();
  ASSERT_TRUE(sheet());
  EXPECT_TRUE(dialog().searchInput()->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AppSearchClosing,
                         ::testing::Values(CloseWay::closeButton, CloseWay::escape, CloseWay::searchClosedElsewhere),
                         [](const auto& info) {
                           switch (info.param) {
                             case CloseWay::closeButton: return std::string("the_close_button");
                             case CloseWay::escape: return std::string("escape");
                             case CloseWay::searchClosedElsewhere: return std::string("the_search_closed_elsewhere");
                           }
                           // The switch covers each enumerator, but an enum can hold other values
                           // as far as the language goes, so the function still needs a return at
                           // its end.
                           return std::string();
                         });

TEST_F(AppSearchDialogTest, theSheetGoesWithTheWorkspaceThatOpenedIt) {
  open();
  openSearch();
  // The QPointer turns null when the old sheet is destroyed, which tells that apart from a sheet
  // that just cannot be found any more.
  QPointer<AppSearchSheet> shown = sheet();
  detach(holder<ExperienceCubit>().requestMode(ExperienceMode::demo));
  // The change of mode needs events to run, the old workspace's widgets then have to be deleted,
  // and the new workspace needs events again to settle.
  settle();
  test::deleteRetiredWidgets();
  settle();

  EXPECT_EQ(holder<ExperienceCubit>().state().mode, ExperienceMode::demo);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(sheet());
  // portfolio() now gives the holder of the new workspace, not the one whose search was open.
  EXPECT_FALSE(portfolio().state().searchOpen) << "the new workspace starts without a search";
}

TEST_F(AppSearchDialogTest, showsTheIdleMessageThenTheSkeletonThenTheRowsAsThePhasesAnswer) {
  test::ModeServices& fakes = normal();
  // Both phases return the same two apps in opposite order, so a list that reordered itself would
  // be noticed. The two gates let the test stop before each answer.
  fakes.portfolio->localPageAnswer = Success{storePage({storeApp("1"), storeApp("2")})};
  fakes.portfolio->refreshPageAnswer = Success{storePage({storeApp("2"), storeApp("1")})};
  fakes.portfolio->localSearchGate.hold(true);
  fakes.portfolio->refreshSearchGate.hold(true);
  open();
  AppSearchDialog& shown = openSearch();
  EXPECT_EQ(shown.resultArea()->currentWidget(), shown.message());
  EXPECT_EQ(shown.message()->textLabel()->text(), QStringLiteral("Empieza a escribir para buscar en el catálogo."));

  search(QStringLiteral("notas"));
  EXPECT_EQ(shown.resultArea()->currentWidget(), shown.skeleton());
  EXPECT_EQ(shown.skeleton()->accessibleName(), QStringLiteral("Buscando aplicaciones"));
  for (int index = 0; index < AppSearchSkeleton::kRows; ++index)
    EXPECT_TRUE(shown.skeleton()->findChild<QWidget*>(QStringLiteral("app-search-skeleton-%1").arg(index)));
  EXPECT_FALSE(shown.skeleton()->shimmer()->isAnimating()) << "animations are off in the test environment";
  EXPECT_EQ(shown.statusLabel()->text(), QStringLiteral("Buscando en App Store…"));
  EXPECT_TRUE(shown.statusSpinner()->isVisible());

  fakes.portfolio->localSearchGate.hold(false);
  settle();
  EXPECT_EQ(rowKeys(), (QStringList{resultKey("1"), resultKey("2")}));
  // The first phase has answered and the second is still running, so the rows are shown while the
  // status speaks of an update.
  EXPECT_EQ(shown.statusLabel()->text(), QStringLiteral("Actualizando desde App Store…"));
  // The fourth detail line is the availability. Rows from the first phase cannot confirm it; it
  // changes once the store has answered.
  EXPECT_EQ(row("1")->detailLabels()[3]->text(), QStringLiteral("Disponibilidad no verificada"));
  // Kept to see later whether the row's widget survives the reordering or a new one is built in
  // its place.
  QPointer<SearchResultRow> first = row("1");

  // The store answers in another order: the rows stay where they were until asked.
  fakes.portfolio->refreshSearchGate.hold(false);
  settle();
  EXPECT_EQ(rowKeys(), (QStringList{resultKey("1"), resultKey("2")}));
  EXPECT_EQ(shown.statusLabel()->text(), QStringLiteral("Actualizado desde App Store"));
  EXPECT_FALSE(shown.statusSpinner()->isVisible());
  EXPECT_EQ(row("1")->detailLabels()[3]->text(), QStringLiteral("Disponible en este mercado"));
  // The new order is offered by a button, so a row does not move away under the pointer while the
  // user is about to press it.
  ASSERT_TRUE(shown.orderingButton()->isVisible());
  press(shown.orderingButton());
  settle();
  EXPECT_EQ(rowKeys(), (QStringList{resultKey("2"), resultKey("1")}));
  EXPECT_EQ(row("1"), first.data()) << "a row keeps its widget when the order changes";
  EXPECT_FALSE(shown.orderingButton()->isVisible());
  EXPECT_FALSE(shown.pager()->isVisible()) << "one page only";
}

TEST_F(AppSearchDialogTest, aRowShowsItsDetailsAndOffersAddingOnlyAnAppItCanAdd) {
  // Nearly all details are left out here, to see what a row shows in their place.
  AppSearchResultBo bare{.storeAppId = QStringLiteral("2"), .title = QStringLiteral("Bare"), .storefront = "us"};
  AppSearchResultBo banned = storeApp("3");
  banned.isBanned = true;
  // This app has a uuid but no store id, so it can be listed but not added.
  AppSearchResultBo withoutId{.appUuid = QStringLiteral("uuid-5"), .title = QStringLiteral("Sin id"), .storefront = "us"};
  PortfolioOverviewBo overview = test::overviewOf({"tracked"});
  // The tracked app carries the id of result 4, which therefore has to read as already added. The
  // idea below carries the id of result 1, which has to stay addable.
  overview.items[0].storeAppId = QStringLiteral("4");
  overview.items << test::temporaryItem("idea");
  overview.items.back().storeAppId = QStringLiteral("1");  // an idea, not a tracked app
  normal().portfolio->refreshAnswer = Success{overview};
  // With the first phase failing, the rows come from the store's answer alone and their
  // availability is confirmed from the start.
  normal().portfolio->localPageAnswer = Failure{AppError::genericFailure()};
  normal().portfolio->refreshPageAnswer = Success{storePage({storeApp("1"), bare, banned, storeApp("4"), withoutId})};
  open();
  openSearch();
  search(QStringLiteral("notas"));

  SearchResultRow* full = row("1");
  EXPECT_EQ(full->titleLabel()->fullText(), QStringLiteral("App 1"));
  QStringList details;
  for (QLabel* label : full->detailLabels()) details << label->text();
  EXPECT_EQ(details, (QStringList{"Studio 1 · Productividad", "★ 4.5 · 1200 valoraciones", "1 · US · v2.1",
                                  "Disponible en este mercado"}));
  EXPECT_EQ(full->accessibleName(), QStringLiteral("App 1, de Studio 1, valoración 4.5"));
  EXPECT_EQ(full->actionButton()->params().label, QStringLiteral("Añadir"));
  EXPECT_TRUE(isEnabled(full->actionButton()));

  // The developer is replaced by a dash, whereas a missing category leaves nothing behind the
  // separator, so the text ends in a blank.
  EXPECT_EQ(row("2")->detailLabels()[0]->text(), QStringLiteral("— · "));
  EXPECT_EQ(row("2")->detailLabels()[1]->text(), QStringLiteral("★ — · — valoraciones"));
  // Without a version the third line simply ends after the country; no dash stands for it.
  EXPECT_EQ(row("2")->detailLabels()[2]->text(), QStringLiteral("2 · US"));
  EXPECT_EQ(row("2")->accessibleName(), QStringLiteral("Bare, de —, valoración —"));

  // A banned app says so in the availability line, even though the store returned it.
  EXPECT_EQ(row("3")->detailLabels()[3]->text(), QStringLiteral("Retirada de App Store"));
  EXPECT_FALSE(isEnabled(row("3")->actionButton()));

  EXPECT_EQ(row("4")->actionButton()->params().label, QStringLiteral("Ya en tus apps"));
  EXPECT_FALSE(isEnabled(row("4")->actionButton()));

  // Without a store id the row's key is made of the country and the uuid, so the row is looked up
  // by its full key here.
  SearchResultRow* noId = dialog().row(QStringLiteral("us:uuid-5"));
  ASSERT_TRUE(noId);
  EXPECT_EQ(noId->detailLabels()[2]->text(), QStringLiteral("— · US"));
  EXPECT_FALSE(isEnabled(noId->actionButton()));
}

TEST_F(AppSearchDialogTest, theActionStandsUnderTheDetailsInANarrowRow) {
  normal().portfolio->localPageAnswer = Success{storePage({storeApp("1")})};
  open();
  openSearch();
  search(QStringLiteral("notas"));
  SearchResultRow* shown = row("1");
  ASSERT_FALSE(shown->isNarrow());
  // The button sits in a container, and it is the container that the row places, so its geometry
  // is the one to compare.
  const QRect wide = shown->actionButton()->parentWidget()->geometry();
  // In a wide row the action starts above the second detail line, which means it stands beside the
  // text.
  EXPECT_LT(wide.top(), shown->detailLabels()[1]->mapTo(shown, QPoint()).y());

  window.resize(600, 800);
  settle();
  ASSERT_TRUE(shown->isNarrow());
  const QRect narrow = shown->actionButton()->parentWidget()->geometry();
  const QWidget* lastDetail = shown->detailLabels().back();
  // The detail labels are mapped to the row because their own positions are relative to whatever
  // holds them. The action has to begin at or below the bottom of the last one.
  EXPECT_GE(narrow.top(), lastDetail->mapTo(shown, QPoint(0, lastDetail->height())).y());
  EXPECT_LE(std::abs(narrow.right() - shown->contentsRect().right()), 8) << "aligned right";
}

TEST_F(AppSearchDialogTest, aCountOf120PagesInThreesAndTheLastPageOffersNoNext) {
  test::ModeServices& fakes = normal();
  // With 50 apps to a page, 120 make three pages of 50, 50 and 20.
  fakes.portfolio->localPageAnswer = Success{storePage(manyApps(50), 120)};
  fakes.portfolio->refreshPageAnswer = Success{storePage(manyApps(50), 120)};
  open();
  AppSearchDialog& shown = openSearch();
  search(QStringLiteral("juegos"));

  ASSERT_TRUE(shown.pager()->isVisible());
  EXPECT_EQ(shown.pagerLabel()->text(), QStringLiteral("120 apps · Página 1 de 3"));
  EXPECT_FALSE(isEnabled(shown.previousButton()));
  EXPECT_TRUE(isEnabled(shown.nextButton()));

  // The answer for a page has to be ready before the button is pressed, because the press sends
  // the request.
  fakes.portfolio->refreshPageAnswer = Success{storePage(manyApps(50, 2), 120, 2)};
  press(shown.nextButton());
  settle();
  fakes.portfolio->refreshPageAnswer = Success{storePage(manyApps(20, 3), 120, 3)};
  press(shown.nextButton());
  settle();

  // The recorded call names the phase, the mode, the page and the query, so this shows that page 2
  // was fetched from the store exactly once.
  EXPECT_EQ(fakes.portfolio->count(QStringLiteral("searchAppsPage refresh auto 2 juegos")), 1);
  EXPECT_EQ(fakes.portfolio->count(QStringLiteral("searchAppsPage refresh auto 3 juegos")), 1);
  EXPECT_EQ(shown.pagerLabel()->text(), QStringLiteral("120 apps · Página 3 de 3"));
  EXPECT_FALSE(isEnabled(shown.nextButton()));
  EXPECT_TRUE(isEnabled(shown.previousButton()));
  // The last page holds the remaining 120 - 100 = 20 apps. A page replaces the one before it;
  // appended rows would give a higher number.
  EXPECT_EQ(shown.rows().size(), 20u);
}

TEST_F(AppSearchDialogTest, aRetryMoment30sAheadKeepsRetryAndBothPageButtonsOffFor30s) {
  test::ModeServices& fakes = normal();
  // The saved copy of page 2 shows; the store refuses for 30 s.
  fakes.portfolio->localPageAnswer = Success{storePage(manyApps(50, 2), 120, 2)};
  fakes.portfolio->refreshPageAnswer = Failure{test::retryableError(30s)};
  open();
  AppSearchDialog& shown = openSearch();
  search(QStringLiteral("juegos"));

  ASSERT_TRUE(shown.retryButton()->isVisible());
  EXPECT_EQ(shown.errorLabel()->text(),
            QStringLiteral("Mostramos los datos guardados; no hemos podido actualizarlos. ") +
                localizedError(&shown, test::retryableError()));
  EXPECT_EQ(shown.statusLabel()->text(), QStringLiteral("Datos guardados · disponibilidad no verificada"));
  EXPECT_EQ(shown.pagerLabel()->text(), QStringLiteral("120 apps · Página 2 de 3"));
  // The three buttons are read together and afresh each time, because the cooldown has to hold and
  // release them as one.
  const auto controls = [&] {
    return std::vector<bool>{isEnabled(shown.retryButton()), isEnabled(shown.previousButton()),
                             isEnabled(shown.nextButton())};
  };
  EXPECT_EQ(controls(), (std::vector<bool>{false, false, false}));
  // At 29 s they are still off and at 30 s they are on, which pins the end of the cooldown to the
  // second.
  clock.advance(29s);
  settle();
  EXPECT_EQ(controls(), (std::vector<bool>{false, false, false}));
  clock.advance(1s);
  settle();
  EXPECT_EQ(controls(), (std::vector<bool>{true, true, true}));

  fakes.portfolio->refreshPageAnswer = Success{storePage(manyApps(50, 2), 120, 2)};
  press(shown.retryButton());
  settle();
  // The first search began at page 1 even though the saved answer was page 2. The retry asks for
  // the page on display, so this is the one store request for page 2.
  EXPECT_EQ(fakes.portfolio->count(QStringLiteral("searchAppsPage refresh auto 2 juegos")), 1);
  EXPECT_FALSE(shown.retryButton()->isVisible());
  EXPECT_EQ(shown.statusLabel()->text(), QStringLiteral("Actualizado desde App Store"));
}

TEST_F(AppSearchDialogTest, aSearchThatFailsEverywhereShowsTheLocalisedErrorAndOffersRetry) {
  // The two phases fail with different errors, so the text shows which one is reported: the
  // store's.
  normal().portfolio->localPageAnswer = Failure{AppError::genericFailure()};
  normal().portfolio->refreshPageAnswer = Failure{test::retryableError()};
  open();
  AppSearchDialog& shown = openSearch();
  search(QStringLiteral("notas"));

  EXPECT_EQ(shown.resultArea()->currentWidget(), shown.message());
  EXPECT_EQ(shown.message()->textLabel()->text(), localizedError(&shown, test::retryableError()));
  EXPECT_EQ(shown.errorLabel()->text(),
            QStringLiteral("No se pudo completar la búsqueda. ") + localizedError(&shown, test::retryableError()));
  // This error carries no retry moment, so the button can be used straight away, unlike in the
  // cooldown test.
  EXPECT_TRUE(isEnabled(shown.retryButton()));
  EXPECT_FALSE(shown.statusLabel()->isVisible());
}

TEST_F(AppSearchDialogTest, anInvalidQueryShowsTheValidationTextSendsNothingAndKeepsTheText) {
  open();
  AppSearchDialog& shown = openSearch();
  // The mode is set to the Apple id first; letters are a valid query in the automatic mode but not
  // in this one.
  shown.modeSelect()->params().onChanged(AppSearchMode::id);
  search(QStringLiteral("abc"));

  EXPECT_EQ(shown.searchInput()->text(), QStringLiteral("abc"));
  EXPECT_EQ(shown.resultArea()->currentWidget(), shown.message());
  EXPECT_EQ(shown.message()->textLabel()->text(), QStringLiteral("Revisa los datos introducidos."));
  EXPECT_EQ(shown.errorLabel()->text(), QStringLiteral("No se pudo completar la búsqueda. Revisa los datos introducidos."));
  EXPECT_FALSE(isEnabled(shown.retryButton())) << "the text must change first";
  // The time passes to make sure that no request was merely postponed.
  clock.advance(5s);
  settle();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("searchAppsPage")), 0);
}

TEST_F(AppSearchDialogTest, aSavedAppJoinsItsFolderThePanelClosesAndTheRowReadsAlreadyInYourApps) {
  test::ModeServices& fakes = normal();
  const PortfolioOverviewBo before = test::overviewOf({}, {"f1"});
  PortfolioItemBo added = test::portfolioItem("new", QStringLiteral("f1"));
  // The store id ties the saved item to search result 1; that is how the row can tell that its app
  // has been added.
  added.storeAppId = QStringLiteral("1");
  PortfolioOverviewBo after = before;
  after.items << added;
  fakes.portfolio->refreshAnswer = Success{before};
  fakes.portfolio->localPageAnswer = Success{storePage({storeApp("1"), storeApp("2")})};
  fakes.portfolio->itemAnswer = Success{added};
  open();
  AppSearchDialog& shown = openSearch();
  search(QStringLiteral("notas"));

  press(row("1")->actionButton());
  // The panel is part of the row and exists only while it is open, so a null panel means closed.
  ASSERT_TRUE(row("1")->panel());
  EXPECT_FALSE(row("1")->panelNotice()->isVisible());
  EXPECT_EQ(row("1")->folderSelect()->shownText(), QStringLiteral("Sin carpeta"));
  EXPECT_TRUE(row("1")->saveButton()->params().enabled);
  // Opening another row's panel closes the first.
  press(row("2")->actionButton());
  EXPECT_FALSE(row("1")->panel());
  press(row("1")->actionButton());
  EXPECT_FALSE(row("2")->panel());

  row("1")->folderSelect()->params().onChanged(QStringLiteral("f1"));
  EXPECT_EQ(row("1")->folderSelect()->shownText(), QStringLiteral("Folder f1"));
  // Holding the write keeps the add unfinished, so that the state in between can be examined.
  fakes.portfolio->writeGate.hold(true);
  // The portfolio with the new app is in place before the save, so a reload that follows the add
  // already contains it.
  fakes.portfolio->refreshAnswer = Success{after};
  press(row("1")->saveButton());
  settle();
  // While the add runs the panel holds still.
  EXPECT_FALSE(row("1")->saveButton()->isVisible());
  EXPECT_FALSE(row("1")->cancelButton()->params().enabled);
  EXPECT_FALSE(row("1")->folderSelect()->isInteractive());
  // The other row is blocked as well, so a second add cannot be started while the first is
  // running.
  EXPECT_FALSE(isEnabled(row("2")->actionButton()));

  fakes.portfolio->writeGate.hold(false);
  settle();
  // The call carries the chosen folder, the platform, the store id and the country, so the
  // selection in the panel has reached the service.
  EXPECT_EQ(fakes.portfolio->count(QStringLiteral("trackApp f1 ios 1 us")), 1);
  EXPECT_FALSE(row("1")->panel());
  // The row changes without a new search; it follows the portfolio, which now contains the app.
  EXPECT_EQ(row("1")->actionButton()->params().label, QStringLiteral("Ya en tus apps"));
  EXPECT_FALSE(isEnabled(row("1")->actionButton()));
  EXPECT_TRUE(sheet()) << "the dialog stays open for more";
  EXPECT_TRUE(toast(QStringLiteral("app_added")));
  EXPECT_TRUE(shown.isVisible());
}

TEST_F(AppSearchDialogTest, aFailedAddKeepsThePanelOpenWithTheLocalisedError) {
  test::ModeServices& fakes = normal();
  fakes.portfolio->localPageAnswer = Success{storePage({storeApp("1")})};
  fakes.portfolio->itemAnswer = Failure{test::retryableError()};
  open();
  openSearch();
  search(QStringLiteral("notas"));
  press(row("1")->actionButton());
  press(row("1")->saveButton());
  settle();

  ASSERT_TRUE(row("1")->panel());
  ASSERT_TRUE(row("1")->panelError()->isVisible());
  EXPECT_EQ(row("1")->panelError()->text(), localizedError(&dialog(), test::retryableError()));
  EXPECT_TRUE(row("1")->saveButton()->params().enabled) << "it may be tried again";
  // A failed add leaves the search alone, so the user can try again without typing anything.
  EXPECT_EQ(dialog().searchInput()->text(), QStringLiteral("notas"));

  // A panel opened afresh does not carry the earlier failure.
  press(row("1")->cancelButton());
  EXPECT_FALSE(row("1")->panel());
  press(row("1")->actionButton());
  EXPECT_FALSE(row("1")->panelError()->isVisible());
}

TEST_F(AppSearchDialogTest, aChosenFolderDeletedMeanwhileIsNamedAndBlocksSaving) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf({}, {"f1"})};
  normal().portfolio->localPageAnswer = Success{storePage({storeApp("1")})};
  open();
  openSearch();
  search(QStringLiteral("notas"));
  press(row("1")->actionButton());
  row("1")->folderSelect()->params().onChanged(QStringLiteral("f1"));

  // The portfolio without the folder is put straight into the holder, as if a reload had found
  // that the folder was deleted elsewhere.
  portfolio().emitChanges({.overview = test::overviewOf({})});
  settle();
  EXPECT_EQ(row("1")->panelNotice()->text(), QStringLiteral("La carpeta ya no existe. Elige otra."));
  EXPECT_EQ(row("1")->folderSelect()->shownText(), QStringLiteral("Sin carpeta"));
  // The selector falls back to "Sin carpeta", but that was not the user's choice. Saving stays
  // blocked so that the app does not land outside a folder unnoticed.
  EXPECT_FALSE(row("1")->saveButton()->params().enabled);
}

TEST_F(AppSearchDialogTest, aResultThatDropsOutWhileItsPanelIsOpenStaysAsATrailingRowThatCannotBeSaved) {
  test::ModeServices& fakes = normal();
  fakes.portfolio->localPageAnswer = Success{storePage({storeApp("a"), storeApp("b")})};
  fakes.portfolio->refreshPageAnswer = Success{storePage({storeApp("a"), storeApp("c")})};
  // The store's answer is held back so that the panel can be opened on a row of the saved page
  // before that row drops out.
  fakes.portfolio->refreshSearchGate.hold(true);
  open();
  openSearch();
  search(QStringLiteral("notas"));
  press(row("b")->actionButton());

  fakes.portfolio->refreshSearchGate.hold(false);
  settle();
  // The answer contains a and c. The row with the open panel is kept behind them, so the panel
  // does not vanish while the user is working in it.
  EXPECT_EQ(rowKeys(), (QStringList{resultKey("a"), resultKey("c"), resultKey("b")}));
  SearchResultRow* gone = row("b");
  ASSERT_TRUE(gone->panel());
  EXPECT_EQ(gone->panelNotice()->text(), QStringLiteral("Ya no figura en estos resultados. Vuelve a buscarla."));
  EXPECT_FALSE(gone->saveButton()->params().enabled);
  // The store did not confirm this app, so its availability stays unverified, while a, which is in
  // the answer, is confirmed.
  EXPECT_EQ(gone->detailLabels()[3]->text(), QStringLiteral("Disponibilidad no verificada"));
  EXPECT_EQ(row("a")->detailLabels()[3]->text(), QStringLiteral("Disponible en este mercado"));

  // Cancelling lets it go.
  press(gone->cancelButton());
  EXPECT_EQ(rowKeys(), (QStringList{resultKey("a"), resultKey("c")}));
}

TEST_F(AppSearchDialogTest, theListStaysWhenTheChosenRowVanishesFromAnEmptyAnswer) {
  test::ModeServices& fakes = normal();
  fakes.portfolio->localPageAnswer = Success{storePage({storeApp("a")})};
  fakes.portfolio->refreshPageAnswer = Success{storePage({})};
  fakes.portfolio->refreshSearchGate.hold(true);
  open();
  AppSearchDialog& shown = openSearch();
  search(QStringLiteral("notas"));
  press(row("a")->actionButton());
  fakes.portfolio->refreshSearchGate.hold(false);
  settle();

  EXPECT_EQ(portfolio().state().searchStatus, PortfolioSearchStatus::empty);
  // An empty answer normally brings up the message in place of the list. Here that would hide the
  // open panel, so the list stays with its one kept row.
  EXPECT_NE(shown.resultArea()->currentWidget(), shown.message());
  EXPECT_EQ(rowKeys(), QStringList{resultKey("a")});
}

TEST_F(AppSearchDialogTest, anEmptyCatalogueOffersTheThreeFixedCountries) {
  open();
  AppSearchDialog& shown = openSearch();
  QStringList labels;
  for (const QString& code : shown.storefrontSelect()->params().values)
    labels << shown.storefrontSelect()->params().labelOf(code);
  // The fixed countries have names of their own, partly in English; the catalogue's names take
  // their place when there is one, as the test further down shows.
  EXPECT_EQ(labels, (QStringList{"United States (US)", "España (ES)", "United Kingdom (GB)"}));
  EXPECT_EQ(shown.storefrontSelect()->params().fieldLabel, QStringLiteral("País"));
  EXPECT_EQ(shown.storefrontSelect()->shownText(), QStringLiteral("United States (US)"));
  EXPECT_FALSE(shown.noticeLabel()->isVisible()) << "never the history notice";

  QStringList modes;
  for (AppSearchMode mode : shown.modeSelect()->params().values) modes << shown.modeSelect()->params().labelOf(mode);
  EXPECT_EQ(modes, (QStringList{"Automático", "Palabra clave", "Desarrollador", "URL", "ID de Apple"}));
  EXPECT_EQ(shown.platformSelect()->shownText(), QStringLiteral("iOS / App Store"));
  // There is a single platform to offer, so the selector shows it but does not open.
  EXPECT_FALSE(shown.platformSelect()->isInteractive());
}

class AppSearchWithCatalogue : public AppSearchDialogTest {};

TEST_F(AppSearchWithCatalogue, opensOnTheActiveMarketAndOffersTheCatalogue) {
  openOnSpanishApp();
  AppSearchDialog& shown = openSearch();
  EXPECT_EQ(shown.storefront(), QStringLiteral("es"));
  // The market was preset from the active app and does not count as the user's choice. A pasted
  // link may therefore still change it.
  EXPECT_FALSE(shown.storefrontChosen());
  QStringList labels;
  for (const QString& code : shown.storefrontSelect()->params().values)
    labels << shown.storefrontSelect()->params().labelOf(code);
  EXPECT_EQ(labels, (QStringList{"España (ES)", "Estados Unidos (US)"}));
}

// One row of the link table. A missing chosenFirst means that no country was picked by hand, and a
// missing notice means that the notice line must stay hidden.
struct LinkCase {
  const char* name;
  bool withCatalogue;
  std::optional<QString> chosenFirst;  // a country picked before the link is pasted
  const char* link;
  const char* storefront;              // searched in
  std::optional<QString> notice;
};
// GoogleTest finds this function by its argument's type and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class AppSearchLinks : public AppSearchWithCatalogue, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AppSearchLinks, aPastedStoreLinkSetsTheMarketOnlyWhileNoneWasChosen) {
  const LinkCase& c = GetParam();
  if (c.withCatalogue) openOnSpanishApp();
  else open();
  AppSearchDialog& shown = openSearch();
  // Calling onChanged stands for a pick by the user. It has to come before the link, because the
  // rule under test is that an earlier choice wins.
  if (c.chosenFirst) shown.storefrontSelect()->params().onChanged(*c.chosenFirst);
  search(QString::fromLatin1(c.link));

  EXPECT_EQ(shown.storefront(), QString::fromLatin1(c.storefront));
  // The dialog and the holder each know a market. The search runs with the holder's, so the one on
  // display has to agree with it.
  EXPECT_EQ(portfolio().state().searchStorefront, QString::fromLatin1(c.storefront));
  EXPECT_EQ(shown.notice(), c.notice);
  EXPECT_EQ(shown.noticeLabel()->isVisible(), c.notice.has_value());
  // Recognising a link does not switch the mode to URL; the search is still sent as automatic.
  EXPECT_EQ(portfolio().state().searchMode, AppSearchMode::automatic) << "the dialog's mode is sent";
}

INSTANTIATE_TEST_SUITE_P(
    Links, AppSearchLinks,
    ::testing::Values(
        LinkCase{"a_catalogue_country_is_taken", true, std::nullopt, "https://apps.apple.com/us/app/notas/id123456",
                 "us", QStringLiteral("Mercado del enlace: US")},
        LinkCase{"a_country_outside_the_catalogue_keeps_the_market", true, std::nullopt,
                 "https://apps.apple.com/fr/app/notas/id123456", "es",
                 QStringLiteral("El mercado del enlace no está disponible. Se usará ES.")},
        LinkCase{"without_a_catalogue_every_link_country_is_unavailable", false, std::nullopt,
                 "https://apps.apple.com/es/app/notas/id123456", "us",
                 QStringLiteral("El mercado del enlace no está disponible. Se usará US.")},
        LinkCase{"a_chosen_country_wins", true, QStringLiteral("us"), "https://apps.apple.com/es/app/notas/id123456",
                 "us", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppSearchDialogTest, inDemoModeAddClosesTheSheetAddsNothingAndTheNormalWorkspaceOpensItAgainEmpty) {
  test::ModeServices& demo = services(ExperienceMode::demo);
  demo.portfolio->localPageAnswer = Success{storePage({storeApp("1")})};
  demo.portfolio->refreshPageAnswer = Success{storePage({storeApp("1")})};
  open(ExperienceMode::demo);
  // Watches the demo workspace's page, which has to be destroyed when the mode changes.
  QPointer<HomePage> demoPage = page();
  AppSearchDialog& shown = openSearch();
  EXPECT_TRUE(shown.demoNotice()->isVisible());
  search(QStringLiteral("notas"));

  // The press closes the sheet, so the reference shown must not be used after this line; the
  // checks below ask for the dialog again.
  press(row("1")->actionButton());
  EXPECT_FALSE(sheet()) << "closed at once";
  settle();
  test::deleteRetiredWidgets();
  settle();

  EXPECT_FALSE(demoPage);
  ExperienceCubit& experience = holder<ExperienceCubit>();
  EXPECT_EQ(experience.state().mode, ExperienceMode::normal);
  // The wish to add an app is kept while the mode changes and used up by the new workspace. If it
  // stayed, it could open the search once more later.
  EXPECT_FALSE(experience.state().pendingFeature) << "the add was replayed";
  ASSERT_TRUE(sheet()) << "the normal workspace opened the search again";
  EXPECT_TRUE(dialog().searchInput()->text().isEmpty());
  EXPECT_FALSE(dialog().demoNotice()->isVisible());
  EXPECT_EQ(dialog().resultArea()->currentWidget(), dialog().message());
  EXPECT_TRUE(portfolio().state().searchOpen);
  // Neither workspace has received an add: the user comes back to an empty search and has to
  // choose the app again there.
  EXPECT_EQ(demo.portfolio->count(QStringLiteral("trackApp")), 0);
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("trackApp")), 0);
}

}  // namespace
}  // namespace qv
