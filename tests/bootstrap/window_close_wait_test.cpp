// The main window's close while an answer it must wait for is outstanding: the window stays and
// says what it waits for, then closes by itself once the answer is kept, or once the wait's limit
// has passed. Then a restore running on a loopback backend, with the window closed while its
// answer is on its way: the safety backup the server sent ends up in the backups folder, the save
// dialog never opens, the next start is told where the file is, and only then does the window go.
#include "bootstrap/window_close_wait.h"

#include "core/close_waits.h"
#include "services/data/data_portability_api_service.h"
#include "services/data/desktop_data_portability_service.h"
#include "services/files/platform_file_service.h"
#include "views/components/qv_theme.h"
#include "views/shell/close_wait_notice.h"

#include "services/data/data_portability_test_support.h"
#include "services/files/files_test_support.h"
#include "services/observability/recording_sinks.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_backend.h"
#include "support/fake_file_selector.h"
#include "support/fake_preference_store.h"
#include "support/fake_process_runner.h"
#include "support/null_local_cache_service.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

const CloseWaits::Reason kRestoreReason{.title = QStringLiteral("Esperando la restauración…"),
                                        .detail = QStringLiteral("Quorvanta se cerrará cuando el servidor responda.")};

// The program's window at its first size, with content for the notice to stand over.
void showCloseWaitWindow(QMainWindow& window) {
  QvTheme::materialTheme().applyTo(*qApp);
  window.setCentralWidget(new QWidget());
  window.resize(1280, 820);
  window.show();
}

class WindowCloseWaitTest : public ::testing::Test {
 protected:
  WindowCloseWaitTest() { showCloseWaitWindow(window); }
  ~WindowCloseWaitTest() override { waits.setClosing(false); }

  void settle() { test::settleEvents(3); }
  bool open() const { return window.isVisible(); }

  test::ComponentEnvironment env;
  VirtualClock clock;
  CloseWaits waits;
  QMainWindow window;
  WindowCloseWait* wait = WindowCloseWait::install(&window, waits, clock, 150s);
};

TEST_F(WindowCloseWaitTest, aCloseWaitsWhileAnAnswerIsHeldAndClosesOnceItIsKeptOrTheLimitHasPassed) {
  enum class End { nothingHeld, released, limitPassed };
  struct Case {
    const char* name;
    End end;
  };
  const Case cases[] = {{"nothing held", End::nothingHeld}, {"released", End::released}, {"limit passed", End::limitPassed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A window of its own per case: a closed one stays closed.
    CloseWaits own;
    QMainWindow shown;
    showCloseWaitWindow(shown);
    WindowCloseWait* watched = WindowCloseWait::install(&shown, own, clock, 150s);
    std::optional<CloseWaits::Hold> held;
    if (c.end != End::nothingHeld) held = own.hold(kRestoreReason);

    EXPECT_EQ(shown.close(), c.end == End::nothingHeld);
    settle();
    if (c.end == End::nothingHeld) {
      EXPECT_FALSE(shown.isVisible());
      EXPECT_FALSE(watched->notice());
      EXPECT_FALSE(own.closing());
      continue;
    }
    EXPECT_TRUE(shown.isVisible()) << "the close did not wait";
    EXPECT_TRUE(own.closing());
    ASSERT_TRUE(watched->notice());
    EXPECT_TRUE(watched->notice()->isVisible());
    EXPECT_EQ(watched->notice()->title(), kRestoreReason.title);
    EXPECT_EQ(watched->notice()->detail(), kRestoreReason.detail);
    // Closing again changes nothing.
    EXPECT_FALSE(shown.close());
    clock.advance(149s);
    settle();
    EXPECT_TRUE(shown.isVisible());

    if (c.end == End::released) held->release();
    else clock.advance(1s);
    settle();
    EXPECT_FALSE(shown.isVisible()) << "the window did not close by itself";
  }
}

TEST_F(WindowCloseWaitTest, theNoticeShowsWhatTheCloseWaitsFor) {
  CloseWaits::Hold held = waits.hold(kRestoreReason);
  EXPECT_FALSE(window.close());
  settle();
  ASSERT_TRUE(wait->notice());
  window.grab().save(test::shotPath(QStringLiteral("closeWait"), QStringLiteral("close_wait_notice.png")));
  held.release();
  settle();
  EXPECT_FALSE(open());
}

// The program's own road: the window closed 0.6 s after "RESTORE", the server answering at 4 s, or
// never within the client's 60 s.
class WindowCloseDuringRestoreTest : public ::testing::TestWithParam<bool> {
 protected:
  WindowCloseDuringRestoreTest() { showCloseWaitWindow(window); }
  ~WindowCloseDuringRestoreTest() override {
    closeWaits().setClosing(false);
    window.close();
  }

  test::ComponentEnvironment env;
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<test::FakeFileSelector> selector = test::FakeFileSelector::create();
  std::shared_ptr<test::FakePreferenceStore> preferences = test::FakePreferenceStore::create();
  QTemporaryDir folder;
  DesktopDataPortabilityService service{
      std::make_shared<DataPortabilityApiService>(
          std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock),
          std::make_shared<ConsoleParseErrorLogger>(std::make_shared<test::RecordingConsoleLogService>())),
      std::make_shared<PlatformFileService>(selector, test::FakeProcessRunner::create(), clock),
      std::make_shared<test::NullLocalCacheService>(),
      QDir(folder.path()).filePath(QStringLiteral("backups")),
      clock,
      preferences};
  QMainWindow window;
  WindowCloseWait* wait = WindowCloseWait::install(&window, closeWaits(), clock, WindowCloseWait::kLimit);
};

TEST_P(WindowCloseDuringRestoreTest, theCloseWaitsForTheAnswerAndKeepsTheServersSafetyBackup) {
  const bool answered = GetParam();
  const QByteArray safety = R"({"schema_version":2,"before":"the restore"})";
  Json answer = test::restoreResult();
  answer["safety_backup"] = test::portableFile(safety, "safety.json");
  backend.on(QStringLiteral("POST"), test::kRestorePath, FakeAnswer::json(answer).after(answered ? 4s : 66s));
  const QString backups = QDir(folder.path()).filePath(QStringLiteral("backups"));

  BackupRestorePreviewBo preview;
  preview.previewToken = QStringLiteral("bt-1");
  auto restoring = service.restoreBackup(preview);
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 1; }));
  ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
  clock.advance(600ms);
  window.close();
  test::settleEvents(3);
  ASSERT_TRUE(window.isVisible()) << "the program would have gone with the safety backup";
  ASSERT_TRUE(wait->notice());
  EXPECT_EQ(wait->notice()->title(), QStringLiteral("Esperando la restauración…"));

  clock.advance(answered ? 3400ms : 59400ms);
  const auto result = test::await(std::move(restoring));
  ASSERT_TRUE(result.isSuccess());
  ASSERT_TRUE(test::pumpUntil([&] { return !window.isVisible(); })) << "the window did not close by itself";
  EXPECT_TRUE(selector->saveRequests().isEmpty()) << "no dialog stands between the close and its end";
  const QString noted = preferences->getString(QLatin1String(DesktopDataPortabilityService::kKeptAtCloseKey)).value_or(QString());
  if (answered) {
    ASSERT_EQ(test::entriesOf(backups).size(), 1);
    const QString kept = QDir(backups).filePath(test::entriesOf(backups).first());
    EXPECT_EQ(test::readFile(kept), safety) << "the server's content";
    EXPECT_EQ(noted, kept) << "the next start is told where it is";
  } else {
    EXPECT_TRUE(result.value().outcomeUnknown);
    EXPECT_TRUE(test::entriesOf(backups).isEmpty());
    EXPECT_TRUE(noted.isEmpty());
    clock.advance(7s);  // the late answer finds nobody
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowCloseDuringRestoreTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "answeredAt4s" : "neverWithinTheClientsLimit");
                         });

}  // namespace
}  // namespace qv
