// The data-portability dialog over a real holder and a scripted data service: the scopes it offers
// and what each export sends, the previews and results it shows, what is off while an operation
// runs, the error banner, the typed restore confirmation, the change callback and closing.
#include "views/data/data_portability_dialog.h"

#include "state/data/data_portability_cubit.h"
#include "views/components/qv_badge.h"
#include "views/components/qv_button.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_theme.h"

#include "state/data/data_portability_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_process_runner.h"
#include "support/keyboard_input.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using test::csvRow;
using test::pickedCsv;
using test::savedAs;

// A file service that only records the folders it was asked to show.
class FolderRecorder final : public FileService {
 public:
  // Answers success with an empty optional, so no file comes from here. The tests script their
  // file picks on the data service instead.
  Task<Result<std::optional<PickedFileBo>>> pickFile(QStringList, QString, qint64) override {
    co_return Success{std::optional<PickedFileBo>()};
  }
  Task<Result<std::optional<QString>>> saveBytes(QByteArray, QString, QString) override {
    co_return Success{std::optional<QString>()};
  }
  // Keeps each requested folder in order and always succeeds, so a test can check both which
  // folder was asked for and how often.
  Task<Result<void>> openDirectory(QString directory) override {
    opened << directory;
    co_return Success{};
  }
  Task<Result<AppDirectoriesBo>> appDirectories() override { co_return Success{AppDirectoriesBo{}}; }

  QStringList opened;
};

// Its uuid is what comes back as "app=item-1" in the recorded export of the all_stores scope.
PortfolioItemBo dataApp() {
  return {.uuid = QStringLiteral("item-1"), .type = PortfolioItemType::tracked, .name = QStringLiteral("Fotos")};
}

// Holds one window, one cubit and the doubles behind them. A test calls open(), scripts the next
// answer on `service`, presses a button through press(), settles, and then reads the widgets by
// object name. The cubit outlives each dialog, so a test can close one dialog and open another
// over the same state.
class DataPortabilityDialogTest : public ::testing::Test {
 protected:
  DataPortabilityDialogTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(1280, 800);
    window.show();
  }
  ~DataPortabilityDialogTest() override {
    // A test may end with an operation still held at the gate. It is released first, so the
    // settling below can let that operation finish before the cubit is closed.
    service->gate.hold(false);
    // The search covers all descendants of the window, so a confirmation left open inside the
    // dialog is closed too.
    for (auto* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
    settle();
    // Closed last, once the dialogs that were handed its raw pointer have been told to close and
    // the events have run.
    cubit->close();
  }

  // Shows a new dialog over the fixture's cubit and points `presenter` and `dialog` at it. Close
  // the previous dialog before calling this again: the lookup takes a single match under the
  // window and could otherwise return the old one.
  DataPortabilityDialog* open(QStringList selected = {}) {
    presenter = showDataPortabilityDialog(&window, cubit.get(),
                                          {.app = dataApp(),
                                           .contextUuid = QStringLiteral("ctx-1"),
                                           .selectedKeywordIds = std::move(selected),
                                           .onChanged = [this] { ++changes; },
                                           .onClose = [this] { ++closes; }});
    // The dialog is looked up only after the events have run, and the same wait lets the opening
    // finish before a test reads anything.
    settle();
    dialog = window.findChild<DataPortabilityDialog*>();
    return dialog;
  }
  void settle() {
    test::settleEvents(3);
  }
  // Saves a picture of the whole window, not just the dialog, so the modal is seen in its place.
  // It settles first to catch the finished layout.
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hC"), QStringLiteral("data_%1.png").arg(name)));
  }
  // Runs the button's callback directly instead of simulating a click, so the button's position
  // and visibility play no part. It fails the test when the button is missing or off. A failed
  // ASSERT leaves only this helper, so the calling test goes on with its next line.
  static void press(QvButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isActive());
    // Copied before the call, because the press can change the dialog and replace the parameters
    // that hold the callback while it is still running.
    const auto onPressed = button->params().onPressed;
    onPressed();
  }
  // Finds a descendant of the current dialog by type and object name. Null means that the part is
  // not there, which the tests use to check that a button or line is not offered. Look a part up
  // again after each change of state instead of keeping the pointer.
  template <typename T>
  T* part(const QString& name) const {
    return dialog->findChild<T*>(name);
  }
  QString text(const QString& name) const {
    QLabel* label = part<QLabel>(name);
    // A missing label gives an empty string, so a comparison with the expected text fails with a
    // readable message instead of crashing.
    return label ? label->text() : QString();
  }
  // Reads one column from top to bottom. A missing table gives an empty list, because the loop
  // condition tests the pointer before it asks for the row count.
  QStringList column(const QString& table, int index) const {
    QStringList cells;
    auto* shown = part<QTableWidget>(table);
    for (int row = 0; shown && row < shown->rowCount(); ++row) cells << shown->item(row, index)->text();
    return cells;
  }
  // Brings the dialog to a CSV preview of `rows`.
  void previewRows(QList<CsvPreviewRowBo> rows) {
    // The answer has to be in place before the press, since the press is what starts the pick that
    // reads it.
    service->pickCsvAnswer = Success{std::optional<PickedCsvPreviewBo>(pickedCsv(std::move(rows)))};
    press(dialog->pickCsvButton());
    settle();
  }
  // Needs a backup preview on screen, because that is where the restore button lives. It opens the
  // confirmation, types the text and presses the form's own button. press() demands an active
  // button even when the text is wrong, so the word is judged on the press and not by switching
  // the button off.
  void openConfirmationAndType(const QString& typed) {
    press(part<QvButton>(QStringLiteral("dataConfirmRestore")));
    settle();
    // Asked for after settling, and null when no confirmation is open. The tests also use that
    // null to check that it was closed.
    QvModalPresenter* confirmation = dialog->restoreConfirmation();
    ASSERT_TRUE(confirmation);
    auto* form = confirmation->findChild<RestoreConfirmationForm*>();
    ASSERT_TRUE(form);
    // The keys below are sent straight to the field and would arrive without focus, so the focus
    // is checked separately here.
    EXPECT_TRUE(form->field()->hasFocus());
    QTest::keyClicks(form->field(), typed);
    press(form->restoreButton());
    settle();
  }

  // Declared first, so it is set up before any widget exists and torn down after all of them.
  test::ComponentEnvironment env;
  QWidget window;
  std::shared_ptr<test::ScriptedDataPortabilityService> service = test::ScriptedDataPortabilityService::create();
  std::shared_ptr<FolderRecorder> files = std::make_shared<FolderRecorder>();
  // Time moves only when a test advances it, which lets the delayed reloads be checked without
  // real waiting.
  VirtualClock clock;
  // Declared after the service, the file service and the clock it is built on, so it is destroyed
  // before them.
  std::unique_ptr<DataPortabilityCubit> cubit = std::make_unique<DataPortabilityCubit>(service, files, clock);
  // Becomes null by itself when the modal is deleted. A closed modal may be deleted or still
  // waiting for it, so the tests accept either a null pointer or isClosed().
  QPointer<QvModalPresenter> presenter;
  // A plain pointer to the dialog opened last. It is not reset on closing, so it may be used again
  // only after the next open().
  DataPortabilityDialog* dialog = nullptr;
  // Counts the calls of onChanged, the signal for the opener to reload its data.
  int changes = 0;
  int closes = 0;
};

TEST_F(DataPortabilityDialogTest, theSelectionScopeIsOfferedOnlyWithSelectedKeywordsAndEachScopeSendsItsOwnArguments) {
  open();
  EXPECT_EQ(dialog->offeredScopes(), QStringList({"current_store", "all_stores", "all_apps"}));
  EXPECT_EQ(dialog->scopeSelect()->params().values.size(), 3u);
  shoot(QStringLiteral("idle"));
  // The first dialog has to go before the second opens, so that open() finds the new one.
  presenter->closeModal();
  settle();

  open({"k1", "k2", "k3", "k4", "k5"});
  // An ASSERT, because the lines below read the first and last entries of this list.
  ASSERT_EQ(dialog->scopeSelect()->params().values.size(), 4u);
  const auto& select = dialog->scopeSelect()->params();
  // The number in the label is the count of selected ids: five were passed in, so it reads
  // "Selección (5)". The entry comes last, after the three scopes that are always offered.
  EXPECT_EQ(select.labelOf(select.values.back()), QStringLiteral("Selección (5)"));
  EXPECT_EQ(select.labelOf(select.values.front()), QStringLiteral("Store actual"));
  // Having a selection does not change the starting scope, which is still the first entry.
  EXPECT_EQ(*select.value, QStringLiteral("current_store"));

  // A dash marks an argument that was not sent. Only current_store carries the context, only
  // all_stores carries the app, all_apps carries neither, and only the selection carries keyword
  // ids. The five ids were there during all four exports, so the empty lists show that they are
  // left out on purpose.
  const QStringList expected{
      "export current_store app=- context=ctx-1 keywords=",
      "export all_stores app=item-1 context=- keywords=",
      "export all_apps app=- context=- keywords=",
      "export selection app=- context=- keywords=k1,k2,k3,k4,k5",
  };
  for (const QString& scope : dialog->offeredScopes()) {
    // Copied for the same reason as in press(): choosing a scope can replace the parameters that
    // hold this callback.
    const auto choose = dialog->scopeSelect()->params().onChanged;
    choose(scope);
    EXPECT_EQ(dialog->choices().scope, scope);
    press(dialog->exportButton());
    settle();
  }
  // Comparing the whole list also proves the order and that choosing a scope calls nothing on the
  // service.
  EXPECT_EQ(service->calls, expected);
  // The export's saved file, with its folder one press away.
  EXPECT_EQ(text(QStringLiteral("dataSavedFile")), QStringLiteral("keywords.csv guardado"));
  press(part<QvButton>(QStringLiteral("dataOpenFolder")));
  settle();
  // Exactly one entry: the four exports open no folder by themselves, only the press does.
  EXPECT_EQ(files->opened, QStringList(QStringLiteral("/tmp")));
  shoot(QStringLiteral("saved"));
}

TEST_F(DataPortabilityDialogTest, aCsvPreviewShowsItsSummaryStoreChipAndOneVerdictPerRow) {
  open();
  // Notes off, tags on.
  dialog->notesCheckbox()->params().onChanged(false);
  EXPECT_FALSE(dialog->choices().includeNotes);
  EXPECT_EQ(dialog->notesCheckbox()->params().value, false);
  // The three rows cover one verdict each: row 2 is plain, row 3 is a duplicate without a store,
  // and row 4 has no keyword and carries two error codes.
  previewRows({csvRow(2, QStringLiteral("fitness"), QStringLiteral("es")),
               csvRow(3, QStringLiteral("yoga"), std::nullopt, {}, true),
               csvRow(4, QString(), QStringLiteral("us"), {QStringLiteral("keyword_required"), QStringLiteral("too_short")})});
  // The last two figures are the notes and tags choices, 0 for the notes switched off above and 1
  // for the tags left on.
  EXPECT_EQ(service->calls.last(), QStringLiteral("pickCsv ctx-1 0 1"));
  // A duplicate still counts as valid: rows 2 and 3 are the two valid ones, row 3 is also the
  // duplicate, and row 4 is the rejected one. The counts therefore add up to more than the three
  // rows.
  EXPECT_EQ(text(QStringLiteral("dataCsvSummary")), QStringLiteral("3 filas · 2 válidas · 1 duplicadas · 1 rechazadas"));
  EXPECT_EQ(part<QvBadge>(QStringLiteral("dataCsvStoreChip"))->params().label, QStringLiteral("Single-store"));
  EXPECT_EQ(column(QStringLiteral("dataCsvTable"), 0), QStringList({"2", "3", "4"}));
  // A row without a store of its own shows "Destino actual" instead of an empty cell.
  EXPECT_EQ(column(QStringLiteral("dataCsvTable"), 2), QStringList({"es", "Destino actual", "us"}));
  // A rejected row lists all its error codes, joined with a comma, in place of a verdict word.
  EXPECT_EQ(column(QStringLiteral("dataCsvTable"), 3),
            QStringList({"Válida", "Duplicada", "keyword_required, too_short"}));
  // One rejected row does not block the import as long as valid rows remain.
  EXPECT_TRUE(part<QvButton>(QStringLiteral("dataConfirmImport"))->isActive());
  // The hint belongs to the empty dialog and gives way to the preview.
  EXPECT_FALSE(part<QLabel>(QStringLiteral("dataPortabilityHint")));
  shoot(QStringLiteral("csv_preview"));

  // Nothing valid to import: the confirmation stays off.
  previewRows({csvRow(2, QString(), std::nullopt, {QStringLiteral("keyword_required")})});
  EXPECT_FALSE(part<QvButton>(QStringLiteral("dataConfirmImport"))->isActive());
}

TEST_F(DataPortabilityDialogTest, whileAnOperationRunsOnlyTheFolderAndTheBannerButtonsAct) {
  open();
  press(dialog->backupButton());  // a saved file, so its folder button is there
  settle();
  // Held before the press, so the pick starts but cannot finish and the busy state stays still
  // long enough to be checked.
  service->gate.hold(true);
  press(dialog->pickBackupButton());
  settle();
  // The call is recorded although its answer is still held back. No strategy was chosen, so this
  // also shows that merge is the default.
  EXPECT_EQ(service->calls.last(), QStringLiteral("pickBackup merge"));
  EXPECT_TRUE(dialog->progressBar()->isVisible());
  EXPECT_EQ(dialog->progressBar()->params().value, 0.2);
  for (QvButton* button : {dialog->exportButton(), dialog->pickCsvButton(), dialog->backupButton(),
                           dialog->pickBackupButton(), dialog->closeButton()}) {
    // The object name in the message tells which button of the loop failed.
    EXPECT_FALSE(button->isActive()) << button->objectName().toStdString();
  }
  EXPECT_TRUE(dialog->scopeSelect()->params().disabled);
  EXPECT_TRUE(dialog->strategySelect()->params().disabled);
  EXPECT_FALSE(dialog->notesCheckbox()->params().enabled);
  EXPECT_FALSE(dialog->tagsCheckbox()->params().enabled);
  // The one button checked here that stays active during the operation, so an error can be
  // dismissed at any time.
  EXPECT_TRUE(dialog->dismissErrorButton()->isActive());
  shoot(QStringLiteral("busy"));

  // Lets the held pick finish; everything below is the same operation's outcome.
  service->gate.hold(false);
  settle();
  EXPECT_FALSE(dialog->progressBar()->isVisible());
  EXPECT_EQ(text(QStringLiteral("dataBackupSummary")), QStringLiteral("10 registros · 2 conflictos · merge"));
  EXPECT_EQ(column(QStringLiteral("dataBackupTable"), 0), QStringList({"keywords", "folders"}));
  EXPECT_EQ(column(QStringLiteral("dataBackupTable"), 1), QStringList({"6", "1"}));
  EXPECT_TRUE(dialog->closeButton()->isActive());
  shoot(QStringLiteral("backup_preview"));

  // During a confirmation the preview's own button is off too, the folder button is not.
  previewRows({csvRow(2, QStringLiteral("fitness"))});
  service->saveAnswer = Success{std::optional<SavedPortableFileBo>(savedAs(QStringLiteral("b.json")))};
  // Still held when the test ends. The fixture's destructor releases it.
  service->gate.hold(true);
  press(part<QvButton>(QStringLiteral("dataConfirmImport")));
  settle();
  // Looked up again after the press, since the change to the busy state may have rebuilt the
  // preview.
  EXPECT_FALSE(part<QvButton>(QStringLiteral("dataConfirmImport"))->isActive());
}

TEST_F(DataPortabilityDialogTest, aFailedImportShowsTheErrorOverThePreviewAndASuccessfulOneReportsTheChange) {
  open();
  previewRows({csvRow(2, QStringLiteral("fitness"))});
  // A failure carries its own text, and the banner is expected to show that text unchanged.
  service->importAnswer = Failure{AppError(AppErrorCode::conflict, QStringLiteral("El preview ha caducado."))};
  press(part<QvButton>(QStringLiteral("dataConfirmImport")));
  settle();
  EXPECT_TRUE(dialog->errorBanner()->isVisible());
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("El preview ha caducado."));
  // The preview survives a failed import, which is why the second attempt below can press the same
  // confirmation without picking the file again.
  EXPECT_EQ(column(QStringLiteral("dataCsvTable"), 1), QStringList({"fitness"}));
  // A failed import must not make the opener reload.
  EXPECT_EQ(changes, 0);
  shoot(QStringLiteral("error"));

  Json failure = Json::object();
  failure["row"] = 4;
  // Three added, one duplicate, none rejected and one failed. The single entry in `failures` is
  // what the separate line about error details counts.
  service->importAnswer = Success{CsvImportResultBo{.added = 3, .duplicate = 1, .rejected = 0, .failed = 1,
                                                    .failures = {failure}}};
  press(part<QvButton>(QStringLiteral("dataConfirmImport")));
  settle();
  EXPECT_EQ(changes, 1);
  // The success also clears the error left by the first attempt.
  EXPECT_FALSE(dialog->errorBanner()->isVisible());
  EXPECT_EQ(text(QStringLiteral("dataImportResult")), QStringLiteral("3 añadidas · 1 duplicadas · 0 rechazadas · 1 fallidas"));
  EXPECT_EQ(text(QStringLiteral("dataImportFailures")), QStringLiteral("Hay 1 filas con detalle de error."));
  // A single failed row is enough to turn the result's icon into a warning, even though three rows
  // were added.
  EXPECT_EQ(part<QvGlyph>(QStringLiteral("dataImportResultIcon"))->params().icon, QvIcon::warning);
  EXPECT_EQ(part<QvGlyph>(QStringLiteral("dataImportResultIcon"))->params().color, QColor(0xF5, 0xA6, 0x23));
  shoot(QStringLiteral("import_result"));

  // An error of its own is dismissed from the banner.
  service->pickCsvAnswer = Failure{AppError(AppErrorCode::validation, QStringLiteral("El archivo no tiene un tamaño válido."))};
  // This pick fails after an import that succeeded, so the dismissal below has an earlier result
  // to clear as well as the error.
  press(dialog->pickCsvButton());
  settle();
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("El archivo no tiene un tamaño válido."));
  press(dialog->dismissErrorButton());
  settle();
  // Dismissing goes back to a default state and not to the earlier import result, so the dialog
  // shows its opening hint again.
  EXPECT_EQ(cubit->state(), DataPortabilityState());
  EXPECT_FALSE(dialog->errorBanner()->isVisible());
  EXPECT_TRUE(part<QLabel>(QStringLiteral("dataPortabilityHint")));
}

TEST_F(DataPortabilityDialogTest, onlyTheTypedWordRestoresAndARestoreShowsItsSafetyBackupAndResult) {
  open();
  // Chosen before the pick, because the strategy is sent along with it and the preview is made for
  // that strategy.
  dialog->strategySelect()->params().onChanged(QStringLiteral("replace"));
  press(dialog->pickBackupButton());
  settle();
  EXPECT_EQ(service->calls.last(), QStringLiteral("pickBackup replace"));

  // Wrong word, the dismissals: closed without effect.
  openConfirmationAndType(QStringLiteral("restore"));
  // The lower-case word closes the confirmation like a cancel. The preview stays, so the next line
  // can open it again.
  EXPECT_FALSE(dialog->restoreConfirmation());
  press(part<QvButton>(QStringLiteral("dataConfirmRestore")));
  settle();
  shoot(QStringLiteral("restore_confirmation"));
  // Sent to whatever has the focus, as a real key press would be. It must close the confirmation
  // only and not the dialog below it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(dialog->restoreConfirmation());
  press(part<QvButton>(QStringLiteral("dataConfirmRestore")));
  settle();
  // A point close to the corner of the presenter, outside the centred form, so this is a click on
  // the backdrop.
  QTest::mouseClick(dialog->restoreConfirmation(), Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_FALSE(dialog->restoreConfirmation());
  EXPECT_TRUE(presenter && !presenter->isClosed());  // the dialog itself stays
  // The filter looks for the lower-case text anywhere in a call. "pickBackup replace" does not
  // contain it, so only a real restore would be counted.
  EXPECT_EQ(service->calls.filter(QStringLiteral("restore")).size(), 0);

  const BackupRestoreResultBo restored{.restored = 12, .skipped = 3, .safetyBackup = savedAs(QStringLiteral("safety.json"))};
  service->restoreAnswer = Success{restored};
  // The spaces around the word are ignored, so this one does confirm.
  openConfirmationAndType(QStringLiteral("  RESTORE "));
  // The restore names the token of the preview that was picked, not the file.
  EXPECT_EQ(service->calls.last(), QStringLiteral("restore bt-1"));
  EXPECT_EQ(changes, 1);
  // The safety backup that comes with the result is shown through the same saved-file line and
  // folder button as an export.
  EXPECT_EQ(text(QStringLiteral("dataSavedFile")), QStringLiteral("safety.json guardado"));
  EXPECT_TRUE(part<QvButton>(QStringLiteral("dataOpenFolder")));
  EXPECT_EQ(text(QStringLiteral("dataRestoreResult")), QStringLiteral("12 restaurados · 3 omitidos"));
  EXPECT_EQ(text(QStringLiteral("dataRestoreReload")), QStringLiteral("Los datos locales se recargarán al cerrar este diálogo."));
  shoot(QStringLiteral("restore_result"));
}

// The confirmation's field has the keyboard however the window stands when it opens: active, not
// active yet and activated a moment later (a window manager catching up), or with another window
// active (none at all without a window manager). Opened twenty times, what the user types lands
// in the field each time.
TEST_F(DataPortabilityDialogTest, theConfirmationFieldTakesTheTypingHoweverTheWindowIsActivated) {
  enum class Activation { activeAtOpening, activatedAfterOpening, anotherWindowActive };
  open();
  press(dialog->pickBackupButton());
  settle();
  // A second top-level window that can take the activation away. It is local to the test, so it is
  // gone before the fixture is torn down.
  QWidget elsewhere;
  elsewhere.resize(240, 120);
  elsewhere.show();
  for (int opening = 0; opening < 20; ++opening) {
    // Goes through the three cases in turn: openings 0, 3 and so on up to 18 start active, 1 to 19
    // are activated late, and 2 to 17 stay inactive. That makes seven, seven and six of the
    // twenty.
    const auto activation = static_cast<Activation>(opening % 3);
    SCOPED_TRACE(testing::Message() << "opening " << opening << " activation " << int(activation));
    (activation == Activation::activeAtOpening ? static_cast<QWidget&>(window) : elsewhere).activateWindow();
    settle();
    // Checks the starting point itself. Without it, a platform that ignores activateWindow() would
    // let all three cases test the same thing.
    ASSERT_EQ(window.isActiveWindow(), activation == Activation::activeAtOpening);

    press(part<QvButton>(QStringLiteral("dataConfirmRestore")));
    // Comes after the press but before the events run, so the activation arrives while the
    // confirmation is still opening.
    if (activation == Activation::activatedAfterOpening) window.activateWindow();
    settle();
    QvModalPresenter* confirmation = dialog->restoreConfirmation();
    ASSERT_TRUE(confirmation);
    auto* form = confirmation->findChild<RestoreConfirmationForm*>();
    ASSERT_TRUE(form);
    // Asks the window for its own focus widget, which it keeps while inactive. The
    // application-wide focus widget would not do here, because it follows the active window.
    EXPECT_EQ(window.focusWidget(), form->field());
    test::typeAtFocus(window, QStringLiteral("RESTORE"));
    EXPECT_EQ(form->field()->text(), QStringLiteral("RESTORE"));
    // Cancelling keeps the backup preview, so the next round can open the confirmation without
    // picking again.
    press(form->cancelButton());
    settle();
    ASSERT_FALSE(dialog->restoreConfirmation());
  }
  EXPECT_EQ(service->calls.filter(QStringLiteral("restore ")).size(), 0);
}

// The restore itself succeeds, but its safety backup comes back as unsaved content with a warning.
// The dialog has to keep offering the save until it works.
TEST_F(DataPortabilityDialogTest, aSafetyBackupThatCouldNotBeSavedIsOfferedAgain) {
  open();
  press(dialog->pickBackupButton());
  settle();
  service->restoreAnswer = Success{BackupRestoreResultBo{
      .restored = 2,
      .warnings = {AppError(AppErrorCode::permission, QStringLiteral("No tienes permiso para escribir en esa carpeta."))},
      .unsavedSafetyBackup = PortableFileBo{.fileName = QStringLiteral("safety.json"), .contentBase64 = {}, .sha256 = {}}}};
  openConfirmationAndType(QStringLiteral("RESTORE"));
  EXPECT_EQ(part<QvGlyph>(QStringLiteral("dataRestoreResultIcon"))->params().icon, QvIcon::warning);
  EXPECT_EQ(text(QStringLiteral("dataRestoreWarning")), QStringLiteral("No tienes permiso para escribir en esa carpeta."));
  shoot(QStringLiteral("restore_warning"));
  // Answers the second attempt to save, the one started by the button in the result.
  service->saveAnswer = Success{std::optional<SavedPortableFileBo>(savedAs(QStringLiteral("safety.json")))};
  press(part<QvButton>(QStringLiteral("dataSaveSafetyBackup")));
  settle();
  // Once the file is saved, the normal saved-file line replaces both the button and the warning.
  EXPECT_EQ(text(QStringLiteral("dataSavedFile")), QStringLiteral("safety.json guardado"));
  EXPECT_FALSE(part<QvButton>(QStringLiteral("dataSaveSafetyBackup")));
  EXPECT_FALSE(part<QLabel>(QStringLiteral("dataRestoreWarning")));
}

// Where the safety backup is kept, that one failing its checksum cannot be used, and that a
// restore whose answer never came may have been applied (with "Restaurar" gone until a new
// preview).
TEST_F(DataPortabilityDialogTest, aRestoreSaysWhereItsSafetyBackupIsKeptAndWhenItsOutcomeIsUnknown) {
  const SavedPortableFileBo kept = savedAs(QStringLiteral("safety-backup-20231114T221320Z.json"), QStringLiteral("/data/backups"));
  // One row of the table below: the scripted answer, the two texts expected for it and the name of
  // its picture.
  struct Case {
    const char* name;
    BackupRestoreResultBo result;
    QString keptText;  // empty: no line
    QString resultText;
    const char* shot;
  };
  const Case cases[] = {
      {"kept",
       {.restored = 2, .keptSafetyBackup = kept},
       QStringLiteral("El backup de seguridad se guarda en /data/backups (safety-backup-20231114T221320Z.json)."),
       QStringLiteral("2 restaurados · 0 omitidos"),
       "restore_safety_kept"},
      {"unusable",
       {.restored = 2, .keptSafetyBackup = kept, .safetyBackupUnusable = true},
       QStringLiteral("El backup de seguridad recibido no supera la verificación y no se puede usar. Se ha apartado "
                      "como safety-backup-20231114T221320Z.json en /data/backups."),
       QStringLiteral("2 restaurados · 0 omitidos"),
       "restore_safety_unusable"},
      {"outcome unknown",
       {.outcomeUnknown = true},
       QString(),
       QStringLiteral("Puede que la restauración se haya aplicado: no se pudo leer la respuesta del servidor."),
       "restore_outcome_unknown"},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new preview, because a finished restore takes the restore button away with
    // it.
    press(dialog->pickBackupButton());
    settle();
    service->restoreAnswer = Success{c.result};
    openConfirmationAndType(QStringLiteral("RESTORE"));
    EXPECT_EQ(text(QStringLiteral("dataRestoreResult")), c.resultText);
    if (c.keptText.isEmpty()) {
      // The part must be absent altogether; a label with empty text would fail here.
      EXPECT_FALSE(part<QLabel>(QStringLiteral("dataSafetyBackupKept")));
    } else {
      EXPECT_EQ(text(QStringLiteral("dataSafetyBackupKept")), c.keptText);
    }
    // Both flags lead to a warning. The first case sets neither and expects the check mark, while
    // the other two set one each.
    const bool warned = c.result.outcomeUnknown || c.result.safetyBackupUnusable;
    EXPECT_EQ(part<QvGlyph>(QStringLiteral("dataRestoreResultIcon"))->params().icon,
              warned ? QvIcon::warning : QvIcon::checkCircle);
    EXPECT_FALSE(part<QvButton>(QStringLiteral("dataConfirmRestore")));
    // None of the cases carries an unsaved safety backup, so there is nothing to offer for saving.
    EXPECT_FALSE(part<QvButton>(QStringLiteral("dataSaveSafetyBackup")));
    shoot(QString::fromLatin1(c.shot));
  }
}

// An import or a restore whose answer never came may still be applied after the client gave up:
// the dialog says so, offers no confirmation to press again (its token may be spent), and the
// opener reloads at once and twice more later, also once the dialog has been closed.
TEST_F(DataPortabilityDialogTest, aConfirmationLeftUnknownSaysItMayHaveLandedIsNotOfferedAgainAndReloadsLater) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    bool restore;
    bool closed;  // "Cerrar" right after the answer
  };
  const Case cases[] = {{"import", false, false}, {"import, dialog closed", false, true}, {"restore", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    // The counter belongs to the fixture and every case adds three to it, so it starts again from
    // zero for each one.
    changes = 0;
    if (c.restore) {
      service->restoreAnswer = Success{BackupRestoreResultBo{.outcomeUnknown = true}};
      press(dialog->pickBackupButton());
      settle();
      openConfirmationAndType(QStringLiteral("RESTORE"));
      EXPECT_FALSE(part<QvButton>(QStringLiteral("dataConfirmRestore")));
    } else {
      service->importAnswer = Success{CsvImportResultBo{.outcomeUnknown = true}};
      previewRows({csvRow(2, QStringLiteral("fitness"))});
      press(part<QvButton>(QStringLiteral("dataConfirmImport")));
      settle();
      EXPECT_EQ(text(QStringLiteral("dataImportResult")),
                QStringLiteral("Puede que la importación se haya aplicado: no se pudo leer la respuesta del servidor."));
      EXPECT_EQ(text(QStringLiteral("dataImportReload")),
                QStringLiteral("Las keywords se han recargado y se volverán a cargar en unos segundos. Revisa la tabla "
                               "y, para importar de nuevo, elige el CSV otra vez."));
      EXPECT_EQ(part<QvGlyph>(QStringLiteral("dataImportResultIcon"))->params().icon, QvIcon::warning);
      EXPECT_FALSE(part<QvButton>(QStringLiteral("dataConfirmImport"))) << "the same confirmation again";
      // The preview's table goes along with its button, so nothing on screen suggests that the
      // same rows can be confirmed again.
      EXPECT_FALSE(part<QTableWidget>(QStringLiteral("dataCsvTable")));
      // An unknown outcome is a result with a warning, not an error, so the banner stays hidden.
      EXPECT_FALSE(dialog->errorBanner()->isVisible());
      // Both import cases show the same result, so only one of them writes the picture.
      if (!c.closed) shoot(QStringLiteral("import_outcome_unknown"));
    }
    EXPECT_EQ(changes, 1) << "reloaded at once";
    if (c.closed) {
      // Closed before any time passes. The reloads below must still arrive, which they can because
      // the cubit lives on without the dialog.
      press(dialog->closeButton());
      settle();
    }
    // The second reload is due by 15 seconds after the answer and the third by 60 (15 + 45).
    // Another 600 seconds bring no more, so the reloads do end.
    clock.advance(15s);
    settle();
    EXPECT_EQ(changes, 2);
    clock.advance(45s);
    settle();
    EXPECT_EQ(changes, 3);
    clock.advance(600s);
    settle();
    EXPECT_EQ(changes, 3);
    // Leaves no dialog behind for the next case. When it was already closed above, `dialog` must
    // not be touched again.
    if (!c.closed) {
      press(dialog->closeButton());
      settle();
    }
  }
}

TEST_F(DataPortabilityDialogTest, closingClearsTheHolderWhileAnotherWayOfClosingKeepsTheOutcomeForTheNextOpening) {
  open();
  previewRows({csvRow(2, QStringLiteral("fitness"))});
  // Escape: the outcome stays and the next opening shows it with fresh choices.
  dialog->notesCheckbox()->params().onChanged(false);
  QTest::keyClick(presenter->frame(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(presenter.isNull() || presenter->isClosed());
  // Escape closes the modal without clearing the cubit, so the preview is still held there.
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::preview);
  open();
  // The notes were switched off in the first dialog. The choices belong to each dialog and start
  // fresh, while the preview comes from the shared cubit.
  EXPECT_TRUE(dialog->choices().includeNotes);
  EXPECT_EQ(column(QStringLiteral("dataCsvTable"), 1), QStringList({"fitness"}));

  press(dialog->closeButton());
  settle();
  // Two dialogs were closed in this test but only one call was counted, so Escape does not report
  // through onClose.
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(presenter.isNull() || presenter->isClosed());
  EXPECT_EQ(cubit->state(), DataPortabilityState());
  // With the preview cleared there is nothing left to confirm, and the import gives a false
  // result.
  EXPECT_FALSE(test::await(cubit->importPreview()));
}

// Checks the rule on its own, through the static function, without any window. Only outer white
// space is dropped: case and any extra character still count, and an empty text never confirms.
TEST(RestoreConfirmationWordTest, onlyTheUpperCaseWordTrimmedConfirms) {
  EXPECT_TRUE(RestoreConfirmationForm::confirms(QStringLiteral("RESTORE")));
  EXPECT_TRUE(RestoreConfirmationForm::confirms(QStringLiteral(" \tRESTORE  ")));
  EXPECT_FALSE(RestoreConfirmationForm::confirms(QStringLiteral("restore")));
  EXPECT_FALSE(RestoreConfirmationForm::confirms(QStringLiteral("RESTORE!")));
  EXPECT_FALSE(RestoreConfirmationForm::confirms(QString()));
}

}  // namespace
}  // namespace qv
