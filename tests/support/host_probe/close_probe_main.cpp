// Stands for the host's window in the close tests: a main window that quits the program when it
// closes, watched as the host watches its own, and with the argument "dialog" the host's own save
// dialog opened over it. Prints "ready" once the window (and the dialog) stands and, with a dialog,
// "pick: none" or "pick: <path>" when the dialog's answer arrives. Exits with the event loop's
// status.
#include "main_window_close.h"
#include "plugins/file_selector_plugin_qt.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include <cstdio>
#include <optional>

namespace {

QCoro::Task<void> pickAndReport(qv::host::QtFileSelectorPlugin& files) {
  const std::optional<QString> picked = co_await files.saveFile(
      {.title = QStringLiteral("qv close probe dialog"), .suggestedName = QStringLiteral("probe.json"),
       .initialDirectory = QDir::tempPath()});
  std::printf("pick: %s\n", picked ? qPrintable(*picked) : "none");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(true);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("qv close probe"));
  window.resize(640, 480);
  window.show();
  qv::host::MainWindowClose::install(&window);

  qv::host::QtFileSelectorPlugin files;
  std::optional<QCoro::Task<void>> picking;
  if (app.arguments().contains(QStringLiteral("dialog"))) picking.emplace(pickAndReport(files));
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
