// The published-app picker and the competitor sheet over a real portfolio state holder driven by
// scripted services: what they list, what they send, when they close and when they refuse to.
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_context.h"
#include "services/images/artwork_loader.h"
#include "views/components/qv_bottom_sheet.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_theme.h"
#include "views/navigation/view_scope.h"
#include "views/research/published_app_picker.h"
#include "views/research/track_competitor_dialog.h"

#include "state/portfolio/portfolio_cubit_fixture.h"
#include "support/component_environment.h"
#include "support/fake_backend.h"
#include "support/png_bytes.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <memory>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Leaves appUuid and storeAppId unset. The name is built as "Temporal " plus the uuid, so "t"
// becomes "Temporal t", and a test can look for that one word in the labels to tell whether a
// temporary item slipped into the list.
PortfolioItemBo temporaryItem(const QString& uuid) {
  return {.uuid = uuid, .type = PortfolioItemType::temporary, .name = QStringLiteral("Temporal ") + uuid};
}

// Derives appUuid from the uuid, so "b" gets "app-b". That never equals the "app-competitor" of
// competitor(), and a match between the two can then only come from the store id passed in.
PortfolioItemBo trackedWithStoreId(const QString& uuid, const QString& storeAppId) {
  PortfolioItemBo item = portfolioItem(uuid);
  item.appUuid = QStringLiteral("app-") + uuid;
  item.storeAppId = storeAppId;
  return item;
}

// Quality is left unset and the name carries markup on purpose: the tests check the text for a
// missing quality and that the name is shown literally. Pass std::nullopt for a competitor without
// a store id; the default "555" is what the trackApp calls below expect.
CompetitorInsightBo competitor(std::optional<QString> storeAppId = QStringLiteral("555")) {
  return {.appUuid = QStringLiteral("app-competitor"),
          .storeAppId = std::move(storeAppId),
          .name = QStringLiteral("<b>Rival</b> Fotos"),
          .overlapCount = 12,
          .rankingFrequency = 0.4567,
          .averageRating = 4.5};
}

// Walks the children of each top-level widget, so it finds a dialog wherever it is parented. It
// returns the first match, or null when there is none. With two dialogs of the same name alive the
// answer is ambiguous, so a test closes and settles the first one before it opens another.
template <typename T>
T* find(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (T* found = top->findChild<T*>(name)) return found;
  return nullptr;
}

// Sends a real click through Qt's event delivery instead of calling onPressed, so the button's own
// handling of the mouse takes part in the test.
void press(QvButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void pressEscape(QWidget* on) { QTest::keyClick(on, Qt::Key_Escape); }

// Puts the base fixture's cubit on a plain window that serves as view scope and parent of the
// dialogs. A test scripts the service, calls open(), starts a dialog with detach() and then
// alternates settle() with its checks. Searches also need the virtual clock moved, which settle()
// does not do.
class ResearchDialogsTest : public PortfolioCubitTest {
 protected:
  ResearchDialogsTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(1100, 780);
    provideBorrowed<PortfolioCubit>(&window, nullptr);  // replaced once the holder exists
  }
  ~ResearchDialogsTest() override {
    // Close what is still open before the holder goes.
    for (auto* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
    // No event loop is running to carry out deleteLater, so the queued deletions are forced here.
    // This body runs before the window member and the base fixture's cubit are destroyed, which
    // lets the dialogs go while the holder they use still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The order matters: cubit is read only after loaded() has taken the overview, and the scope has
  // to hold it before a dialog looks it up. The window merely borrows the pointer; the fixture
  // keeps ownership.
  void open(const PortfolioOverviewBo& overview) {
    loaded(overview);
    provideBorrowed<PortfolioCubit>(&window, cubit.get());
    window.show();
    QApplication::processEvents();
  }

  // processEvents() leaves DeferredDelete events in the queue when it is called outside a running
  // loop, so they are sent explicitly. Without the second step a closed dialog would linger and
  // find() could still return it.
  void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Settles first so that the picture shows the finished state. The result of save is not checked:
  // the image is for a person to look at and no assertion depends on it.
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("h42"), QStringLiteral("%1.png").arg(name)));
  }

  // Visibility is judged relative to the given widget, so a label counts when neither it nor a
  // parent below that widget is hidden, whether or not the widget itself is on screen. Empty
  // labels are left out.
  QStringList labelTexts(QWidget* under) const {
    QStringList texts;
    for (QLabel* label : under->findChildren<QLabel*>())
      if (label->isVisibleTo(under) && !label->text().isEmpty()) texts << label->text();
    return texts;
  }

  // Returns the first presenter not yet closed. One that has closed can remain a child of the
  // window until its deferred deletion, hence the isClosed() test; null is how the tests recognise
  // that no dialog is open.
  QvModalPresenter* presenter() const {
    const auto all = window.findChildren<QvModalPresenter*>();
    for (auto* p : all)
      if (!p->isClosed()) return p;
    return nullptr;
  }

  QWidget window;
};

// --- the picker ---

TEST_F(ResearchDialogsTest, withoutAQueryThePickerListsTrackedAppsOnlyAndCancellingClosesTheSearch) {
  PortfolioOverviewBo overview = overviewOf({"a", "b"});
  // Must come before the insert, while "b" is still at index 1. Afterwards the order is a, t, b,
  // and the picker is expected to show two rows because it skips t.
  overview.items[1].storeAppId = QStringLiteral("123456");
  overview.items.insert(1, temporaryItem("t"));
  open(overview);

  // The outer optional tells whether the picker has returned, the inner one whether it returned an
  // item. Cancelling therefore gives a filled outer and an empty inner value, which a single
  // optional could not tell apart from still being open.
  auto picked = std::make_shared<std::optional<std::optional<PortfolioItemBo>>>();
  // The lambda captures nothing and takes its inputs as parameters, because parameters are copied
  // into the coroutine frame, while captures would die with the temporary lambda at the end of
  // this statement. The shared pointer keeps the result slot alive for as long as the coroutine
  // runs.
  detach([](QWidget* w, auto out) -> Task<void> { *out = co_await showPublishedAppPicker(w, QStringLiteral("es")); }(
      &window, picked));
  settle();
  EXPECT_TRUE(now().searchOpen);
  EXPECT_EQ(service->calls.filter(QStringLiteral("searchAppsPage")).size(), 0);
  auto* list = find<QWidget>(QStringLiteral("pickerList"));
  ASSERT_TRUE(list);
  const auto rows = list->findChildren<QWidget*>(QStringLiteral("pickerTrackedRow"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(labelTexts(list).contains(QStringLiteral("App a")));
  EXPECT_FALSE(labelTexts(list).join(' ').contains(QStringLiteral("Temporal")));
  EXPECT_TRUE(labelTexts(presenter()).contains(QStringLiteral("Mercado: ES · iOS")));
  shoot(QStringLiteral("picker_tracked"));

  // Blanks keep the tracked list: the trimmed query is empty.
  QLineEdit* query = find<QLineEdit>(QStringLiteral("pickerQuery"));
  QTest::keyClicks(query, QStringLiteral("   "));
  // A second is well past the 350 ms that the search tests advance, so a search started by the
  // blanks would have had time to replace the tracked rows.
  clock.advance(1s);
  settle();
  EXPECT_EQ(list->findChildren<QWidget*>(QStringLiteral("pickerTrackedRow")).size(), 2);

  press(find<QvButton>(QStringLiteral("pickerCancel")));
  settle();
  ASSERT_TRUE(picked->has_value());
  EXPECT_FALSE(picked->value().has_value());
  EXPECT_FALSE(now().searchOpen);
}

TEST_F(ResearchDialogsTest, anEmptyPortfolioAsksForASearch) {
  PortfolioOverviewBo overview;
  // The portfolio is not literally empty: its one item is temporary, which the picker does not
  // list, so it has to show the same hint as with no items.
  overview.items << temporaryItem("t");
  open(overview);
  detach(showPublishedAppPicker(&window, QStringLiteral("us")));
  settle();
  auto* empty = find<QLabel>(QStringLiteral("pickerEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text(), QStringLiteral("Busca una app para comenzar."));
  shoot(QStringLiteral("picker_empty_portfolio"));
}

TEST_F(ResearchDialogsTest, choosingATrackedRowClosesWithThatItem) {
  open(overviewOf({"a", "b"}));
  auto picked = std::make_shared<std::optional<std::optional<PortfolioItemBo>>>();
  detach([](QWidget* w, auto out) -> Task<void> { *out = co_await showPublishedAppPicker(w, QStringLiteral("us")); }(
      &window, picked));
  settle();
  auto rows = find<QWidget>(QStringLiteral("pickerList"))->findChildren<QWidget*>(QStringLiteral("pickerTrackedRow"));
  ASSERT_EQ(rows.size(), 2);
  // Rows follow the order of the overview, so index 1 is "b". The click goes to the row widget
  // itself, as the whole row is the target and not a button in it.
  QTest::mouseClick(rows[1], Qt::LeftButton);
  settle();
  ASSERT_TRUE(picked->has_value() && picked->value().has_value());
  EXPECT_EQ(picked->value()->uuid, QStringLiteral("b"));
  EXPECT_FALSE(presenter());
}

TEST_F(ResearchDialogsTest, anInitialQuerySearchesAtOnceAndAddAndUseTracksTheRowAndClosesWithIt) {
  open(overviewOf({"a"}));
  // One search asks the service twice, in a local phase and a refresh phase. Both answers are
  // scripted before the picker opens, and that is why a single query is counted as two
  // searchAppsPage calls below.
  service->localPageAnswer = Success{searchPage({"111", "222"})};
  service->refreshPageAnswer = Success{searchPage({"111", "222"})};
  auto picked = std::make_shared<std::optional<std::optional<PortfolioItemBo>>>();
  detach([](QWidget* w, auto out) -> Task<void> {
    *out = co_await showPublishedAppPicker(w, QStringLiteral("us"), QStringLiteral("fotos"));
  }(&window, picked));
  settle();
  // The loading state and its bar are expected before the clock has moved, so the user sees a
  // reaction during the delay. The 350 ms step then lets the search itself run.
  EXPECT_EQ(now().searchStatus, PortfolioSearchStatus::loading);
  EXPECT_TRUE(find<QvProgressBar>(QString())->isVisible());
  clock.advance(350ms);
  settle();
  ASSERT_EQ(service->calls.filter(QStringLiteral("searchAppsPage")).size(), 2);
  EXPECT_TRUE(service->calls.filter(QStringLiteral("searchAppsPage")).first().contains(QStringLiteral("fotos")));
  auto* list = find<QWidget>(QStringLiteral("pickerList"));
  ASSERT_EQ(list->findChildren<QWidget*>(QStringLiteral("pickerResultRow")).size(), 2);
  shoot(QStringLiteral("picker_results"));

  // A failed add keeps the picker open with the error.
  service->itemAnswer = Failure{AppError(AppErrorCode::conflict, QStringLiteral("Esta app ya está en tu portfolio."))};
  press(list->findChildren<QvButton*>(QStringLiteral("pickerAddButton")).first());
  settle();
  EXPECT_FALSE(picked->has_value());
  auto* error = find<QLabel>(QStringLiteral("pickerError"));
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("Esta app ya está en tu portfolio."));
  shoot(QStringLiteral("picker_add_failed"));

  // While the add runs nothing writes and Escape does not close.
  PortfolioItemBo added = trackedWithStoreId("new", "222");
  service->itemAnswer = Success{added};
  // Holding the gate keeps the write pending, which freezes the picker in its busy state for the
  // checks that follow. It has to be set before the button is pressed, or the add would finish
  // during settle().
  service->writeGate.hold(true);
  // Drops the record of the failed attempt above, so the comparison with a one-entry list counts
  // only the new trackApp call.
  service->calls.clear();
  press(list->findChildren<QvButton*>(QStringLiteral("pickerAddButton")).last());
  settle();
  // The fields are folder, platform, store id and market. The dash means no folder, as the picker
  // offers none; the competitor sheet sends "trackApp f2 ios 555 mx" when a folder is chosen.
  EXPECT_EQ(service->calls.filter(QStringLiteral("trackApp")), (QStringList{QStringLiteral("trackApp - ios 222 us")}));
  EXPECT_FALSE(find<QvButton>(QStringLiteral("pickerCancel"))->isEnabled());
  EXPECT_FALSE(find<QLineEdit>(QStringLiteral("pickerQuery"))->isEnabled());
  // The pressed button is not the only one locked: each row's button must be off, or a second add
  // could start while the first is pending.
  for (auto* button : list->findChildren<QvButton*>(QStringLiteral("pickerAddButton")))
    EXPECT_FALSE(button->params().enabled);
  pressEscape(find<QLineEdit>(QStringLiteral("pickerQuery")));
  settle();
  EXPECT_TRUE(presenter());
  shoot(QStringLiteral("picker_busy"));

  service->writeGate.hold(false);
  settle();
  ASSERT_TRUE(picked->has_value() && picked->value().has_value());
  // The answer is the item the service returned for the add, recognisable by its uuid "new", and
  // not something assembled from the search row.
  EXPECT_EQ(picked->value()->uuid, QStringLiteral("new"));
  EXPECT_FALSE(presenter());
  EXPECT_FALSE(now().searchOpen);
}

TEST_F(ResearchDialogsTest, aSearchWithoutResultsSaysSo) {
  open(overviewOf({"a"}));
  service->localPageAnswer = Success{searchPage({})};
  service->refreshPageAnswer = Success{searchPage({})};
  detach(showPublishedAppPicker(&window, QStringLiteral("us"), QStringLiteral("nada")));
  clock.advance(350ms);
  settle();
  auto* empty = find<QLabel>(QStringLiteral("pickerEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text(), QStringLiteral("No se encontraron aplicaciones. Prueba otro término."));
}

TEST_F(ResearchDialogsTest, aFailedSearchSaysWhyInTheListWithAReintentarThatRunsItAgain) {
  // Fixes the language on the window, the same scope that localizedError() reads below, so the
  // expected text and the one in the dialog come from the same catalogue.
  AppLocalizations::setScope(&window, AppLocale(QStringLiteral("es")));
  open(overviewOf({"a"}));
  const AppError offline(AppErrorCode::offline, QStringLiteral("sin red"), true);
  service->localPageAnswer = Failure{offline};
  service->refreshPageAnswer = Failure{offline};
  detach(showPublishedAppPicker(&window, QStringLiteral("us"), QStringLiteral("fotos")));
  clock.advance(350ms);
  settle();
  auto* error = find<QLabel>(QStringLiteral("pickerSearchError"));
  ASSERT_TRUE(error) << "both phases failed: the dialog says so instead of going blank";
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), localizedError(&window, offline));
  auto* retry = find<QvButton>(QStringLiteral("pickerRetry"));
  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->params().label, QStringLiteral("Reintentar"));
  EXPECT_TRUE(retry->params().enabled);

  // Only the refresh answer changes; the local phase still fails. The error must go all the same,
  // since one phase that answers is enough to have rows to show.
  service->refreshPageAnswer = Success{searchPage({"111"})};
  // Takes a copy of the handler, because running it can rebuild the list and destroy the button
  // that holds the original. The clock is not advanced afterwards, so the failure has to disappear
  // without the 350 ms wait of a typed query.
  const auto press = retry->params().onPressed;
  press();
  settle();
  EXPECT_FALSE(find<QLabel>(QStringLiteral("pickerSearchError"))) << "the store answered: its rows replace the failure";
}

TEST_F(ResearchDialogsTest, aQueryTooLongToSearchSaysWhatAValidOneIsAndOffersNoRetry) {
  AppLocalizations::setScope(&window, AppLocale(QStringLiteral("es")));
  open(overviewOf({"a"}));
  // 300 characters are over the limit of 256 that the message names. No search answer is scripted,
  // as the complaint is about the text and not about a reply of the store.
  detach(showPublishedAppPicker(&window, QStringLiteral("us"), QString(300, QLatin1Char('x'))));
  clock.advance(350ms);
  settle();
  auto* error = find<QLabel>(QStringLiteral("pickerSearchError"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), QStringLiteral("Introduce una búsqueda válida de hasta 256 caracteres."));
  auto* retry = find<QvButton>(QStringLiteral("pickerRetry"));
  ASSERT_TRUE(retry);
  EXPECT_FALSE(retry->params().enabled) << "the text must change first";
}

TEST_F(ResearchDialogsTest, anAddAnsweredAfterThePickerWentIsDropped) {
  open(overviewOf({"a"}));
  service->localPageAnswer = Success{searchPage({"111"})};
  service->refreshPageAnswer = Success{searchPage({"111"})};
  auto picked = std::make_shared<std::optional<std::optional<PortfolioItemBo>>>();
  detach([](QWidget* w, auto out) -> Task<void> {
    *out = co_await showPublishedAppPicker(w, QStringLiteral("us"), QStringLiteral("fotos"));
  }(&window, picked));
  clock.advance(350ms);
  settle();
  service->itemAnswer = Success{trackedWithStoreId("new", "111")};
  service->writeGate.hold(true);
  press(find<QvButton>(QStringLiteral("pickerAddButton")));
  settle();
  presenter()->closeModal();  // the window closing the dialog under the running add
  settle();
  ASSERT_TRUE(picked->has_value());
  EXPECT_FALSE(picked->value().has_value());
  // Lets the add succeed after the picker has already answered with nothing. The late item must
  // not overwrite that answer, so the inner optional is checked again and still has to be empty.
  service->writeGate.hold(false);
  settle();
  EXPECT_FALSE(picked->value().has_value());
}

// --- the competitor sheet ---

TEST_F(ResearchDialogsTest, factsReadAsTheUserExpects) {
  struct Case {
    std::optional<double> quality, rating, frequency;
    QStringList texts;
  };
  // Quality has one decimal, rating two, and frequency is a share turned into a percentage: 0.4567
  // gives 45.67 and reads 45.7%. 71.25 is an exact tie and must round up to 71.3. The last case
  // separates zero from missing: 0.0 is printed as a number, while only an unset value gets the
  // words.
  const std::vector<Case> cases{
      {std::nullopt, 4.5, 0.4567,
       {"Quality: Aún no calculada", "Rating: 4.50", "Keywords compartidas: 12", "Frecuencia: 45.7%"}},
      {71.25, std::nullopt, std::nullopt,
       {"Quality: 71.3", "Rating: No disponible", "Keywords compartidas: 12", "Frecuencia: No disponible"}},
      {0.0, 0.0, 1.0, {"Quality: 0.0", "Rating: 0.00", "Keywords compartidas: 12", "Frecuencia: 100.0%"}},
  };
  for (const auto& c : cases) {
    CompetitorInsightBo bo = competitor();
    bo.quality = c.quality;
    bo.averageRating = c.rating;
    bo.rankingFrequency = c.frequency;
    EXPECT_EQ(TrackCompetitorDialog::factTexts(bo), c.texts);
  }
}

TEST_F(ResearchDialogsTest, aCompetitorIsTrackedIntoTheChosenFolderAndTheSheetClosesWithTrue) {
  open(overviewOf({"a"}, {"f1", "f2"}));
  // As with the picker, the outer optional says that the sheet has returned. The inner one is true
  // after an add and empty after a cancel.
  auto result = std::make_shared<std::optional<std::optional<bool>>>();
  detach([](QWidget* w, auto out) -> Task<void> {
    *out = co_await showTrackCompetitorDialog(w, competitor(), QStringLiteral("mx"));
  }(&window, result));
  settle();
  auto* dialog = find<TrackCompetitorDialog>(QStringLiteral("trackCompetitorDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->addButton()->params().enabled);
  EXPECT_EQ(dialog->addButton()->params().label, QStringLiteral("Añadir a Mis apps"));
  EXPECT_EQ(dialog->factLabel(3)->text(), QStringLiteral("Frecuencia: 45.7%"));
  EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("<b>Rival</b> Fotos")));
  // text() returns the raw string whatever the format is, so the check above would pass for rich
  // text too. The plain format is what makes the tags appear as characters instead of turning
  // "Rival" bold.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("competitorName"))->textFormat(), Qt::PlainText);
  EXPECT_FALSE(dialog->showsArtwork());
  shoot(QStringLiteral("competitor_sheet"));

  // Calls the selector's handler directly instead of opening its list. The next line then proves
  // that the sheet fed the choice back into the selector's parameters.
  dialog->folderSelector()->params().onChanged(QStringLiteral("f2"));
  EXPECT_EQ(dialog->folderSelector()->params().value, QStringLiteral("f2"));
  service->itemAnswer = Success{trackedWithStoreId("new", "555")};
  service->writeGate.hold(true);
  press(dialog->addButton());
  settle();
  EXPECT_EQ(service->calls.filter(QStringLiteral("trackApp")), (QStringList{QStringLiteral("trackApp f2 ios 555 mx")}));
  EXPECT_TRUE(dialog->addButton()->params().loading);
  EXPECT_FALSE(dialog->cancelButton()->params().enabled);
  EXPECT_TRUE(dialog->folderSelector()->params().disabled);
  pressEscape(dialog->folderSelector());
  settle();
  EXPECT_TRUE(presenter());
  shoot(QStringLiteral("competitor_busy"));
  service->writeGate.hold(false);
  settle();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(result->value(), std::optional<bool>(true));
  EXPECT_FALSE(presenter());
}

TEST_F(ResearchDialogsTest, aFolderDeletedMeanwhileShowsNoFolderAndIsSentAsNone) {
  open(overviewOf({"a"}, {"f1"}));
  detach(showTrackCompetitorDialog(&window, competitor(), QStringLiteral("us")));
  settle();
  auto* dialog = find<TrackCompetitorDialog>(QStringLiteral("trackCompetitorDialog"));
  dialog->folderSelector()->params().onChanged(QStringLiteral("f1"));
  // The new overview has no folders, so the chosen "f1" no longer exists. The value is checked
  // without settle(), which means the sheet has to react within emitChanges() itself; the later
  // call then carries a dash instead of the stale folder.
  cubit->emitChanges({.overview = overviewOf({"a"})});
  EXPECT_EQ(dialog->folderSelector()->params().value, QString());
  service->itemAnswer = Success{trackedWithStoreId("new", "555")};
  press(dialog->addButton());
  settle();
  EXPECT_EQ(service->calls.filter(QStringLiteral("trackApp")), (QStringList{QStringLiteral("trackApp - ios 555 us")}));
}

TEST_F(ResearchDialogsTest, anAlreadyTrackedOrUnidentifiedCompetitorCannotBeAdded) {
  PortfolioOverviewBo overview = overviewOf({"a"}, {"f1"});
  // This item shares only the store id "555" with the competitor; its uuid and appUuid differ.
  // Recognising it as already tracked therefore rests on the store id.
  overview.items << trackedWithStoreId("b", "555");
  open(overview);
  detach(showTrackCompetitorDialog(&window, competitor(), QStringLiteral("us")));
  settle();
  auto* dialog = find<TrackCompetitorDialog>(QStringLiteral("trackCompetitorDialog"));
  EXPECT_EQ(dialog->addButton()->params().label, QStringLiteral("Ya está en Mis apps"));
  EXPECT_FALSE(dialog->addButton()->params().enabled);
  EXPECT_TRUE(dialog->folderSelector()->params().disabled);
  EXPECT_EQ(dialog->statusLine()->text(), QStringLiteral("Esta app ya está en Mis apps."));
  shoot(QStringLiteral("competitor_already_tracked"));
  // The first sheet must be closed and deleted before the second opens, because both have the same
  // object name and find() would otherwise be free to return the old one.
  presenter()->closeModal();
  settle();

  detach(showTrackCompetitorDialog(&window, competitor(std::nullopt), QStringLiteral("us")));
  settle();
  dialog = find<TrackCompetitorDialog>(QStringLiteral("trackCompetitorDialog"));
  EXPECT_EQ(dialog->addButton()->params().label, QStringLiteral("Añadir a Mis apps"));
  EXPECT_FALSE(dialog->addButton()->params().enabled);
  // Unlike the already tracked case, a missing store id blocks only the button; the folder
  // selector stays usable.
  EXPECT_FALSE(dialog->folderSelector()->params().disabled);
  EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("Apple ID: No disponible")));
}

TEST_F(ResearchDialogsTest, aFailedAddKeepsTheSheetOpenWithTheErrorAndCancelAnswersNone) {
  open(overviewOf({"a"}));
  auto result = std::make_shared<std::optional<std::optional<bool>>>();
  detach([](QWidget* w, auto out) -> Task<void> {
    *out = co_await showTrackCompetitorDialog(w, competitor(), QStringLiteral("us"));
  }(&window, result));
  settle();
  auto* dialog = find<TrackCompetitorDialog>(QStringLiteral("trackCompetitorDialog"));
  EXPECT_FALSE(dialog->errorLabel()->isVisible());
  service->itemAnswer = Failure{AppError(AppErrorCode::conflict, QStringLiteral("No se pudo añadir la app."))};
  press(dialog->addButton());
  settle();
  EXPECT_FALSE(result->has_value());
  EXPECT_TRUE(dialog->errorLabel()->isVisible());
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("No se pudo añadir la app."));
  shoot(QStringLiteral("competitor_failed"));
  // Escape is refused while an add is pending, but this add has ended with a failure, so the sheet
  // must close again and answer with an empty inner value.
  pressEscape(dialog->folderSelector());
  settle();
  ASSERT_TRUE(result->has_value());
  EXPECT_FALSE(result->value().has_value());
}

// --- artwork ---

TEST_F(ResearchDialogsTest, artworkIsFetchedWithoutCredentialsAndAFailureKeepsTheFallbackIcon) {
  FakeBackend backend;
  backend.on("GET", "/art.png", FakeAnswer::text(pngBytes({128, 128}, QColor(0xE0, 0x40, 0x70))).withHeader(QStringLiteral("Content-Type"), QStringLiteral("image/png")));
  ArtworkLoader loader;
  provideBorrowed<ArtworkLoader>(&window, &loader);
  open(overviewOf({"a"}));

  CompetitorInsightBo withArt = competitor();
  withArt.artworkUrl = QUrl(backend.baseUrl() + QStringLiteral("/art.png"));
  detach(showTrackCompetitorDialog(&window, withArt, QStringLiteral("us")));
  // Looked up without settle(): the detached call runs up to its first suspension at once, and by
  // then the sheet has been built.
  auto* dialog = find<TrackCompetitorDialog>(QStringLiteral("trackCompetitorDialog"));
  // The image travels over a real local connection, so one pass of the event queue may not be
  // enough. pumpUntil keeps events going until the artwork shows.
  ASSERT_TRUE(pumpUntil([&] { return dialog->showsArtwork(); }));
  ASSERT_EQ(backend.requests().size(), 1u);
  EXPECT_FALSE(backend.requests().front().headers.contains(QStringLiteral("authorization")));
  EXPECT_FALSE(backend.requests().front().headers.contains(QStringLiteral("cookie")));
  shoot(QStringLiteral("competitor_artwork"));
  presenter()->closeModal();
  settle();

  withArt.artworkUrl = QUrl(backend.baseUrl() + QStringLiteral("/missing.png"));
  detach(showTrackCompetitorDialog(&window, withArt, QStringLiteral("us")));
  dialog = find<TrackCompetitorDialog>(QStringLiteral("trackCompetitorDialog"));
  // A failed download changes nothing on screen that could be waited for, so the wait is for the
  // request to arrive. The total is 2 because the first sheet's request is still in the list.
  ASSERT_TRUE(pumpUntil([&] { return backend.requests().size() == 2; }));
  settle();
  EXPECT_FALSE(dialog->showsArtwork());
}

TEST(ArtworkLoaderTest, theCacheKeepsTheMostRecentlyUsedImagesWithinItsBounds) {
  FakeBackend backend;
  for (const char* path : {"/1.png", "/2.png", "/3.png"})
    backend.on("GET", path, FakeAnswer::text(pngBytes({16, 16}, Qt::red)).withHeader(QStringLiteral("Content-Type"), QStringLiteral("image/png")));
  // The limit of 1 << 20 bytes is far above what these 16 by 16 images need, so here the limit of
  // two images decides what is dropped. The request count of the backend reveals which loads were
  // served from the cache.
  ArtworkLoader loader({.maxImages = 2, .maxBytes = 1 << 20}, nullptr);
  const auto url = [&](const char* path) { return backend.baseUrl() + QString::fromLatin1(path); };
  ASSERT_TRUE(await(loader.load(url("/1.png"))).has_value());
  ASSERT_TRUE(await(loader.load(url("/2.png"))).has_value());
  ASSERT_TRUE(await(loader.load(url("/1.png"))).has_value());  // from the cache, now the newest
  ASSERT_TRUE(await(loader.load(url("/3.png"))).has_value());  // pushes out 2
  EXPECT_EQ(loader.cachedImages(), 2);
  EXPECT_EQ(backend.requests().size(), 3u);
  // Image 1 was used after image 2, so it survived the arrival of 3 and the count stays at 3.
  // Image 2 was dropped and has to be fetched again, which makes 4.
  ASSERT_TRUE(await(loader.load(url("/1.png"))).has_value());
  EXPECT_EQ(backend.requests().size(), 3u);
  ASSERT_TRUE(await(loader.load(url("/2.png"))).has_value());
  EXPECT_EQ(backend.requests().size(), 4u);

  // Now the byte limit decides: 16 * 16 * 4 is 1024 bytes, exactly one image at four bytes per
  // pixel. The second image fits only once the first has gone, although ten images would be
  // allowed.
  ArtworkLoader tiny({.maxImages = 10, .maxBytes = 16 * 16 * 4}, nullptr);
  ASSERT_TRUE(await(tiny.load(url("/1.png"))).has_value());
  ASSERT_TRUE(await(tiny.load(url("/2.png"))).has_value());
  EXPECT_EQ(tiny.cachedImages(), 1);
  EXPECT_LE(tiny.cachedBytes(), 16 * 16 * 4);

  // Addresses such as a local file path, a relative asset path or an ftp link must end in an empty
  // result, without a request that the backend could answer.
  for (const QString& bad : {QStringLiteral(""), QStringLiteral("file:///etc/passwd"), QStringLiteral("assets/none.png"),
                            QStringLiteral("ftp://x/y.png")})
    EXPECT_FALSE(await(loader.load(bad)).has_value()) << bad.toStdString();
}

}  // namespace
}  // namespace qv::test
