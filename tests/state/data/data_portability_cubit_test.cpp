// The data-portability holder: each operation's start, success, cancel and failure states, the
// picked file that an import sends, previews kept by a failed confirmation, answers that arrive
// after a newer operation, a clear or a close, and opening the saved file's folder.
#include "state/data/data_portability_cubit.h"

#include "services/files/platform_file_service.h"

#include "data_portability_fakes.h"
#include "support/async_wait.h"
#include "support/fake_file_selector.h"
#include "support/fake_process_runner.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

using test::backupPreviewOf;
using test::pickedCsv;
using test::savedAs;

// A task started now and left running; its value is read once it is done.
template <typename T>
struct Started {
  // The outcome is created first and shared with the collector. The runner handle goes away when
  // the constructor ends, yet a result that arrives later still has a place to land, so a test can
  // hold a `Started` while the task waits at the gate.
  explicit Started(Task<T> task) : outcome(std::make_shared<test::detail::Outcome<T>>()) {
    auto runner = test::detail::collect(std::move(task), outcome);
  }
  bool done() const { return outcome->done; }
  std::shared_ptr<test::detail::Outcome<T>> outcome;
};

AppError failureOf(const QString& message) { return AppError(AppErrorCode::validation, message); }

// Runs a real holder over a scripted service, with the real file service on top of a fake
// selector, a fake process runner and a virtual clock. Member order matters: each initialiser uses
// the members above it, and destruction runs in reverse, so the holder goes before the service,
// files and clock it was built from.
class DataPortabilityCubitTest : public ::testing::Test {
 protected:
  DataPortabilityCubitTest() {
    // Keeps a copy of the state at each change, so a test can show that a call changed nothing by
    // finding this list empty. The holder is also the context object, so the connection ends with
    // it.
    QObject::connect(cubit.get(), &CubitBase::changed, cubit.get(), [this] { emitted.push_back(cubit->state()); });
  }
  ~DataPortabilityCubitTest() override {
    // A test that stops early on a failed ASSERT may leave calls held, so the gate is opened
    // first. The holder is then closed while all members still exist: `emitted` is declared last
    // and destroyed first, and the change handler writes to it.
    service->gate.hold(false);
    cubit->close();
  }

  void settle() {
    // One pass may post an event that a later pass has to run, as when a released answer resumes a
    // waiting task. The passes do not wait for anything, so virtual time has to be moved with
    // `clock.advance` instead.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Brings the holder to a CSV preview of `picked`.
  void previewCsv(PickedCsvPreviewBo picked = pickedCsv()) {
    // Scripting the answer here also replaces a cancel or failure left by an earlier round of the
    // same test.
    service->pickCsvAnswer = Success{std::optional<PickedCsvPreviewBo>(picked)};
    test::await(cubit->pickCsv(QStringLiteral("ctx-1"), true, true));
    ASSERT_EQ(cubit->state().status, DataPortabilityStatus::preview);
  }
  // Relies on the service's default answer to a backup pick, which equals `backupPreviewOf()`, so
  // a test that scripts another answer has to set it back before calling this.
  void previewBackup() {
    test::await(cubit->pickBackup(QStringLiteral("merge")));
    ASSERT_EQ(cubit->state().status, DataPortabilityStatus::backupPreview);
  }

  std::shared_ptr<test::ScriptedDataPortabilityService> service = test::ScriptedDataPortabilityService::create();
  std::shared_ptr<test::FakeFileSelector> selector = test::FakeFileSelector::create();
  std::shared_ptr<test::FakeProcessRunner> processes = test::FakeProcessRunner::create();
  VirtualClock clock;
  std::shared_ptr<PlatformFileService> files = std::make_shared<PlatformFileService>(selector, processes, clock);
  std::unique_ptr<DataPortabilityCubit> cubit = std::make_unique<DataPortabilityCubit>(service, files, clock);
  std::vector<DataPortabilityState> emitted;
};

// The four operations that start from a fresh state, each through its start, success, cancel and
// failure.
struct FreshOperation {
  const char* name;
  std::function<Task<void>(DataPortabilityCubit&)> run;
  // The progress expected while the service has not answered yet: 0.2 for the two picks, 0.25 for
  // the backup and the export.
  double startProgress;
  // Scripts the service's answer: a value, a cancel (none) or a failure.
  std::function<void(test::ScriptedDataPortabilityService&, std::optional<Result<bool>>)> script;
  // The state after a success and after a cancel.
  DataPortabilityState succeeded;
  // Cancelling differs by kind: a cancelled pick goes back to the default state, while a cancelled
  // save ends as loaded with progress 1.0 and no file.
  DataPortabilityState cancelled;
};

// The `Result<bool>` given to each script only selects the outcome: none is a cancel, a failure
// carries the error to script, and a success stands for the row's own value, its `true` being
// ignored.
std::vector<FreshOperation> freshOperations() {
  const SavedPortableFileBo saved = savedAs(QStringLiteral("keywords.csv"));
  // Shared by the backup and the export, since both get their answer from `saveAnswer`. The file
  // is captured by value because the returned rows outlive this function.
  const auto scriptSave = [saved](test::ScriptedDataPortabilityService& s, std::optional<Result<bool>> answer) {
    // A cancel is a success holding an empty optional, not a failure. It is tested first because
    // the later branches dereference `answer`.
    if (!answer) s.saveAnswer = Success{std::optional<SavedPortableFileBo>()};
    else if (answer->isFailure()) s.saveAnswer = Failure{answer->error()};
    else s.saveAnswer = Success{std::optional<SavedPortableFileBo>(saved)};
  };
  const DataPortabilityState savedState{
      .status = DataPortabilityStatus::loaded, .savedFile = saved, .progress = 1.0};
  const DataPortabilityState savedNothing{.status = DataPortabilityStatus::loaded, .progress = 1.0};
  return {
      {"pickCsv",
       [](DataPortabilityCubit& c) { return c.pickCsv(QStringLiteral("ctx-1"), true, false); },
       0.2,
       [](test::ScriptedDataPortabilityService& s, std::optional<Result<bool>> answer) {
         // Same order as in `scriptSave`: the empty case comes before the first dereference, and a
         // cancelled pick is a success without a preview.
         if (!answer) s.pickCsvAnswer = Success{std::optional<PickedCsvPreviewBo>()};
         else if (answer->isFailure()) s.pickCsvAnswer = Failure{answer->error()};
         else s.pickCsvAnswer = Success{std::optional<PickedCsvPreviewBo>(pickedCsv())};
       },
       {.status = DataPortabilityStatus::preview, .csvPreview = pickedCsv().preview, .progress = 1.0},
       DataPortabilityState()},
      {"pickBackup",
       [](DataPortabilityCubit& c) { return c.pickBackup(QStringLiteral("replace")); },
       0.2,
       [](test::ScriptedDataPortabilityService& s, std::optional<Result<bool>> answer) {
         if (!answer) s.pickBackupAnswer = Success{std::optional<BackupRestorePreviewBo>()};
         else if (answer->isFailure()) s.pickBackupAnswer = Failure{answer->error()};
         else s.pickBackupAnswer = Success{std::optional<BackupRestorePreviewBo>(backupPreviewOf())};
       },
       {.status = DataPortabilityStatus::backupPreview, .backupPreview = backupPreviewOf(), .progress = 1.0},
       DataPortabilityState()},
      {"createBackup", [](DataPortabilityCubit& c) { return c.createBackup(); }, 0.25, scriptSave, savedState,
       savedNothing},
      {"exportKeywords",
       [](DataPortabilityCubit& c) {
         return c.exportKeywords(QStringLiteral("app-1"), std::nullopt, {}, QStringLiteral("all_stores"));
       },
       0.25, scriptSave, savedState, savedNothing},
  };
}

// Four operations with three outcomes each give twelve runs. Whole states are compared, so a
// preview, file or error left over from before a run fails it even though the status is right.
TEST_F(DataPortabilityCubitTest, eachOperationStartsFreshShowsItsProgressAndEndsInItsSuccessCancelOrFailureState) {
  const AppError failure = failureOf(QStringLiteral("El archivo no tiene un tamaño válido."));
  for (const FreshOperation& op : freshOperations()) {
    SCOPED_TRACE(op.name);
    // Each run starts over an earlier outcome with an error, which it must drop.
    for (int outcome = 0; outcome < 3; ++outcome) {
      cubit->clear();
      // Puts something into the state for the operation to replace. In the pickCsv row this is a
      // backup preview, which must be missing from both the loading state and the final one.
      test::await(cubit->pickBackup(QStringLiteral("merge")));
      // Held only after the pick above has finished, since awaiting a call that waits at the gate
      // would not complete.
      service->gate.hold(true);
      if (outcome == 0) op.script(*service, Result<bool>(Success{true}));
      if (outcome == 1) op.script(*service, std::nullopt);
      if (outcome == 2) op.script(*service, Result<bool>(Failure{failure}));
      Started<void> running(op.run(*cubit));
      // No events are processed between the start and this check, so the loading state has to be
      // set before the operation first waits.
      EXPECT_EQ(cubit->state(),
                (DataPortabilityState{.status = DataPortabilityStatus::loading, .progress = op.startProgress}));
      service->gate.hold(false);
      settle();
      ASSERT_TRUE(running.done());
      // A failure sets no progress, so the start value, such as 0.25, must not remain beside the
      // error.
      const DataPortabilityState failed{.status = DataPortabilityStatus::error, .error = failure};
      const DataPortabilityState expected = outcome == 0 ? op.succeeded : outcome == 1 ? op.cancelled : failed;
      EXPECT_EQ(cubit->state(), expected);
    }
  }
}

TEST_F(DataPortabilityCubitTest, operationsForwardTheirArgumentsUnchanged) {
  test::await(cubit->pickCsv(std::nullopt, false, true));
  test::await(cubit->exportKeywords(std::nullopt, std::nullopt, {QStringLiteral("k1"), QStringLiteral("k2")},
                                    QStringLiteral("selection")));
  test::await(cubit->pickBackup(QStringLiteral("replace")));
  // In the log a dash stands for a missing id and the flags appear as 0 and 1, so `(nullopt,
  // false, true)` reads "- 0 1". Comparing the whole list also fixes the order and rules out extra
  // calls.
  EXPECT_EQ(service->calls, QStringList({QStringLiteral("pickCsv - 0 1"),
                                         QStringLiteral("export selection app=- context=- keywords=k1,k2"),
                                         QStringLiteral("pickBackup replace")}));
}

TEST_F(DataPortabilityCubitTest, anImportSendsThePickedFileOnceAndForgetsItAfterSuccess) {
  // Nothing picked: nothing happens.
  EXPECT_FALSE(test::await(cubit->importPreview()));
  // Without a picked file the import returns false before it shows loading or reaches the service.
  EXPECT_TRUE(emitted.empty());
  EXPECT_TRUE(service->calls.isEmpty());

  previewCsv(pickedCsv({test::csvRow(2, QStringLiteral("fitness"))}, QStringLiteral("pt-7")));
  const CsvImportResultBo result{.added = 3, .duplicate = 1, .failed = 1};
  service->importAnswer = Success{result};
  service->gate.hold(true);
  // Started rather than awaited, because the gate is held and the state in the middle of the
  // import is what the next checks look at.
  Started<bool> importing(cubit->importPreview());
  // The preview stays on screen while it imports.
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::loading);
  EXPECT_EQ(cubit->state().progress, 0.5);
  EXPECT_TRUE(cubit->state().csvPreview.has_value());
  service->gate.hold(false);
  settle();
  ASSERT_TRUE(importing.done());
  EXPECT_EQ(importing.outcome->value, true);
  // Success replaces the preview with the result. That is also why the second press below has
  // nothing to send.
  EXPECT_EQ(cubit->state(), (DataPortabilityState{
                                .status = DataPortabilityStatus::loaded, .importResult = result, .progress = 1.0}));
  // The import passes on the token that came with the pick, here pt-7.
  EXPECT_EQ(service->calls.last(), QStringLiteral("importCsv pt-7"));

  // Pressed again: the file is gone.
  emitted.clear();
  EXPECT_FALSE(test::await(cubit->importPreview()));
  EXPECT_TRUE(emitted.empty());
  EXPECT_EQ(service->calls.count(QStringLiteral("importCsv pt-7")), 1);
}

// The second pick starts over a valid preview and ends without one. If the earlier token survived,
// confirming would import a file that is no longer shown.
TEST_F(DataPortabilityCubitTest, aCancelledOrFailedPickForgetsTheFilePickedBefore) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "failed");
    previewCsv();
    if (cancel) service->pickCsvAnswer = Success{std::optional<PickedCsvPreviewBo>()};
    else service->pickCsvAnswer = Failure{failureOf(QStringLiteral("No se pudo leer."))};
    test::await(cubit->pickCsv(QStringLiteral("ctx-1"), true, true));
    EXPECT_FALSE(test::await(cubit->importPreview()));
  }
  // Counted over both rounds: the refused imports must not have reached the service at all, beyond
  // having returned false.
  EXPECT_EQ(service->calls.filter(QStringLiteral("importCsv")).size(), 0);
}

TEST_F(DataPortabilityCubitTest, aFailedConfirmationKeepsItsPreviewWithTheErrorAndCanBeConfirmedAgain) {
  const AppError failure = failureOf(QStringLiteral("El token del preview ha caducado."));
  // The import.
  previewCsv();
  // Copied out before the import, because the state it comes from changes while the import runs.
  const CsvImportPreviewBo csv = *cubit->state().csvPreview;
  service->importAnswer = Failure{failure};
  EXPECT_FALSE(test::await(cubit->importPreview()));
  // The error state keeps the preview, and with it the picked file, so the second `importPreview`
  // below succeeds without another pick. Progress is back at its default.
  EXPECT_EQ(cubit->state(),
            (DataPortabilityState{.status = DataPortabilityStatus::error, .csvPreview = csv, .error = failure}));
  service->importAnswer = Success{CsvImportResultBo{.added = 1}};
  EXPECT_TRUE(test::await(cubit->importPreview()));
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::loaded);

  // The restore.
  EXPECT_FALSE(test::await(cubit->restoreBackup()));  // no backup preview on screen
  // The CSV import above left no backup preview, so the restore needs its own pick first.
  previewBackup();
  service->restoreAnswer = Failure{failure};
  EXPECT_FALSE(test::await(cubit->restoreBackup()));
  EXPECT_EQ(cubit->state(), (DataPortabilityState{.status = DataPortabilityStatus::error,
                                                  .backupPreview = backupPreviewOf(),
                                                  .error = failure}));
  const SavedPortableFileBo safety = savedAs(QStringLiteral("safety.json"));
  const BackupRestoreResultBo restored{.restored = 12, .skipped = 3, .safetyBackup = safety};
  // The same preview is confirmed again after the failure, with no new pick in between.
  service->restoreAnswer = Success{restored};
  EXPECT_TRUE(test::await(cubit->restoreBackup()));
  // The safety backup is the saved file, so its folder can be opened.
  EXPECT_EQ(cubit->state(), (DataPortabilityState{.status = DataPortabilityStatus::loaded,
                                                  .restoreResult = restored,
                                                  .savedFile = safety,
                                                  .progress = 1.0}));
  // Two sends: the failed attempt and the repeated one. The restore tried before any backup was
  // picked adds none.
  EXPECT_EQ(service->calls.count(QStringLiteral("restore bt-1")), 2);
}

// Which file a restore's outcome points at: the copy the user saved, else the one kept in the
// backups folder, never one that failed its checksum. Every outcome drops the preview, so another
// restore (also after one whose outcome is unknown) needs a new one.
TEST_F(DataPortabilityCubitTest, aRestoresOutcomePointsAtTheSafetyBackupsCopyAndNeedsANewPreview) {
  const SavedPortableFileBo kept = savedAs(QStringLiteral("safety-backup-20231114T221320Z.json"), QStringLiteral("/data/backups"));
  const SavedPortableFileBo copy = savedAs(QStringLiteral("safety.json"));
  struct Case {
    const char* name;
    BackupRestoreResultBo result;
    std::optional<SavedPortableFileBo> shown;
  };
  // `shown` is the expected saved file. With both files present the user's copy wins over the kept
  // one. With `safetyBackupUnusable` set nothing is shown, although a kept file is in the result.
  const Case cases[] = {
      {"kept, the save cancelled", {.restored = 2, .keptSafetyBackup = kept}, kept},
      {"kept and saved", {.restored = 2, .safetyBackup = copy, .keptSafetyBackup = kept}, copy},
      {"failed its checksum", {.restored = 2, .keptSafetyBackup = kept, .safetyBackupUnusable = true}, std::nullopt},
      {"outcome unknown", {.outcomeUnknown = true}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    previewBackup();
    service->restoreAnswer = Success{c.result};
    EXPECT_TRUE(test::await(cubit->restoreBackup())) << "the opener reloads the portfolio and the keywords";
    // The result is stored whole, so the unusable kept file can still be read from `restoreResult`
    // while `savedFile` stays empty.
    EXPECT_EQ(cubit->state(), (DataPortabilityState{.status = DataPortabilityStatus::loaded,
                                                    .restoreResult = c.result,
                                                    .savedFile = c.shown,
                                                    .progress = 1.0}));
    EXPECT_FALSE(test::await(cubit->restoreBackup())) << "no second restore without a new preview";
  }
}

TEST_F(DataPortabilityCubitTest, anAnswerOfAnOperationThatANewerOneReplacedIsDropped) {
  // Both calls wait at the gate and are released one at a time in the order they were made, so the
  // older pick answers while the newer backup is still waiting.
  service->gate.hold(true);
  Started<void> picking(cubit->pickCsv(QStringLiteral("ctx-1"), true, true));
  Started<void> backing(cubit->createBackup());
  // The pick's answer comes first and finds the backup running.
  service->gate.releaseNext();
  settle();
  ASSERT_TRUE(picking.done());
  // Progress 0.25 belongs to the backup. The pick's own 0.2, or its preview, would mean that the
  // late answer had overwritten the newer operation.
  EXPECT_EQ(cubit->state(), (DataPortabilityState{.status = DataPortabilityStatus::loading, .progress = 0.25}));
  EXPECT_FALSE(test::await(cubit->importPreview()));  // the late preview's file was not kept
  // The refused import above must not count as a newer operation, or the backup's answer would be
  // dropped here as well.
  service->gate.releaseNext();
  settle();
  ASSERT_TRUE(backing.done());
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::loaded);
  EXPECT_EQ(cubit->state().savedFile, savedAs(QStringLiteral("keywords.csv")));
}

TEST_F(DataPortabilityCubitTest, aReplacedImportStillReportsTheChangeButLeavesTheNewerStateAlone) {
  previewCsv();
  service->gate.hold(true);
  Started<bool> importing(cubit->importPreview());
  // Clearing counts as newer than the running import, so its answer may no longer write to the
  // state.
  cubit->clear();
  service->gate.hold(false);
  settle();
  ASSERT_TRUE(importing.done());
  // The backend imported: the opener must reload, whatever is on screen now.
  EXPECT_EQ(importing.outcome->value, true);
  EXPECT_EQ(cubit->state(), DataPortabilityState());
}

TEST_F(DataPortabilityCubitTest, afterCloseAnswersAreDroppedAndConfirmationsReportNoChange) {
  for (const bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "restore" : "import");
    // A holder of its own for each round, because closing is final for the run and the fixture's
    // holder is left alone.
    auto holder = std::make_unique<DataPortabilityCubit>(service, files);
    if (restore) {
      service->pickBackupAnswer = Success{std::optional<BackupRestorePreviewBo>(backupPreviewOf())};
      test::await(holder->pickBackup(QStringLiteral("merge")));
    } else {
      test::await(holder->pickCsv(QStringLiteral("ctx-1"), true, true));
    }
    int changes = 0;
    // Connected after the pick, so the counter sees only what the confirmation emits.
    QObject::connect(holder.get(), &CubitBase::changed, holder.get(), [&changes] { ++changes; });
    service->gate.hold(true);
    Started<bool> confirming(restore ? holder->restoreBackup() : holder->importPreview());
    EXPECT_EQ(changes, 1);  // loading
    holder->close();
    service->gate.hold(false);
    settle();
    ASSERT_TRUE(confirming.done());
    // Unlike after a clear, where a replaced import still returns true, a closed holder reports no
    // change although the service answered with success.
    EXPECT_EQ(confirming.outcome->value, false);
    EXPECT_EQ(changes, 1);
    // The state stays as it was at the close: the late answer neither emits nor writes silently.
    EXPECT_EQ(holder->state().status, DataPortabilityStatus::loading);
  }
}

TEST_F(DataPortabilityCubitTest, openingTheFolderShowsTheSavedFilesFolderOrAddsTheFailureToWhatIsShown) {
  // A real folder is needed because the file service checks that it exists before opening it.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  service->saveAnswer = Success{std::optional<SavedPortableFileBo>(savedAs(QStringLiteral("backup.json"), folder.path()))};
  test::await(cubit->createBackup());
  const DataPortabilityState shown = cubit->state();

  test::await(cubit->openFolder());
  ASSERT_EQ(processes->calls().size(), 1);
  // The process gets the folder, not the saved file's path, and in cleaned form, so the expected
  // value is cleaned too.
  EXPECT_EQ(processes->calls().front().arguments, QStringList(QDir::cleanPath(folder.path())));
  EXPECT_EQ(cubit->state(), shown);

  // The folder went meanwhile: the file stays shown, with the file service's own error.
  ASSERT_TRUE(folder.remove());
  test::await(cubit->openFolder());
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::error);
  ASSERT_TRUE(cubit->state().error.has_value());
  EXPECT_EQ(cubit->state().error->message(), QStringLiteral("La carpeta ya no existe."));
  EXPECT_EQ(cubit->state().savedFile, shown.savedFile);
  // Still one call, the one from before the removal: a missing folder is noticed before any
  // process is started.
  EXPECT_EQ(processes->calls().size(), 1);
}

TEST_F(DataPortabilityCubitTest, aSafetyBackupTheRestoreCouldNotSaveCanBeSavedAgain) {
  // Two warnings that differ only in their message, so the check further down can tell that just
  // the one about the save is removed.
  const AppError saveFailed = failureOf(QStringLiteral("No se pudo escribir el archivo."));
  const AppError cacheFailed = failureOf(QStringLiteral("No se pudo vaciar la caché."));
  const PortableFileBo unsaved{.fileName = QStringLiteral("safety.json"), .contentBase64 = {}, .sha256 = {}};
  previewBackup();
  service->restoreAnswer = Success{BackupRestoreResultBo{
      .restored = 4, .warnings = {cacheFailed, saveFailed}, .unsavedSafetyBackup = unsaved}};
  EXPECT_TRUE(test::await(cubit->restoreBackup()));
  EXPECT_FALSE(cubit->state().savedFile.has_value());

  // Cancelled again: still offered.
  service->saveAnswer = Success{std::optional<SavedPortableFileBo>()};
  // A cancelled save keeps the loaded state and the unsaved content, otherwise the user would lose
  // the only offer to store it.
  test::await(cubit->saveSafetyBackup());
  EXPECT_EQ(cubit->state().restoreResult->unsavedSafetyBackup, unsaved);
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::loaded);

  const SavedPortableFileBo saved = savedAs(QStringLiteral("safety.json"));
  service->saveAnswer = Success{std::optional<SavedPortableFileBo>(saved)};
  test::await(cubit->saveSafetyBackup());
  // Saving edits the restore result in place: the file becomes the saved one, the unsaved content
  // and its warning go, and the count of 4 and the cache warning stay.
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::loaded);
  EXPECT_EQ(cubit->state().savedFile, saved);
  EXPECT_FALSE(cubit->state().restoreResult->unsavedSafetyBackup.has_value());
  EXPECT_EQ(cubit->state().restoreResult->warnings, QList<AppError>({cacheFailed}));
  EXPECT_EQ(cubit->state().restoreResult->restored, 4);
  EXPECT_EQ(service->calls.count(QStringLiteral("saveSafety safety.json")), 2);

  // Nothing left to save.
  test::await(cubit->saveSafetyBackup());
  // Still two, the cancelled and the successful attempt. With no unsaved backup in the result the
  // call does not reach the service.
  EXPECT_EQ(service->calls.count(QStringLiteral("saveSafety safety.json")), 2);
}

// An import or a restore whose answer never came may still be applied by the backend after the
// client gave up: the confirmation reports a change (the opener reloads at once), offers nothing
// to confirm again, and what it touched is read once more at each later time while the holder is
// open.
TEST_F(DataPortabilityCubitTest, anOutcomeLeftUnknownIsReadAgainLaterAndNeverConfirmedAgain) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    bool restore;
    bool unknown;
    bool closedAfterFirst;
    // How often the callback must have run in total once 60 seconds have passed.
    int rereads;
  };
  const Case cases[] = {{"import left unknown", false, true, false, 2},
                        {"restore left unknown", true, true, false, 2},
                        {"import left unknown, workspace closed", false, true, true, 1},
                        {"import known", false, false, false, 0},
                        {"restore known", true, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built with the fixture's clock, so that `clock.advance` drives the waits between the
    // rereads.
    auto holder = std::make_unique<DataPortabilityCubit>(service, files, clock);
    if (c.restore) {
      service->restoreAnswer = Success{BackupRestoreResultBo{.restored = c.unknown ? 0 : 3, .outcomeUnknown = c.unknown}};
      test::await(holder->pickBackup(QStringLiteral("merge")));
    } else {
      service->importAnswer = Success{CsvImportResultBo{.added = c.unknown ? 0 : 1, .outcomeUnknown = c.unknown}};
      test::await(holder->pickCsv(QStringLiteral("ctx-1"), true, true));
    }
    EXPECT_TRUE(test::await(c.restore ? holder->restoreBackup() : holder->importPreview()));
    EXPECT_EQ(holder->state().status, DataPortabilityStatus::loaded);
    EXPECT_FALSE(holder->state().csvPreview || holder->state().backupPreview);
    // Taken after the first confirmation, so an equal size later shows that the second one sent
    // nothing.
    const qsizetype sent = service->calls.size();
    EXPECT_FALSE(test::await(c.restore ? holder->restoreBackup() : holder->importPreview()))
        << "the same confirmation is not offered again";
    EXPECT_EQ(service->calls.size(), sent);

    int rereads = 0;
    Started<void> following(holder->rereadAfterUnknownOutcome([&rereads] { ++rereads; }));
    // Pins the first reread to 15 seconds: none at 14, one after 1 more. The advance of 45 then
    // reaches 60, by which the second has run.
    clock.advance(14s);
    EXPECT_EQ(rereads, 0);
    clock.advance(1s);
    EXPECT_EQ(rereads, c.rereads > 0 ? 1 : 0);
    // Closing between the two rereads must stop the second one and still let the waiting task
    // finish, which `following.done()` checks.
    if (c.closedAfterFirst) holder->close();
    clock.advance(45s);
    settle();
    EXPECT_EQ(rereads, c.rereads);
    EXPECT_TRUE(following.done());
    holder->close();
  }
}

// A safety backup that a restore kept while the program was closing is told once at the next
// start: it is then the saved file shown, unless something else is shown already.
TEST_F(DataPortabilityCubitTest, aSafetyBackupKeptAtCloseIsToldOnceAndShownAsTheSavedFile) {
  const SavedPortableFileBo kept = savedAs(QStringLiteral("safety-backup-20231114T221320Z.json"), QStringLiteral("/data/backups"));
  EXPECT_EQ(cubit->takeSafetyBackupKeptAtClose(), std::nullopt);

  service->keptAtClose = kept;
  // Taking the file returns it, shows it and makes the service forget it, so the next take finds
  // nothing.
  EXPECT_EQ(cubit->takeSafetyBackupKeptAtClose(), kept);
  EXPECT_EQ(cubit->state(),
            (DataPortabilityState{.status = DataPortabilityStatus::loaded, .savedFile = kept, .progress = 1.0}));
  // One forget after two takes: the take that found nothing did not ask the service to forget.
  EXPECT_EQ(service->calls.filter(QStringLiteral("forgetKeptAtClose")).size(), 1);
  EXPECT_EQ(cubit->takeSafetyBackupKeptAtClose(), std::nullopt);

  previewCsv();
  service->keptAtClose = kept;
  // The caller still gets the file to tell the user about, even though the preview on screen keeps
  // it from becoming the saved file shown.
  EXPECT_EQ(cubit->takeSafetyBackupKeptAtClose(), kept);
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::preview) << "what the user is doing stays";
}

}  // namespace
}  // namespace qv
