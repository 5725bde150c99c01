// The host's main window, closed the way a window manager closes windows (WM_DELETE_WINDOW) on a
// private X server: the program quits, also while the host's file dialog is modal over the window
// (the dialog answers "no file"), whatever order a close of every window takes; a close of the
// dialog alone only closes the dialog. The window is the close probe's: the host's watcher and
// file dialog on a window of its own.
#include "x11_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qv {
namespace {

const std::string kProbeWindow = "qv close probe";
const std::string kProbeDialog = "qv close probe dialog";

enum class Closed { window, dialog };

struct CloseCase {
  const char* name;
  bool dialog;                   // the file dialog stands over the window
  std::vector<Closed> closes;    // in this order
  bool quits;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class MainWindowCloseTest : public ::testing::TestWithParam<CloseCase> {
 protected:
  static void SetUpTestSuite() { s_display = std::make_unique<x11::VirtualDisplay>(); }
  static void TearDownTestSuite() { s_display.reset(); }

  void SetUp() override {
    m_connection = std::make_unique<x11::Connection>(s_display->name());
    ASSERT_TRUE(m_home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(s_display->name()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The dialog keeps its state in the user's configuration folder: a scratch one here.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1:abort_on_error=0"));
    m_probe.setProcessEnvironment(environment);
  }

  void TearDown() override {
    if (m_probe.state() != QProcess::NotRunning) {
      m_probe.kill();
      m_probe.waitForFinished();
    }
  }

  Display* display() const { return m_connection->display(); }

  std::optional<x11::WindowId> window(const std::string& title, std::chrono::milliseconds timeout) {
    return x11::waitForTopLevelWindow(display(), 0, timeout, title);
  }

  // Polls until `title` is no longer a viewable window, for at most `timeout`.
  bool gone(const std::string& title, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (x11::findTopLevelWindow(display(), 0, title)) {
      if (clock.elapsed() > timeout.count()) return false;
      QThread::msleep(50);
    }
    return true;
  }

  // Whether the probe has printed `line`, waiting at most `timeout` for it.
  bool printed(const QByteArray& line, int timeout) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
      m_output += m_probe.readAllStandardOutput();
      if (m_output.contains(line)) return true;
      if (clock.elapsed() > timeout || (!m_probe.waitForReadyRead(100) && m_probe.state() == QProcess::NotRunning)) {
        m_output += m_probe.readAllStandardOutput();
        return m_output.contains(line);
      }
    }
  }

  static std::unique_ptr<x11::VirtualDisplay> s_display;
  std::unique_ptr<x11::Connection> m_connection;
  QByteArray m_output;
  QTemporaryDir m_home;
  QProcess m_probe;
};

std::unique_ptr<x11::VirtualDisplay> MainWindowCloseTest::s_display;

TEST_P(MainWindowCloseTest, closingTheMainWindowQuitsWhateverStandsOverIt) {
  const CloseCase& c = GetParam();
  m_probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qv_close_probe"),
                c.dialog ? QStringList{QStringLiteral("dialog")} : QStringList{});
  ASSERT_TRUE(m_probe.waitForStarted());
  const std::optional<x11::WindowId> main = window(kProbeWindow, std::chrono::seconds(60));
  ASSERT_TRUE(main) << "no window: " << m_probe.readAllStandardError().toStdString();
  std::optional<x11::WindowId> dialog;
  if (c.dialog) {
    dialog = window(kProbeDialog, std::chrono::seconds(60));
    ASSERT_TRUE(dialog) << "no dialog: " << m_probe.readAllStandardError().toStdString();
  }

  for (const Closed closed : c.closes) {
    ASSERT_TRUE(x11::sendDeleteWindow(display(), closed == Closed::window ? *main : *dialog));
  }

  if (c.quits) {
    ASSERT_TRUE(m_probe.waitForFinished(20'000)) << "the close was lost: the program still runs";
    const QByteArray errors = m_probe.readAllStandardError();
    EXPECT_EQ(m_probe.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(m_probe.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Sanitizer") || errors.contains("runtime error:")) << errors.toStdString();
    if (c.dialog) EXPECT_TRUE(printed("pick: none", 0)) << "the dialog never answered";
    return;
  }
  ASSERT_TRUE(gone(kProbeDialog, std::chrono::seconds(20))) << "the dialog did not close";
  EXPECT_TRUE(printed("pick: none", 20'000)) << "the dialog never answered";
  EXPECT_EQ(m_probe.state(), QProcess::Running) << "closing the dialog quit the program";
  EXPECT_TRUE(x11::findTopLevelWindow(display(), 0, kProbeWindow)) << "the main window went with the dialog";
  // The window closed afterwards still quits.
  ASSERT_TRUE(x11::sendDeleteWindow(display(), *main));
  ASSERT_TRUE(m_probe.waitForFinished(20'000));
  EXPECT_EQ(m_probe.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, MainWindowCloseTest,
    ::testing::Values(CloseCase{"aWindowAlone", false, {Closed::window}, true},
                      CloseCase{"theWindowUnderItsFileDialog", true, {Closed::window}, true},
                      CloseCase{"everyWindowDialogFirst", true, {Closed::dialog, Closed::window}, true},
                      CloseCase{"everyWindowWindowFirst", true, {Closed::window, Closed::dialog}, true},
                      CloseCase{"theDialogAlone", true, {Closed::dialog}, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
