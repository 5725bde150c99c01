// The real host program on a private X server, closed the way a window manager closes a window
// (WM_DELETE_WINDOW): it ends with status 0 and no sanitizer report on the sign-in page, after a
// sign-in attempt and on the start-up failure screen. Waits are for what the window shows, with
// generous limits for the sanitizer build.
#include "services/storage/object_box_local_database_service.h"
#include "services/storage/local_store.h"
#include "x11_session.h"

#include "support/fake_platform.h"
#include "support/pixel_checks.h"
#include "support/screen_shots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace qv {
namespace {

QImage toImage(const x11::WindowImage& captured) {
  QImage image(captured.width, captured.height, QImage::Format_RGB32);
  for (int y = 0; y < captured.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < captured.width; ++x) line[x] = 0xff000000u | captured.pixels[std::size_t(y) * captured.width + x];
  }
  return image;
}

// A text caret is a line of a couple of pixels across a text's height.
constexpr int kCaretPixels = 64;

int differingPixels(const x11::WindowImage& a, const x11::WindowImage& b) {
  if (a.width != b.width || a.height != b.height) return std::numeric_limits<int>::max();
  int differing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
  return differing;
}

// Sanitizer and toolkit complaints that must never appear on the program's error output.
bool hasSanitizerReport(const QByteArray& errors) {
  return errors.contains("ERROR: AddressSanitizer") || errors.contains("ERROR: LeakSanitizer") ||
         errors.contains("runtime error:") || errors.contains("QSqlDatabasePrivate::removeDatabase");
}

class HostProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_display = std::make_unique<x11::VirtualDisplay>(); }
  static void TearDownTestSuite() { s_display.reset(); }

  void SetUp() override {
    m_connection = std::make_unique<x11::Connection>(s_display->name());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(s_display->name()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The program itself is checked for leaks at its exit, which the test programs are not: in a
    // sanitizer build, whatever its services leave behind would show on its error output.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1:abort_on_error=0"));
    m_host.setProcessEnvironment(environment);
  }

  void TearDown() override {
    if (m_host.state() != QProcess::NotRunning) {
      m_host.kill();
      m_host.waitForFinished();
    }
  }

  void start() {
    m_host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvanta"), {});
    ASSERT_TRUE(m_host.waitForStarted());
    m_window = x11::waitForTopLevelWindow(display(), pid_t(m_host.processId()), std::chrono::seconds(60));
    ASSERT_TRUE(m_window) << "the host showed no window: " << m_host.readAllStandardError().toStdString();
  }

  // The window's content once it has stopped changing for a moment (a blinking caret aside).
  QImage settled() {
    QElapsedTimer clock;
    clock.start();
    x11::WindowImage previous = x11::captureWindow(display(), *m_window);
    while (clock.elapsed() < 60'000) {
      QThread::msleep(400);
      x11::WindowImage next = x11::captureWindow(display(), *m_window);
      if (!next.pixels.empty() && differingPixels(next, previous) <= kCaretPixels) return toImage(next);
      previous = std::move(next);
    }
    ADD_FAILURE() << "the window never settled";
    return toImage(previous);
  }

  // Closes the window like a window manager and returns the exit status.
  int closeAndWait() {
    EXPECT_TRUE(x11::sendDeleteWindow(display(), *m_window));
    EXPECT_TRUE(m_host.waitForFinished(60'000)) << "the host did not quit";
    const QByteArray errors = m_host.readAllStandardError();
    EXPECT_FALSE(hasSanitizerReport(errors)) << errors.toStdString();
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    return m_host.exitCode();
  }

  Display* display() const { return m_connection->display(); }

  static std::unique_ptr<x11::VirtualDisplay> s_display;
  std::unique_ptr<x11::Connection> m_connection;
  QProcess m_host;
  std::optional<x11::WindowId> m_window;
};

std::unique_ptr<x11::VirtualDisplay> HostProcessTest::s_display;

QString databaseFile() {
  return QDir(ObjectBoxLocalDatabaseService::directory()).filePath(QString::fromLatin1(LocalStore::kFileName));
}

// The program's preference file in this test run (the test program's own configuration folder).
QString preferenceFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("quorvanta/preferences.json"));
}

// Starts from `json` as the whole preference file, or from none.
void setPreferences(const QByteArray& json) {
  QFile::remove(preferenceFile());
  if (json.isEmpty()) return;
  ASSERT_TRUE(QDir().mkpath(QFileInfo(preferenceFile()).path()));
  QFile file(preferenceFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(json);
}

// An installation that has seen the first-run guide opens on the sign-in form.
void skipGuide() { setPreferences(R"({"onboarding.v1.completed": true})"); }

// The first-run guide's step as the preference file holds it now; -1 when it holds none.
int storedGuideStep() {
  QFile file(preferenceFile());
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QJsonValue step = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("onboarding.v1.step"));
  return step.isDouble() ? step.toInt() : -1;
}

// Polls until the preference file holds `step`, for at most `limit` (the sanitizer build under load).
bool guideStepStored(int step, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  QElapsedTimer clock;
  clock.start();
  while (storedGuideStep() != step) {
    if (clock.elapsed() > limit.count()) return false;
    QThread::msleep(50);
  }
  return true;
}

TEST_F(HostProcessTest, aFreshInstallationGuidesTheUserAndClosedOnTheLastSlideItExitsCleanly) {
  setPreferences({});
  start();
  QImage slide = settled();
  slide.save(test::shotPath({}, QStringLiteral("qv_host_onboarding_1.png")));
  ASSERT_TRUE(guideStepStored(0)) << "the first slide was not remembered";
  x11::focusWindow(display(), *m_window);
  for (int next = 2; next <= 4; ++next) {
    ASSERT_TRUE(x11::pressKey(display(), "Right"));
    // The program has taken the key once the slide is stored: only then is the picture the new
    // slide's, and a close after it one the key came before. A loaded machine may take longer to
    // handle the key than the picture takes to look still.
    ASSERT_TRUE(guideStepStored(next - 1)) << "slide " << next << " was never reached";
    const QImage shown = settled();
    shown.save(test::shotPath({}, QStringLiteral("qv_host_onboarding_%1.png").arg(next)));
    EXPECT_NE(shown, slide) << "slide " << next << " did not show";
    slide = shown;
  }

  EXPECT_EQ(closeAndWait(), 0);
  EXPECT_EQ(storedGuideStep(), 3) << "the close lost the last slide";
}

TEST_F(HostProcessTest, closedOnTheSignInPageItExitsCleanly) {
  skipGuide();
  start();
  const QImage page = settled();
  page.save(test::shotPath({}, QStringLiteral("qv_host_sign_in.png")));
  EXPECT_TRUE(QFileInfo::exists(databaseFile())) << "start-up did not reach the local services";
  EXPECT_FALSE(test::containsColour(page, QColor(0xC9, 0x36, 0x36))) << "the failure screen is showing";

  EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(HostProcessTest, closedAfterASignInAttemptItExitsCleanly) {
  skipGuide();
  start();
  const QImage before = settled();
  x11::focusWindow(display(), *m_window);
  // The sign-in form's Tab stops: the "Iniciar sesión" option, the e-mail field, the password.
  ASSERT_TRUE(x11::pressKey(display(), "Tab"));
  ASSERT_TRUE(x11::pressKey(display(), "Tab"));
  ASSERT_TRUE(x11::typeText(display(), "ana@example.com"));
  ASSERT_TRUE(x11::pressKey(display(), "Tab"));
  ASSERT_TRUE(x11::typeText(display(), "secret-Password1"));
  ASSERT_TRUE(x11::pressKey(display(), "Return"));
  const QImage after = settled();
  after.save(test::shotPath({}, QStringLiteral("qv_host_sign_in_attempt.png")));
  EXPECT_NE(after, before) << "the typing did not reach the form";

  EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(HostProcessTest, closedOnTheStartUpFailureScreenItExitsCleanly) {
  test::FakePlatform::blockLocalDatabase();
  start();
  const QImage failure = settled();
  failure.save(test::shotPath({}, QStringLiteral("qv_host_start_up_failure.png")));
  EXPECT_TRUE(test::containsColour(failure, QColor(0xC9, 0x36, 0x36))) << "no failure screen";

  EXPECT_EQ(closeAndWait(), 0);
}

}  // namespace
}  // namespace qv
