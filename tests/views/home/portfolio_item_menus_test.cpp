// The home page's portfolio menus and the dialogs behind them, over a real portfolio holder and a
// scripted service: entries and where the menus stand, the edits each dialog makes and when it
// closes (and what a name form closed while its save runs leaves), the remove dialog's impact and
// strong confirmation, the store page's storefront, and what demo mode holds back and resumes.
#include "home_fixture.h"

#include "services/storage/draft_store.h"
#include "state/settings/settings_fakes.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_context_menu.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_select.h"
#include "views/home/portfolio_item_dialogs.h"

#include "support/memory_local_cache_service.h"
#include "support/screen_shots.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;

const QString kFolderMessage = QStringLiteral("¿Eliminar esta carpeta? Sus apps quedarán sin carpeta.");

// The parts of a menu item that the tables below compare. Icon, divider and the destructive mark
// are left out, so a test that cares about those reads the menu's own items.
struct MenuEntry {
  QString id;
  QString label;
  bool enabled;
};
// Lets EXPECT_EQ compare whole lists of entries, which checks their number and order as well as
// their contents.
bool operator==(const MenuEntry& a, const MenuEntry& b) {
  return a.id == b.id && a.label == b.label && a.enabled == b.enabled;
}
// GoogleTest finds this by name when a comparison fails and prints, for example, open "Abrir en
// App Store" off.
void PrintTo(const MenuEntry& e, std::ostream* os) {
  *os << e.id.toStdString() << " \"" << e.label.toStdString() << "\" " << (e.enabled ? "on" : "off");
}

// Drives the menus as a user would and offers three views of the result: entries() reads the menu
// on screen, item() the holder's state, and writes() the calls that reached the normal mode's
// service. Tests set the scripted answers first. Where a write has no answer scripted, the tests
// below count on it failing.
class PortfolioMenusTest : public HomeFixture {
 public:
  using HomeFixture::page;
  test::ModeServices& normal() { return services(ExperienceMode::normal); }

  // Tracked "a" (store id 111) and "b" (no store id) at the top level, temporary "t" in folder
  // "f-1", and the folders "f-1" and "f-2".
  void openPortfolio(ExperienceMode mode = ExperienceMode::normal) {
    PortfolioOverviewBo overview = test::overviewOf({"a", "b"}, {"f-1", "f-2"});
    overview.items[0].storeAppId = QStringLiteral("111");
    // Added last on purpose: "t" is the third of three items, and the move tests look for it at
    // the end of the saved layout.
    overview.items << test::temporaryItem(QStringLiteral("t"), QStringLiteral("f-1"));
    services(mode).portfolio->refreshAnswer = Success{overview};
    open(mode);
  }

  // Needs an open menu, since menu() is used without a check. Disabled entries are listed too,
  // with their flag.
  std::vector<MenuEntry> entries() const {
    std::vector<MenuEntry> shown;
    for (const QvMenuItem& item : menu()->params().items) shown.push_back({item.id, item.label, item.enabled});
    return shown;
  }
  // Opens the menu at its fixed place, as no point is passed, and picks the entry by its id, so a
  // change of label does not break the callers.
  void chooseAppEntry(const QString& item, const QString& id) {
    page()->showAppMenu(item);
    choose(id);
  }
  void chooseFolderEntry(const QString& folder, const QString& id) {
    page()->showFolderMenu(folder);
    choose(id);
  }

  // Empty when no modal is open, so EXPECT_FALSE(modalId()) reads as "the dialog has closed".
  std::optional<QString> modalId() const { return host().modalId(); }
  template <typename View>
  View* modalView() const {
    // Null both when no modal is open and when the open one holds another kind of view; callers
    // assert on the pointer before they use it.
    return host().modal() ? host().modal()->findChild<View*>() : nullptr;
  }
  int modalWidth() const { return host().modal()->frame()->params().width; }

  // Calls the callback of an active button. It works on a copy, because pressing may close the
  // dialog that holds the button and take the params along. The assertions end this helper alone,
  // not the calling test.
  static void press(QvButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isActive()) << button->params().label.toStdString();
    const auto onPressed = button->params().onPressed;
    onPressed();
  }
  // Presses and then lets the pending work finish. Tests that look at a dialog while its save runs
  // hold the write gate first, so that settling stops at the held call.
  void pressAndSettle(QvButton* button) {
    press(button);
    settle();
  }
  // Searches the current state and returns a copy. The copy does not follow later edits, so tests
  // ask again after each change.
  std::optional<PortfolioItemBo> item(const QString& uuid) {
    for (const auto& entry : portfolio().state().overview.items)
      if (entry.uuid == uuid) return entry;
    return std::nullopt;
  }
  // Drops the cached and refresh reads from the normal service's calls and keeps the rest in
  // order. The load of a removal's impact is not filtered out, so "deleteImpact a" appears here as
  // well. The demo service's calls are not covered.
  QStringList writes() const {
    QStringList found;
    for (const QString& call : modeServices.at(ExperienceMode::normal).portfolio->calls)
      if (!call.startsWith(QStringLiteral("cached")) && !call.startsWith(QStringLiteral("refresh"))) found << call;
    return found;
  }
};

// ---- the menus

struct AppMenuCase {
  // One item and the full menu it must produce, in order. The item is also the whole portfolio of
  // its test.
  const char* name;
  PortfolioItemBo item;
  std::vector<MenuEntry> entries;
};
void PrintTo(const AppMenuCase& c, std::ostream* os) { *os << c.name; }

// Takes an optional so a case can set an id that is present but empty, QString(), which is
// different from having none. The menu must refuse to open the store for both.
PortfolioItemBo withStoreId(PortfolioItemBo item, std::optional<QString> storeAppId) {
  item.storeAppId = std::move(storeAppId);
  return item;
}
// Sets everything that changes a label in one item: the star gives "Quitar favorito", the alias
// "Cambiar alias" and the pause "Reanudar".
PortfolioItemBo starredPausedAliased(PortfolioItemBo item) {
  item.storeAppId = QStringLiteral("111");
  item.favorite = true;
  item.paused = true;
  item.alias = QStringLiteral("Mi app");
  return item;
}

class AppMenuEntries : public PortfolioMenusTest, public ::testing::WithParamInterface<AppMenuCase> {};

TEST_P(AppMenuEntries, showsTheEntriesTheItemAllows) {
  const AppMenuCase& c = GetParam();
  // The answer must be in place before open(), because the menu looks the item up by its uuid in
  // the loaded portfolio.
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {c.item}}};
  open();
  page()->showAppMenu(c.item.uuid);
  ASSERT_TRUE(menu());
  EXPECT_EQ(entries(), c.entries);
  // The expected lists all end with the delete entry, so the last item is the one that must stand
  // apart behind a divider and be marked destructive.
  const QvMenuItem& remove = menu()->params().items.back();
  EXPECT_TRUE(remove.destructive);
  EXPECT_TRUE(remove.dividerBefore);
}

// The menu has the same six entries in the same order for each item. What an item cannot do is
// switched off rather than left out, so the positions don't shift: a temporary app still lists its
// star and pause.
INSTANTIATE_TEST_SUITE_P(Items, AppMenuEntries,
                         ::testing::Values(AppMenuCase{"tracked_with_a_store_id",
                                                       withStoreId(test::portfolioItem(QStringLiteral("a")),
                                                                   QStringLiteral("111")),
                                                       {{"open", "Abrir en App Store", true},
                                                        {"favorite", "Favorito", true},
                                                        {"alias", "Editar alias", true},
                                                        {"move", "Mover", true},
                                                        {"pause", "Pausar", true},
                                                        {"delete", "Eliminar", true}}},
                                           AppMenuCase{"tracked_without_a_store_id_cannot_open_the_store",
                                                       test::portfolioItem(QStringLiteral("a")),
                                                       {{"open", "Abrir en App Store", false},
                                                        {"favorite", "Favorito", true},
                                                        {"alias", "Editar alias", true},
                                                        {"move", "Mover", true},
                                                        {"pause", "Pausar", true},
                                                        {"delete", "Eliminar", true}}},
                                           AppMenuCase{"tracked_with_an_empty_store_id_cannot_open_the_store",
                                                       withStoreId(test::portfolioItem(QStringLiteral("a")), QString()),
                                                       {{"open", "Abrir en App Store", false},
                                                        {"favorite", "Favorito", true},
                                                        {"alias", "Editar alias", true},
                                                        {"move", "Mover", true},
                                                        {"pause", "Pausar", true},
                                                        {"delete", "Eliminar", true}}},
                                           AppMenuCase{"favourite_paused_and_aliased",
                                                       starredPausedAliased(test::portfolioItem(QStringLiteral("a"))),
                                                       {{"open", "Abrir en App Store", true},
                                                        {"favorite", "Quitar favorito", true},
                                                        {"alias", "Cambiar alias", true},
                                                        {"move", "Mover", true},
                                                        {"pause", "Reanudar", true},
                                                        {"delete", "Eliminar", true}}},
                                           AppMenuCase{"temporary_has_no_favourite_or_pause",
                                                       test::temporaryItem(QStringLiteral("t")),
                                                       {{"open", "Ver app temporal", true},
                                                        {"favorite", "Favorito", false},
                                                        {"alias", "Renombrar temporal", true},
                                                        {"move", "Mover", true},
                                                        {"pause", "Pausar", false},
                                                        {"delete", "Eliminar", true}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortfolioMenusTest, menusStandAtThePointerOrAtTheirFixedPlaceAndNeedAKnownEntry) {
  openPortfolio();
  const int height = window.height();
  // The fixed places are fractions of the window's height. Pinning it to 800 gives y 400 for the
  // app menu and, by integer division, 266 for the folder menu.
  ASSERT_EQ(height, 800);

  page()->showAppMenu(QStringLiteral("a"));
  ASSERT_TRUE(menu());
  EXPECT_EQ(menu()->geometry().topLeft(), QPoint(220, height / 2));

  // A given point replaces the fixed place, and showing a menu while another is open leaves the
  // new one as the current menu.
  page()->showAppMenu(QStringLiteral("a"), QPoint(300, 120));
  EXPECT_EQ(menu()->geometry().topLeft(), QPoint(300, 120));

  page()->showFolderMenu(QStringLiteral("f-1"));
  ASSERT_TRUE(menu());
  EXPECT_EQ(menu()->geometry().topLeft(), QPoint(200, height / 3));
  EXPECT_EQ(entries(), (std::vector<MenuEntry>{{"rename", "Renombrar", true}, {"delete", "Eliminar", true}}));

  page()->showAddMenu(QPoint(40, 90));
  EXPECT_EQ(menu()->geometry().topLeft(), QPoint(40, 90));
  EXPECT_EQ(entries(),
            (std::vector<MenuEntry>{{"published", "Añadir app", true}, {"temporary", "Crear app temporal", true}}));

  // The add menu is still open at this point. It has to go first, or menu() would find it and the
  // check for no menu could not pass.
  host().dismissContextMenu();
  page()->showAppMenu(QStringLiteral("gone"));
  page()->showFolderMenu(QStringLiteral("gone"));
  EXPECT_FALSE(menu());
}

TEST_F(PortfolioMenusTest, favouriteAndPauseChangeTheAppAtOnce) {
  openPortfolio();
  // The answer is an app with neither star nor pause, so the two flags seen below come from the
  // edits themselves and not from what the service sends back.
  normal().portfolio->itemAnswer = Success{test::portfolioItem(QStringLiteral("a"))};
  chooseAppEntry(QStringLiteral("a"), QStringLiteral("favorite"));
  EXPECT_TRUE(item(QStringLiteral("a"))->favorite);
  chooseAppEntry(QStringLiteral("a"), QStringLiteral("pause"));
  EXPECT_TRUE(item(QStringLiteral("a"))->paused);
  // Two separate saves, one for each entry, and no dialog in between.
  EXPECT_EQ(writes(), (QStringList{"updateItem a", "updateItem a"}));
  EXPECT_FALSE(modalId());
}

TEST_F(PortfolioMenusTest, viewingATemporaryAppSelectsItAndShowsItInTheAppsSection) {
  openPortfolio();
  chooseAppEntry(QStringLiteral("t"), QStringLiteral("open"));
  // A temporary app is shown inside the page: the selection and the route move to it, and no link
  // is handed to the system.
  EXPECT_EQ(portfolio().state().selectedItemUuid, QStringLiteral("t"));
  EXPECT_EQ(holder<DesktopShellCubit>().state().route.location(), QStringLiteral("/workspace/apps/t/overview"));
  EXPECT_TRUE(links->requested().isEmpty());
}

TEST_F(PortfolioMenusTest, theStorePageUsesTheActiveMarketOnlyForTheSelectedApp) {
  PortfolioItemBo selected = test::portfolioItem(QStringLiteral("app-1"));
  selected.storeAppId = QStringLiteral("111");
  PortfolioItemBo other = test::portfolioItem(QStringLiteral("app-2"));
  other.storeAppId = QStringLiteral("222");
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {selected, other}}};
  // Contexts are scripted for "app-1" alone, with the storefront "mx", and the route opened below
  // selects that app.
  normal().research->contextsAnswers.insert(
      QStringLiteral("app-1"),
      Success{QList<MarketContextBo>{test::contextBo(QStringLiteral("ctx-mx"), true, 0, std::nullopt, "mx")}});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/app-1/keywords"));
  // Without an active market both links would use the same default storefront, and the test could
  // not tell the selected app from the other.
  ASSERT_TRUE(holder<AppContextCubit>().state().active);

  // The unselected app goes first. It gets the "us" storefront, and "app-1" still gets "mx"
  // afterwards, which shows that opening another app's store page leaves the selection and its
  // market alone.
  chooseAppEntry(QStringLiteral("app-2"), QStringLiteral("open"));
  chooseAppEntry(QStringLiteral("app-1"), QStringLiteral("open"));
  ASSERT_EQ(links->requested().size(), 2);
  EXPECT_EQ(links->requested()[0].path(), QStringLiteral("/us/app/id222"));
  EXPECT_EQ(links->requested()[1].path(), QStringLiteral("/mx/app/id111"));
}

// ---- the folder dialogs and the confirmation

TEST_F(PortfolioMenusTest, deletingAFolderAsksFirstAndItsAppsStayWithoutAFolder) {
  openPortfolio();
  // The deletion needs a success scripted; the next test leaves it out to make the same deletion
  // fail.
  normal().portfolio->voidAnswer = Success{};
  chooseFolderEntry(QStringLiteral("f-1"), QStringLiteral("delete"));
  EXPECT_EQ(modalId(), QStringLiteral("delete-folder-f-1"));
  EXPECT_EQ(modalWidth(), GlobalOverlayHost::kModalWidth);
  auto* confirmation = modalView<ConfirmationDialog>();
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(confirmation->messageLabel()->text(), kFolderMessage);
  EXPECT_EQ(confirmation->confirmButton()->params().label, QStringLiteral("Eliminar"));
  EXPECT_EQ(confirmation->confirmButton()->params().tone, QvButtonTone::danger);
  EXPECT_TRUE(writes().isEmpty()) << "nothing before the answer";

  // Holding the gate keeps the deletion in flight, so the loading button and the open dialog can
  // be seen. Letting go and settling then runs it to its end.
  normal().portfolio->writeGate.hold(true);
  press(confirmation->confirmButton());
  settle();
  EXPECT_TRUE(confirmation->confirmButton()->params().loading) << "waits for the deletion";
  EXPECT_EQ(modalId(), QStringLiteral("delete-folder-f-1"));
  normal().portfolio->writeGate.hold(false);
  settle();

  EXPECT_FALSE(modalId());
  EXPECT_EQ(writes(), QStringList{QStringLiteral("deleteFolder f-1")});
  EXPECT_EQ(portfolio().state().overview.folders.size(), 1);
  ASSERT_TRUE(item(QStringLiteral("t")));
  // "t" started in "f-1". Once the folder is gone the app must still be in the portfolio, with its
  // folder cleared.
  EXPECT_FALSE(item(QStringLiteral("t"))->folderUuid);
  EXPECT_TRUE(toast(QStringLiteral("folder_deleted")));
}

TEST_F(PortfolioMenusTest, aFailedFolderDeletionStillClosesTheConfirmationAndRestoresTheFolder) {
  openPortfolio();
  // No answer is scripted for the deletion, so it fails. The folder and the link from "t" to it
  // must both come back, though the confirmation closes just as it does after a success.
  chooseFolderEntry(QStringLiteral("f-1"), QStringLiteral("delete"));
  pressAndSettle(modalView<ConfirmationDialog>()->confirmButton());
  EXPECT_FALSE(modalId());
  EXPECT_EQ(portfolio().state().overview.folders.size(), 2);
  EXPECT_EQ(item(QStringLiteral("t"))->folderUuid, QStringLiteral("f-1"));
}

TEST_F(PortfolioMenusTest, cancellingTheConfirmationDeletesNothing) {
  openPortfolio();
  chooseFolderEntry(QStringLiteral("f-1"), QStringLiteral("delete"));
  pressAndSettle(modalView<ConfirmationDialog>()->cancelButton());
  EXPECT_FALSE(modalId());
  // Opening the question and cancelling it must not reach the service at all, not even with a
  // write that is undone later.
  EXPECT_TRUE(writes().isEmpty());
}

TEST_F(PortfolioMenusTest, renamingAFolderStartsFromItsNameAndClosesOnlyOnceSaved) {
  openPortfolio();
  chooseFolderEntry(QStringLiteral("f-2"), QStringLiteral("rename"));
  EXPECT_EQ(modalId(), QStringLiteral("rename-folder-f-2"));
  auto* form = modalView<NameForm>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Renombrar"));
  EXPECT_EQ(form->field()->text(), QStringLiteral("Folder f-2"));
  EXPECT_EQ(form->submitButton()->params().label, QStringLiteral("Guardar"));

  // The service refuses: the dialog stays with the text as typed, and the error is a toast.
  form->field()->setText(QStringLiteral("Juegos"));
  // No folder answer is set yet, so this first save fails and the same form is kept for the second
  // attempt.
  pressAndSettle(form->submitButton());
  EXPECT_EQ(modalId(), QStringLiteral("rename-folder-f-2"));
  EXPECT_EQ(form->field()->text(), QStringLiteral("Juegos"));
  EXPECT_FALSE(form->submitButton()->params().loading);
  // The toast's id has a tail that the test does not fix, so it is matched by its prefix, and
  // exactly one is expected.
  EXPECT_TRUE(host().toastIds().filter(QStringLiteral("error-portfolio-")).size() == 1)
      << host().toastIds().join(' ').toStdString();

  normal().portfolio->folderAnswer = Success{test::portfolioFolder(QStringLiteral("f-2"))};
  pressAndSettle(form->submitButton());
  EXPECT_FALSE(modalId());
  // One call for each attempt: the refused save and the accepted one sent the same text, so the
  // retry needed no retyping.
  EXPECT_EQ(writes(), (QStringList{"renameFolder f-2 Juegos", "renameFolder f-2 Juegos"}));
  EXPECT_EQ(portfolio().state().overview.folders[1].name, QStringLiteral("Juegos"));
}

TEST_F(PortfolioMenusTest, aNewFolderHeldBackInDemoModeOpensInTheNormalWorkspaceAndNeedsANonBlankName) {
  openPortfolio(ExperienceMode::demo);
  // The normal workspace has to load its own portfolio after the switch, and the folder answer
  // serves the save at the end of the test.
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  normal().portfolio->folderAnswer = Success{test::portfolioFolder(QStringLiteral("f-3"))};
  bool ranInDemo = false;
  // The callback stands for what would run if the guard let the action through in place. In demo
  // mode the guard must switch modes instead, and the flag shows that it did not run the callback.
  detach(page()->runGuarded(PremiumFeature::addFolder, QStringLiteral("sidebar_create_folder"),
                            [&ranInDemo] { ranInDemo = true; }));
  settle();
  // The first settle carries out the switch. The retired demo widgets are then deleted, and the
  // second settle lets the new workspace open the dialog.
  test::deleteRetiredWidgets();
  settle();
  EXPECT_FALSE(ranInDemo);
  ASSERT_EQ(holder<ExperienceCubit>().state().mode, ExperienceMode::normal);
  EXPECT_EQ(modalId(), QStringLiteral("create-folder"));
  auto* form = modalView<NameForm>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Nueva carpeta"));
  EXPECT_EQ(form->field()->text(), QString());
  EXPECT_EQ(form->submitButton()->params().label, QStringLiteral("Crear"));

  // An empty name and one of spaces alone are refused in both ways: the button is off, and Return
  // leaves the dialog open with nothing sent.
  for (const char* blank : {"", "   "}) {
    form->field()->setText(QString::fromLatin1(blank));
    EXPECT_FALSE(form->submitButton()->params().enabled) << '"' << blank << '"';
    QTest::keyClick(form->field(), Qt::Key_Return);
    settle();
  }
  EXPECT_TRUE(writes().isEmpty());
  EXPECT_EQ(modalId(), QStringLiteral("create-folder"));

  form->field()->setText(QStringLiteral("Juegos"));
  // The same key that did nothing for a blank name now submits, so the earlier refusals were due
  // to the text.
  QTest::keyClick(form->field(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(modalId());
  EXPECT_EQ(writes(), QStringList{QStringLiteral("createFolder Juegos")});
  EXPECT_TRUE(toast(QStringLiteral("folder_created")));
}

// A folder the backend may hold though no answer said so: the portfolio is read again; a folder
// it shows closes the dialog with what happened, one it does not keeps the typed name for a retry
// and warns, and neither shows an error or files a report.
TEST_F(PortfolioMenusTest, aFolderCreateWithoutAnAnswerReadsThePortfolioAndSaysWhatIsKnown) {
  // A timeout while waiting for the reply: the folder may have been created all the same, so the
  // failure proves nothing either way. withDiagnostics gives back a changed error, hence the
  // assignment.
  AppError timedOut(AppErrorCode::serviceUnavailable, QStringLiteral("El servicio está tardando en responder."), true);
  timedOut = timedOut.withDiagnostics({.exceptionType = QStringLiteral("HttpFailure"),
                                       .transportType = QStringLiteral("receiveTimeout")});
  struct Case {
    const char* name;
    AppError failure;
    bool listed;  // the folder the portfolio read afterwards shows
    const char* toast;
    QvToastTone tone;
  };
  // What matters is the pairing of failure and list. The same timeout ends in a warning or a
  // success depending on whether the folder is found, and a refused duplicate that is found counts
  // as good news, not as an error.
  const Case cases[] = {
      {"timedOutNotListed", timedOut, false, "folder_unconfirmed", QvToastTone::warning},
      {"timedOutListed", timedOut, true, "folder_created", QvToastTone::success},
      {"alreadyExists", AppError(AppErrorCode::duplicate, QStringLiteral("Ya existe.")), true, "folder_exists",
       QvToastTone::success},
  };
  // The page is opened once and the cases run on it one after another, so each must leave no
  // dialog and no toast behind.
  openPortfolio();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortfolioOverviewBo after = test::overviewOf({"a", "b"}, {"f-1", "f-2"});
    // The failed create gave no id to look for, so the listed folder carries the typed name under
    // an id of its own, "f-9".
    if (c.listed) after.folders << test::portfolioFolder(QStringLiteral("f-9")).copyWith({.name = QStringLiteral("Juegos")});
    normal().portfolio->refreshAnswer = Success{after};
    normal().portfolio->folderAnswer = Failure{c.failure};
    // Counted before the form opens, so the check below allows exactly one further read of the
    // portfolio for each create.
    const int reads = normal().portfolio->count(QStringLiteral("refresh "));
    const auto onNewFolder = page()->sidebarView()->params().onNewFolder;
    onNewFolder();
    settle();
    auto* form = modalView<NameForm>();
    ASSERT_TRUE(form);
    form->field()->setText(QStringLiteral("Juegos"));
    pressAndSettle(form->submitButton());

    EXPECT_EQ(normal().portfolio->count(QStringLiteral("refresh ")), reads + 1);
    QvToast* shown = toast(QString::fromLatin1(c.toast));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->params().tone, c.tone);
    for (const QString& id : host().toastIds()) EXPECT_FALSE(id.startsWith(QStringLiteral("error-"))) << id.toStdString();
    EXPECT_TRUE(reportingService->reported.isEmpty());
    // Two folders to start with and a third if the read lists it. The last case begins with
    // "Juegos" already in the state and still ends with 3, as the read replaces the list instead
    // of adding to it.
    EXPECT_EQ(portfolio().state().overview.folders.size(), c.listed ? 3 : 2);
    if (c.listed) {
      EXPECT_FALSE(modalId());
    } else {
      EXPECT_EQ(modalId(), QStringLiteral("create-folder"));
      EXPECT_EQ(form->field()->text(), QStringLiteral("Juegos"));
      EXPECT_TRUE(form->field()->isEnabled());
      if (c.tone == QvToastTone::warning) window.grab().save(test::shotPath(QStringLiteral("hCreate"), QStringLiteral("unconfirmed.png")));
      // The dialog stayed open for a retry; it is cancelled here so the next case starts from a
      // closed one.
      pressAndSettle(form->cancelButton());
      ASSERT_FALSE(modalId());
    }
    // Removes this case's toast, so that a later case cannot pass by finding an old one.
    host().dismissToast(QString::fromLatin1(c.toast));
  }
}

// ---- the alias editor and the move dialog

TEST_F(PortfolioMenusTest, aBlankAliasClearsATrackedAppsAlias) {
  PortfolioItemBo aliased = test::portfolioItem(QStringLiteral("a"));
  // The alias is also the name shown, as it is for an aliased app, so clearing it has to change
  // both.
  aliased.alias = QStringLiteral("Mi app");
  aliased.name = QStringLiteral("Mi app");
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {aliased}}};
  // The answer still carries the alias. The name checked at the end therefore comes from the edit,
  // not from the reply.
  normal().portfolio->itemAnswer = Success{aliased};
  open();
  chooseAppEntry(QStringLiteral("a"), QStringLiteral("alias"));
  EXPECT_EQ(modalId(), QStringLiteral("alias-a"));
  auto* form = modalView<NameForm>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Editar alias"));
  EXPECT_EQ(form->field()->text(), QStringLiteral("Mi app"));

  form->field()->clear();
  pressAndSettle(form->submitButton());
  EXPECT_FALSE(modalId());
  ASSERT_EQ(normal().portfolio->updatedItems.size(), 1);
  // The cleared field is sent as no alias at all, not as an alias that happens to be empty.
  EXPECT_FALSE(normal().portfolio->updatedItems.first().alias);
  EXPECT_EQ(item(QStringLiteral("a"))->name, QStringLiteral("a")) << "the official name shows again";
}

TEST_F(PortfolioMenusTest, renamingATemporaryAppStartsFromItsName) {
  openPortfolio();
  normal().portfolio->itemAnswer = Success{test::temporaryItem(QStringLiteral("t"))};
  chooseAppEntry(QStringLiteral("t"), QStringLiteral("alias"));
  auto* form = modalView<NameForm>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Renombrar temporal"));
  EXPECT_EQ(form->field()->text(), QStringLiteral("Idea t"));
  // The outer spaces go and the inner run shrinks to one: "  Nueva   idea " is stored as "Nueva
  // idea". The form itself hands over the text as typed, so the tidying happens behind it.
  form->field()->setText(QStringLiteral("  Nueva   idea "));
  QTest::keyClick(form->field(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(modalId());
  EXPECT_EQ(item(QStringLiteral("t"))->name, QStringLiteral("Nueva idea"));
}

TEST_F(PortfolioMenusTest, theMoveDialogStartsAtTheAppsFolderAndClosesAfterAFailedMoveToo) {
  openPortfolio();
  chooseAppEntry(QStringLiteral("t"), QStringLiteral("move"));
  EXPECT_EQ(modalId(), QStringLiteral("move-t"));
  auto* form = modalView<MoveForm>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->folderSelect()->shownText(), QStringLiteral("Folder f-1"));
  // This local hides the fixture's choose(): it is the select's own change callback, called with a
  // folder's uuid as if the user had picked it.
  const auto choose = form->folderSelect()->params().onChanged;
  choose(QStringLiteral("f-2"));

  // The layout save fails: the move is undone, and the dialog still closes.
  pressAndSettle(form->submitButton());
  EXPECT_FALSE(modalId());
  // The whole layout is saved, not just the moved app: the numbers match the two folders and three
  // items of the opened portfolio.
  EXPECT_EQ(writes(), QStringList{QStringLiteral("saveLayout 2 3")});
  ASSERT_EQ(normal().portfolio->savedLayouts.size(), 1u);
  EXPECT_EQ(normal().portfolio->savedLayouts[0].items.last().uuid, QStringLiteral("t")) << "at the end";
  EXPECT_EQ(normal().portfolio->savedLayouts[0].items.last().folderUuid, QStringLiteral("f-2"));
  // The saved layout had "t" in "f-2", yet the state is back at "f-1": what was sent is recorded
  // even though the save failed and the move was undone.
  EXPECT_EQ(item(QStringLiteral("t"))->folderUuid, QStringLiteral("f-1"));
}

TEST_F(PortfolioMenusTest, movingToNoFolderTakesTheAppToTheTopLevel) {
  openPortfolio();
  // The failure does no harm here, since the test looks at the layout that was sent and not at the
  // state afterwards.
  normal().portfolio->layoutAnswer = Failure{AppError::genericFailure()};
  chooseAppEntry(QStringLiteral("t"), QStringLiteral("move"));
  auto* form = modalView<MoveForm>();
  ASSERT_TRUE(form);
  const auto choose = form->folderSelect()->params().onChanged;
  // An empty string is the select's value for no folder. It must reach the layout as an unset
  // folder, not as a folder with an empty id.
  choose(QString());
  EXPECT_EQ(form->folderSelect()->shownText(), QStringLiteral("Sin carpeta"));
  pressAndSettle(form->submitButton());
  ASSERT_EQ(normal().portfolio->savedLayouts.size(), 1u);
  EXPECT_FALSE(normal().portfolio->savedLayouts[0].items.last().folderUuid);
}

// ---- the temporary app

TEST_F(PortfolioMenusTest, aTemporaryAppIsCreatedInTheSettingsDefaultStorefrontWithTheChosenFolder) {
  auto settingsService = test::ScriptedSettingsService::create();
  UserPreferencesBo preferences = UserPreferencesBo::defaults();
  preferences.defaultStorefront = QStringLiteral("mx");
  settingsService->localSets.insert(test::kHomeOwner, preferences);
  // Provided on the window before the page opens, so the page can find it there. The preferences
  // are stored under the same owner that the cubit is created for.
  provideLazy<SettingsCubit>(
      &window, [settingsService] { return new SettingsCubit(settingsService, nullptr, test::kHomeOwner); });
  openPortfolio();
  // Makes sure the preference was loaded. Without settings the storefront is "us", as the next
  // test shows, and the failure at the end would be harder to read.
  ASSERT_EQ(holder<SettingsCubit>().state().preferences.defaultStorefront, QStringLiteral("mx"));
  normal().portfolio->itemAnswer = Success{test::temporaryItem(QStringLiteral("new"), QStringLiteral("f-2"))};

  page()->showAddMenu(QPoint(40, 90));
  choose(QStringLiteral("temporary"));
  EXPECT_EQ(modalId(), QStringLiteral("temporary-app"));
  auto* form = modalView<TemporaryAppForm>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->folderSelect()->shownText(), QStringLiteral("Sin carpeta"));
  QTest::keyClicks(form->nameField(), QStringLiteral("Idea nueva"));
  QTest::keyClick(form->nameField(), Qt::Key_Return);
  settle();
  EXPECT_TRUE(writes().isEmpty()) << "Enter does nothing here";
  // Hides the fixture's choose() from here on; the menu entry above was picked with the fixture's
  // own.
  const auto choose = form->folderSelect()->params().onChanged;
  choose(QStringLiteral("f-2"));

  // The held save shows the button loading while the dialog is still open; released, it closes the
  // dialog and brings the toast.
  normal().portfolio->writeGate.hold(true);
  press(form->submitButton());
  settle();
  EXPECT_TRUE(form->submitButton()->params().loading);
  normal().portfolio->writeGate.hold(false);
  settle();
  EXPECT_FALSE(modalId());
  // The recorded call reads folder, name, storefront: "f-2" from the select, the typed name, and
  // "mx" from the settings.
  EXPECT_EQ(writes(), QStringList{QStringLiteral("createTemporaryApp f-2 Idea nueva mx")});
  EXPECT_TRUE(toast(QStringLiteral("temporary_app_created")));
}

TEST_F(PortfolioMenusTest, aFailedTemporaryAppKeepsTheDialogWithItsName) {
  openPortfolio();
  page()->showAddMenu(QPoint(40, 90));
  choose(QStringLiteral("temporary"));
  auto* form = modalView<TemporaryAppForm>();
  ASSERT_TRUE(form);
  QTest::keyClicks(form->nameField(), QStringLiteral("Idea"));
  // No item answer is scripted, so the creation fails and the form must come back ready for
  // another try with its text intact.
  pressAndSettle(form->submitButton());
  EXPECT_EQ(modalId(), QStringLiteral("temporary-app"));
  EXPECT_EQ(form->nameField()->text(), QStringLiteral("Idea"));
  EXPECT_FALSE(form->submitButton()->params().loading);
  // The dash stands for no folder chosen, and "us" is the storefront used when no settings are
  // provided.
  EXPECT_EQ(writes(), QStringList{QStringLiteral("createTemporaryApp - Idea us")});
}

// ---- a name form closed while its save runs

// The text waits for the save's answer, not for the close: kept for the form's next opening when
// the save fails, gone once it is confirmed.
struct ClosedWhileSavingCase {
  // Picks the branch of openForm and is the first half of the test's name. The draft key must
  // belong to the same form and the same folder or app.
  const char* form;
  const char* draftKey;
  bool saved;  // else the service fails the save
};
// Gives names such as "newFolder_saved". GoogleTest needs them unique, and the outcome suffix
// keeps the two runs of one form apart.
std::string closedWhileSavingName(const ClosedWhileSavingCase& c) {
  return std::string(c.form) + (c.saved ? "_saved" : "_failed");
}
void PrintTo(const ClosedWhileSavingCase& c, std::ostream* os) { *os << closedWhileSavingName(c); }

// Runs the same two tests over five forms and both outcomes. openForm, field and button hide which
// form is open, so the tests can type, submit and close without knowing its kind.
class NameFormClosedWhileSavingTest : public PortfolioMenusTest,
                                      public ::testing::WithParamInterface<ClosedWhileSavingCase> {
 protected:
  // Opens the form named by the case. The folder "f-1" and the apps "a" and "t" match the ids at
  // the end of the draft keys, so both have to change together. A name that fits no branch opens
  // the new temporary app.
  void openForm() {
    const QString name = QString::fromLatin1(GetParam().form);
    if (name == QLatin1String("newFolder")) {
      const auto onNewFolder = page()->sidebarView()->params().onNewFolder;
      onNewFolder();
      settle();
    } else if (name == QLatin1String("folderRename")) {
      chooseFolderEntry(QStringLiteral("f-1"), QStringLiteral("rename"));
    } else if (name == QLatin1String("appAlias")) {
      chooseAppEntry(QStringLiteral("a"), QStringLiteral("alias"));
    } else if (name == QLatin1String("ideaRename")) {
      chooseAppEntry(QStringLiteral("t"), QStringLiteral("alias"));
    } else {
      page()->showAddMenu(QPoint(40, 90));
      choose(QStringLiteral("temporary"));
    }
  }
  // Looks for the temporary app's form first and then for a name form; null when neither is open.
  QLineEdit* field() const {
    if (auto* idea = modalView<TemporaryAppForm>()) return idea->nameField();
    return modalView<NameForm>() ? modalView<NameForm>()->field() : nullptr;
  }
  // True gives the submit button and false the cancel button of whichever form is open. With no
  // form it is null, which press() reports as a failure.
  QvButton* button(bool submit) const {
    if (auto* idea = modalView<TemporaryAppForm>()) return submit ? idea->submitButton() : idea->cancelButton();
    if (auto* named = modalView<NameForm>()) return submit ? named->submitButton() : named->cancelButton();
    return nullptr;
  }
  // Reads the draft stored for the home owner under the case's key and waits for the result; empty
  // when nothing is kept.
  std::optional<QString> kept() const {
    return test::await(drafts->take(test::kHomeOwner, QString::fromLatin1(GetParam().draftKey)));
  }

  // Opens the form, types `typed` and submits it, the service holding the save.
  void submitHeld(const QString& typed, bool withDraftStore) {
    openPortfolio();
    // Attached before the form opens, so the form works with the store from its start.
    if (withDraftStore) portfolio().setDraftStore(drafts);
    // Both answers are set because the case may save a folder or an app. In the failing cases
    // neither is set, which is what makes the save fail once the gate opens.
    if (GetParam().saved) {
      normal().portfolio->folderAnswer = Success{test::portfolioFolder(QStringLiteral("f-3"))};
      normal().portfolio->itemAnswer = Success{test::temporaryItem(QStringLiteral("new"))};
    }
    openForm();
    ASSERT_TRUE(field());
    field()->setText(typed);
    normal().portfolio->writeGate.hold(true);
    pressAndSettle(button(true));
    // Exactly one save must be waiting. Without this a form that sent nothing would look the same
    // as one whose save is still running.
    ASSERT_EQ(normal().portfolio->writeGate.waiting(), 1u);
  }

  std::shared_ptr<test::MemoryLocalCacheService> cache = std::make_shared<test::MemoryLocalCacheService>(clock);
  // Built from the cache above it, so the order of these two members matters: members are
  // initialised in the order they are declared.
  std::shared_ptr<DraftStore> drafts = std::make_shared<DraftStore>(cache, clock);
};

TEST_P(NameFormClosedWhileSavingTest, theTextWaitsForTheSavesAnswer) {
  const QString typed = QStringLiteral("Texto 7c");
  submitHeld(typed, true);
  // Cancel has to work while the save runs; press() fails on an inactive button.
  pressAndSettle(button(false));
  EXPECT_FALSE(modalId());
  EXPECT_EQ(kept(), typed) << "kept while the save runs";

  normal().portfolio->writeGate.hold(false);
  settle();
  // The text may go once the save is confirmed. After a failure it must still be there, as the
  // form it was typed in is already closed.
  EXPECT_EQ(kept(), GetParam().saved ? std::nullopt : std::optional(typed));
  if (GetParam().saved) return;
  // Opens the same form again: it must start with the text that was not saved, not with the old
  // name or an empty field.
  openForm();
  ASSERT_TRUE(field());
  EXPECT_EQ(field()->text(), typed);
}

// What is typed after the submit, while the save runs, is not taken: the form closes or stays
// with the text it sent, never with a part of the typing missing.
TEST_P(NameFormClosedWhileSavingTest, theFieldTakesNoTypingWhileItsSaveRuns) {
  const QString typed = QStringLiteral("Texto 7c");
  // No draft store is attached this time, so what the field shows can come from the open form
  // alone.
  submitHeld(typed, false);
  // The keys go to a field that has the focus, so it is the read-only state that keeps them out.
  field()->setFocus();
  QTest::keyClicks(field(), QStringLiteral(" extra"));
  EXPECT_EQ(field()->text(), typed);
  EXPECT_TRUE(field()->isReadOnly());

  normal().portfolio->writeGate.hold(false);
  settle();
  for (const QString& write : writes()) EXPECT_FALSE(write.contains(QStringLiteral("extra"))) << write.toStdString();
  if (GetParam().saved) {
    EXPECT_FALSE(modalId());
    return;
  }
  ASSERT_TRUE(field());
  EXPECT_FALSE(field()->isReadOnly()) << "after the failure the text can be changed and sent again";
  // Typing works again and goes on after the sent text, which shows that the failed save neither
  // cleared nor changed the field.
  QTest::keyClicks(field(), QStringLiteral(" extra"));
  EXPECT_EQ(field()->text(), typed + QStringLiteral(" extra"));
}

// Each form appears twice, once for each outcome. Forms that edit something carry the id of the
// folder or app in their key, while the two that create something have a fixed one.
INSTANTIATE_TEST_SUITE_P(
    Forms, NameFormClosedWhileSavingTest,
    ::testing::Values(ClosedWhileSavingCase{"newFolder", "folder-new", false},
                      ClosedWhileSavingCase{"newFolder", "folder-new", true},
                      ClosedWhileSavingCase{"folderRename", "folder-name/f-1", false},
                      ClosedWhileSavingCase{"folderRename", "folder-name/f-1", true},
                      ClosedWhileSavingCase{"appAlias", "app-alias/a", false},
                      ClosedWhileSavingCase{"appAlias", "app-alias/a", true},
                      ClosedWhileSavingCase{"ideaRename", "app-alias/t", false},
                      ClosedWhileSavingCase{"ideaRename", "app-alias/t", true},
                      ClosedWhileSavingCase{"newIdea", "temporary-app-new", false},
                      ClosedWhileSavingCase{"newIdea", "temporary-app-new", true}),
    [](const auto& info) { return closedWhileSavingName(info.param); });

// ---- the remove dialog

TEST_F(PortfolioMenusTest, theRemoveDialogAsksForTheExactNameBeforeRemoving) {
  openPortfolio();
  // The total of 46 is the sum of the four counts, 2 + 40 + 3 + 1, and each number is different,
  // so a line showing the wrong count is noticed.
  normal().portfolio->impactAnswer = Success{TrackedAppDeleteImpactBo{.contexts = 2,
                                                                      .keywords = 40,
                                                                      .tagRelations = 3,
                                                                      .drafts = 1,
                                                                      .totalPrivateRecords = 46,
                                                                      .requiresStrongConfirmation = true}};
  // Loading the impact passes through the same gate as the writes. Held before the dialog opens,
  // it leaves the loading indicator on screen and the remove button off.
  normal().portfolio->writeGate.hold(true);
  chooseAppEntry(QStringLiteral("a"), QStringLiteral("delete"));
  EXPECT_EQ(modalId(), QStringLiteral("delete-app-a"));
  EXPECT_EQ(modalWidth(), 520);
  auto* dialog = modalView<DeleteAppDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->loadingIndicator()->isVisible());
  EXPECT_FALSE(dialog->removeButton()->params().enabled);

  normal().portfolio->writeGate.hold(false);
  settle();
  EXPECT_FALSE(dialog->loadingIndicator()->isVisible());
  QStringList counts;
  for (ImpactLine* line : dialog->impactLines()) counts << line->countLabel()->text();
  EXPECT_EQ(counts, (QStringList{"2", "40", "3", "1", "46"}));
  EXPECT_TRUE(dialog->confirmationField()->isVisible());
  EXPECT_EQ(dialog->confirmationPrompt()->text(), QStringLiteral("Escribe “App a” para confirmar."));

  // Wrong case and a space at either end are refused: the typed name is compared as it stands,
  // without trimming.
  for (const char* typed : {"", "app a", "App a ", " App a"}) {
    dialog->confirmationField()->setText(QString::fromUtf8(typed));
    EXPECT_FALSE(dialog->removeButton()->params().enabled) << '"' << typed << '"';
  }
  dialog->confirmationField()->setText(QStringLiteral("App a"));
  ASSERT_TRUE(dialog->removeButton()->params().enabled);

  normal().portfolio->voidAnswer = Success{};
  normal().portfolio->writeGate.hold(true);
  press(dialog->removeButton());
  settle();
  EXPECT_TRUE(dialog->removeButton()->params().loading);
  // Unlike the name forms, this dialog can't be cancelled while its save runs, and the name can't
  // be changed either.
  EXPECT_FALSE(dialog->cancelButton()->params().enabled);
  EXPECT_FALSE(dialog->confirmationField()->isEnabled());
  normal().portfolio->writeGate.hold(false);
  settle();

  EXPECT_FALSE(modalId());
  EXPECT_EQ(writes(), (QStringList{"deleteImpact a", "deleteItem a ana@example.com"}));
  EXPECT_FALSE(item(QStringLiteral("a")));
  // The impact belongs to the dialog, so it must leave the state together with it after a removal.
  EXPECT_FALSE(portfolio().state().deleteImpact);
  EXPECT_TRUE(toast(QStringLiteral("app_deleted")));
}

TEST_F(PortfolioMenusTest, aFailedRemovalKeepsTheDialogAndWhatWasTyped) {
  openPortfolio();
  normal().portfolio->impactAnswer = Success{TrackedAppDeleteImpactBo{.requiresStrongConfirmation = true}};
  chooseAppEntry(QStringLiteral("a"), QStringLiteral("delete"));
  auto* dialog = modalView<DeleteAppDialog>();
  ASSERT_TRUE(dialog);
  dialog->confirmationField()->setText(QStringLiteral("App a"));
  // No answer is scripted for the removal, so it fails: the app comes back, and the dialog keeps
  // the typed name, which leaves the button enabled.
  pressAndSettle(dialog->removeButton());
  EXPECT_EQ(modalId(), QStringLiteral("delete-app-a"));
  EXPECT_EQ(dialog->confirmationField()->text(), QStringLiteral("App a"));
  EXPECT_TRUE(item(QStringLiteral("a"))) << "the removal was undone";
  EXPECT_TRUE(dialog->removeButton()->params().enabled) << "the user may try again";
}

TEST_F(PortfolioMenusTest, anImpactWithoutStrongConfirmationAsksForNoName) {
  openPortfolio();
  // It is the confirmation flag that decides whether the name is asked for, not the counts: four
  // keywords would be lost here and the button is still enabled at once.
  normal().portfolio->impactAnswer = Success{TrackedAppDeleteImpactBo{.keywords = 4, .totalPrivateRecords = 4}};
  chooseAppEntry(QStringLiteral("t"), QStringLiteral("delete"));
  auto* dialog = modalView<DeleteAppDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(dialog->confirmationField()->isVisible());
  EXPECT_TRUE(dialog->removeButton()->params().enabled);
}

TEST_F(PortfolioMenusTest, aFailedImpactLoadShowsTheErrorAndOnlyCancelWorksWhichLetsTheImpactGo) {
  openPortfolio();
  // The impact itself fails to load, and the panel's title follows the error's code. With no
  // counts to show, removing stays off.
  normal().portfolio->impactAnswer = Failure{AppError(AppErrorCode::permission, QStringLiteral("no"))};
  chooseAppEntry(QStringLiteral("a"), QStringLiteral("delete"));
  auto* dialog = modalView<DeleteAppDialog>();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->errorPanel());
  EXPECT_TRUE(dialog->errorPanel()->isVisible());
  EXPECT_EQ(dialog->errorPanel()->params().title, QStringLiteral("Acceso restringido"));
  EXPECT_TRUE(dialog->impactLines().isEmpty());
  EXPECT_FALSE(dialog->removeButton()->params().enabled);

  pressAndSettle(dialog->cancelButton());
  EXPECT_FALSE(modalId());
  // Back to idle, so the failure is not left in the state for the next removal dialog to find.
  EXPECT_EQ(portfolio().state().deleteImpactStatus, PortfolioOperationStatus::idle);
}

TEST_F(PortfolioMenusTest, escapeLetsTheImpactGoLikeCancel) {
  openPortfolio();
  normal().portfolio->impactAnswer = Success{TrackedAppDeleteImpactBo{.keywords = 4}};
  chooseAppEntry(QStringLiteral("a"), QStringLiteral("delete"));
  // Checked first, so that the idle status at the end is a change made by the closing and not a
  // state that was there from the start.
  ASSERT_EQ(portfolio().state().deleteImpactStatus, PortfolioOperationStatus::loaded);
  // Closes the modal through the host and not through the dialog's Cancel button, so the impact
  // must be cleared on this way out as well.
  host().dismissModal();
  settle();
  EXPECT_FALSE(portfolio().state().deleteImpact);
  EXPECT_EQ(portfolio().state().deleteImpactStatus, PortfolioOperationStatus::idle);
}

// ---- demo mode

enum class DemoMenu { app, folder, add };

// One menu entry chosen in demo mode. The target is left empty for the add menu, which belongs to
// no item or folder.
struct DemoCase {
  const char* name;
  DemoMenu menu;
  const char* target;  // the item or folder
  const char* entry;
  std::optional<QString> resumedModal;  // the dialog the normal workspace opens again
};
void PrintTo(const DemoCase& c, std::ostream* os) { *os << c.name; }

class PortfolioMenusInDemo : public PortfolioMenusTest, public ::testing::WithParamInterface<DemoCase> {};

TEST_P(PortfolioMenusInDemo, switchesToNormalModeAndResumesOnlyTheAddEntries) {
  const DemoCase& c = GetParam();
  openPortfolio(ExperienceMode::demo);
  // The normal workspace's portfolio, where a resumed dialog opens.
  PortfolioOverviewBo overview = test::overviewOf({"a", "b"}, {"f-1", "f-2"});
  overview.items << test::temporaryItem(QStringLiteral("t"), QStringLiteral("f-1"));
  // Set before the entry is chosen, because the switch makes the normal workspace load this
  // portfolio.
  normal().portfolio->refreshAnswer = Success{overview};
  // A QPointer turns null when its widget is destroyed, so it can prove later that the demo page
  // is gone; a plain pointer would just dangle.
  QPointer<HomePage> demoPage = page();

  switch (c.menu) {
    case DemoMenu::app:
      page()->showAppMenu(QString::fromLatin1(c.target));
      break;
    case DemoMenu::folder:
      page()->showFolderMenu(QString::fromLatin1(c.target));
      break;
    case DemoMenu::add:
      page()->showAddMenu(QPoint(40, 90));
      break;
  }
  choose(QString::fromLatin1(c.entry));
  // The demo page is destroyed here, which the null check below relies on. The settle after it
  // lets the normal workspace take up what was held back.
  test::deleteRetiredWidgets();
  settle();

  EXPECT_FALSE(demoPage);
  ASSERT_TRUE(page());
  EXPECT_EQ(holder<ExperienceCubit>().state().mode, ExperienceMode::normal);
  EXPECT_FALSE(holder<ExperienceCubit>().state().pendingFeature) << "taken by the normal workspace";
  // Compares two optionals: an empty one demands that no dialog is open. That is expected for
  // every edit of an existing app or folder, since the user has to choose it again.
  EXPECT_EQ(modalId(), c.resumedModal);
  EXPECT_TRUE(writes().isEmpty());
  // writes() covers the normal service alone, so the demo service's calls are filtered here in the
  // same way.
  QStringList demoWrites;
  for (const QString& call : services(ExperienceMode::demo).portfolio->calls)
    if (!call.startsWith(QStringLiteral("cached")) && !call.startsWith(QStringLiteral("refresh"))) demoWrites << call;
  EXPECT_TRUE(demoWrites.isEmpty()) << demoWrites.join(", ").toStdString();
}

// The app search dialog is not one of the host's modals: a resumed "Añadir app" shows none.
INSTANTIATE_TEST_SUITE_P(
    Entries, PortfolioMenusInDemo,
    ::testing::Values(DemoCase{"add_app", DemoMenu::add, "", "published", std::nullopt},
                      DemoCase{"temporary_app", DemoMenu::add, "", "temporary", QStringLiteral("temporary-app")},
                      DemoCase{"app_favourite", DemoMenu::app, "a", "favorite", std::nullopt},
                      DemoCase{"app_alias", DemoMenu::app, "a", "alias", std::nullopt},
                      DemoCase{"app_move", DemoMenu::app, "t", "move", std::nullopt},
                      DemoCase{"app_pause", DemoMenu::app, "a", "pause", std::nullopt},
                      DemoCase{"app_delete", DemoMenu::app, "a", "delete", std::nullopt},
                      DemoCase{"folder_rename", DemoMenu::folder, "f-1", "rename", std::nullopt},
                      DemoCase{"folder_delete", DemoMenu::folder, "f-1", "delete", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
