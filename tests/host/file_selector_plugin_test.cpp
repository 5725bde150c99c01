// The host's real file dialogs, offscreen, under the data-portability holder: every way a dialog
// ends (accepted, cancelled, Escape, closed, or gone with its window) resumes the waiting operation
// exactly once, the dialog goes, and the holder takes the next operation. Dialogs open in the
// documents folder, then where the user last chose a file.
#include "plugins/file_selector_plugin_qt.h"

#include "services/data/desktop_data_portability_service.h"
#include "services/files/files_test_support.h"
#include "services/files/platform_file_service.h"
#include "services/observability/console_parse_error_logger.h"
#include "services/observability/recording_sinks.h"
#include "state/data/data_portability_cubit.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_process_runner.h"
#include "support/null_local_cache_service.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Works real QFileDialogs from test code: a coroutine starts a pick, save or open, the test finds
// the visible dialog among the application's widgets, ends it, and pumps the event loop until the
// coroutine has come back. The parameterised test goes through DataPortabilityCubit and its
// services to a fake backend, so it also sees the holder's state and the requests sent. The folder
// and state-file tests call the plug-in directly. Results travel through shared pointers, because
// the coroutines outlive the scopes that start them.
const QByteArray kFileDialogCsv = "keyword;storefront\nfitness;es\n";

// Agrees with the CSV above: one data row, hence total 1 and valid 1.
Json fileDialogCsvPreview() {
  return {{"schema_version", 1},
          {"preview_token", "pt-1"},
          {"headers", {"keyword", "storefront"}},
          {"mapping", Json::object()},
          {"rows", Json::array()},
          {"total", 1},
          {"valid", 1},
          {"duplicate", 0},
          {"rejected", 0},
          {"multi_store", false}};
}

// The dialog the plug-in opened, once it stands.
QFileDialog* standingFileDialog() {
  // Stays null when the wait runs out, so callers must assert on the result. Hidden dialogs are
  // passed over, so one that has closed but is not yet deleted is not taken for the next one.
  QFileDialog* found = nullptr;
  test::pumpUntil([&] {
    for (QWidget* widget : QApplication::allWidgets()) {
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) found = dialog;
    }
    return found != nullptr;
  });
  return found;
}

enum class FileDialogEnd { accept, cancel, escape, close, windowGone };

struct FileDialogCase {
  const char* name;
  FileDialogEnd end;
};

class FileSelectorPluginTest : public ::testing::TestWithParam<FileDialogCase> {
 protected:
  // The answer is registered and the window shown before a pick can start; the windowGone case
  // needs a window for its dialog to go with.
  FileSelectorPluginTest() {
    backend.on(QStringLiteral("POST"), QStringLiteral("/api/v1/desktop/data/keywords/import/preview/"),
               test::FakeAnswer::json(fileDialogCsvPreview()));
    window->resize(900, 600);
    window->show();
    window->activateWindow();
  }
  ~FileSelectorPluginTest() override { cubit->close(); }

  // Starts a CSV pick and counts how often it comes back.
  void startPick() {
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would dangle once the lambda object goes at the end of startPick().
    auto pick = [](QPointer<DataPortabilityCubit> cubit, std::shared_ptr<int> resumed) -> Task<void> {
      auto picking = cubit->pickCsv(QStringLiteral("ctx-1"), true, true);
      co_await std::move(picking);
      // Reached on a normal return only; a pick that throws leaves the count as it was, and the
      // test's wait then fails.
      ++*resumed;
    };
    auto running = pick(cubit.get(), resumed);
  }

  // Members are built in this order and destroyed in reverse: the client reads the backend's base
  // URL, and the file service takes the selector. Moving one above what it uses would read an
  // object not yet built.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<QtFileSelectorPlugin> selector = std::make_shared<QtFileSelectorPlugin>();
  std::shared_ptr<PlatformFileService> files =
      std::make_shared<PlatformFileService>(selector, test::FakeProcessRunner::create(), clock);
  std::shared_ptr<DataPortabilityCubit> cubit = std::make_shared<DataPortabilityCubit>(
      std::make_shared<DesktopDataPortabilityService>(
          std::make_shared<DataPortabilityApiService>(
              client, std::make_shared<ConsoleParseErrorLogger>(std::make_shared<test::RecordingConsoleLogService>())),
          files, std::make_shared<test::NullLocalCacheService>()),
      files);
  // Held by pointer so that the windowGone case can destroy it in the middle of a test.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::shared_ptr<int> resumed = std::make_shared<int>(0);
};

TEST_P(FileSelectorPluginTest, everyEndOfTheDialogResumesThePickOnceAndTheHolderTakesTheNextOperation) {
  const QString csv = test::scratchPath(QStringLiteral("exports/keywords.csv"));
  test::writeFile(csv, kFileDialogCsv);

  startPick();
  // A QPointer turns null when the dialog is deleted, which is how the test later sees that it is
  // gone.
  QPointer<QFileDialog> dialog = standingFileDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::loading);
  switch (GetParam().end) {
    case FileDialogEnd::accept:
      dialog->selectFile(csv);
      // QFileDialog makes accept() protected while QDialog has it public; the call is virtual, so
      // the file dialog's own version still runs.
      static_cast<QDialog*>(dialog.data())->accept();
      break;
    case FileDialogEnd::cancel: dialog->reject(); break;
    case FileDialogEnd::escape: QTest::keyClick(dialog.data(), Qt::Key_Escape); break;
    case FileDialogEnd::close: dialog->close(); break;
    case FileDialogEnd::windowGone: window.reset(); break;
  }
  // Waits for the count and the state together, since either may change first.
  ASSERT_TRUE(test::pumpUntil([&] { return *resumed == 1 && cubit->state().status != DataPortabilityStatus::loading; }));
  // A few more turns of the event loop give a second resume, or a deferred deletion, the chance to
  // show before the checks.
  test::settleEvents(3);
  EXPECT_EQ(*resumed, 1);
  EXPECT_FALSE(dialog) << "the dialog is left behind";
  // Only the accepted file goes to the backend, as one preview request; the other ends put the
  // holder back to initial without sending anything.
  if (GetParam().end == FileDialogEnd::accept) {
    EXPECT_EQ(cubit->state().status, DataPortabilityStatus::preview);
    EXPECT_EQ(backend.requests().size(), 1);
  } else {
    EXPECT_EQ(cubit->state().status, DataPortabilityStatus::initial);
    EXPECT_TRUE(backend.requests().isEmpty());
  }

  // The holder is free: the next pick opens a dialog again and ends as the user says.
  startPick();
  // After windowGone there is no test window left, so here the dialog has to open without it.
  dialog = standingFileDialog();
  ASSERT_TRUE(dialog);
  dialog->selectFile(csv);
  static_cast<QDialog*>(dialog.data())->accept();
  // The count runs on from the first pick, hence 2.
  ASSERT_TRUE(test::pumpUntil([&] { return *resumed == 2 && cubit->state().status != DataPortabilityStatus::loading; }));
  EXPECT_EQ(cubit->state().status, DataPortabilityStatus::preview);
}

INSTANTIATE_TEST_SUITE_P(Ends, FileSelectorPluginTest,
                         ::testing::Values(FileDialogCase{"accepted", FileDialogEnd::accept},
                                           FileDialogCase{"cancelled", FileDialogEnd::cancel},
                                           FileDialogCase{"escape", FileDialogEnd::escape},
                                           FileDialogCase{"closed", FileDialogEnd::close},
                                           FileDialogCase{"windowGone", FileDialogEnd::windowGone}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileSelectorPluginFolders, aDialogOpensInTheDocumentsFolderThenWhereTheUserLastChoseAFile) {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Both folders must exist: canonicalPath() is empty for a missing one, and two empty paths would
  // compare equal.
  ASSERT_TRUE(QDir().mkpath(documents));
  const QString chosenFolder = test::scratchPath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(chosenFolder));
  QWidget window;
  window.show();
  QtFileSelectorPlugin selector;

  // The outer optional stays empty until the dialog call has come back; the inner one is empty
  // when the user chose nothing. A plain optional could not tell a cancelled dialog from one still
  // open.
  auto saving = std::make_shared<std::optional<std::optional<QString>>>();
  auto save = [](QtFileSelectorPlugin& plugin, auto outcome) -> Task<void> {
    auto dialog = plugin.saveFile(FileDialogRequest{.suggestedName = QStringLiteral("backup.json")});
    outcome->emplace(co_await std::move(dialog));
  };
  { auto running = save(selector, saving); }
  // A plain pointer, not used after accept(), because the dialog may be deleted once it has ended.
  QFileDialog* first = standingFileDialog();
  ASSERT_TRUE(first);
  EXPECT_EQ(QDir(first->directory()).canonicalPath(), QDir(documents).canonicalPath());
  EXPECT_FALSE(first->directory().absolutePath() == QStringLiteral("/"));
  const QString target = QDir(chosenFolder).filePath(QStringLiteral("backup.json"));
  first->selectFile(target);
  static_cast<QDialog*>(first)->accept();
  ASSERT_TRUE(test::pumpUntil([&] { return saving->has_value(); }));
  ASSERT_TRUE(saving->value().has_value());
  EXPECT_EQ(*saving->value(), target);

  auto opening = std::make_shared<std::optional<std::optional<QString>>>();
  auto open = [](QtFileSelectorPlugin& plugin, auto outcome) -> Task<void> {
    // The request names no folder, so the one checked below can only come from the save before it.
    auto dialog = plugin.openFile(FileDialogRequest{});
    outcome->emplace(co_await std::move(dialog));
  };
  { auto running = open(selector, opening); }
  QFileDialog* second = standingFileDialog();
  ASSERT_TRUE(second);
  EXPECT_EQ(QDir(second->directory()).canonicalPath(), QDir(chosenFolder).canonicalPath());
  second->reject();
  ASSERT_TRUE(test::pumpUntil([&] { return opening->has_value(); }));
  // The call has come back, as the outer optional shows, but without a file.
  EXPECT_FALSE(opening->value().has_value());
}

// Qt's dialog writes its recent folders to its own settings file as it goes; that file is the
// user's alone, whether the dialog makes it or finds it made readable by others.
TEST(FileSelectorPluginState, theDialogsOwnStateFileIsReadableByTheUserAloneAfterASave) {
  // The settings object serves only to work out the path and is gone before the file is touched.
  const QString stateFile = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
  const QString chosenFolder = test::scratchPath(QStringLiteral("saved"));
  ASSERT_TRUE(QDir().mkpath(chosenFolder));
  QWidget window;
  window.show();
  QtFileSelectorPlugin selector;
  const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  const QFile::Permissions everyone = ownerOnly | QFile::ReadGroup | QFile::ReadOther;

  // The file is removed at the start of both rounds, so the second starts from its own readable
  // file and not from what the first left behind.
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "left readable by others" : "not there yet");
    QFile::remove(stateFile);
    if (existing) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(stateFile).absolutePath()));
      test::writeFile(stateFile, "[FileDialog]\nviewMode=Detail\n");
      ASSERT_TRUE(QFile::setPermissions(stateFile, everyone));
    }
    auto saving = std::make_shared<std::optional<std::optional<QString>>>();
    auto save = [](QtFileSelectorPlugin& plugin, auto outcome) -> Task<void> {
      auto dialog = plugin.saveFile(FileDialogRequest{.suggestedName = QStringLiteral("backup.json")});
      outcome->emplace(co_await std::move(dialog));
    };
    { auto running = save(selector, saving); }
    QPointer<QFileDialog> dialog = standingFileDialog();
    ASSERT_TRUE(dialog);
    dialog->selectFile(QDir(chosenFolder).filePath(QStringLiteral("backup.json")));
    static_cast<QDialog*>(dialog.data())->accept();
    // Waits for the deletion as well as the result: Qt's file dialog also saves its settings when
    // it is destroyed, and reading earlier could miss that write.
    ASSERT_TRUE(test::pumpUntil([&] { return saving->has_value() && !dialog; }));

    // Written by the dialog as it went, not merely made.
    QSettings written(stateFile, QSettings::NativeFormat);
    // Qt stores the folder as a URL, so it is turned back into a local path before comparing.
    EXPECT_EQ(QUrl(written.value(QStringLiteral("FileDialog/lastVisited")).toString()).toLocalFile(), chosenFolder);
    // On Unix, permissions() also reports flags for the current user, and the mask drops them. A
    // file left at 0644 would keep its group and other read bits and fail; 0600 passes.
    EXPECT_EQ(QFile::permissions(stateFile) & everyone, ownerOnly);
  }
}

}  // namespace
}  // namespace qv
