// The Quorvanta host program: application, main window, native plug-ins, then the library.
#include "host_application.h"
#include "host_window.h"
#include "main_window_close.h"
#include "platform/plugin_registry.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

int main(int argc, char* argv[]) {
  qv::host::HostApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvanta"));
  QApplication::setOrganizationDomain(QStringLiteral("quorvanta.com"));
  QApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
  // The installed desktop entry's name: the desktop matches the window to its entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.quorvanta.desktop"));
  QApplication::setQuitOnLastWindowClosed(true);

  QString error;
  auto entry = qv::host::loadApplicationLibrary(QApplication::applicationDirPath(), &error);
  if (!entry) {
    QMessageBox::critical(nullptr, QStringLiteral("Quorvanta"),
                          QStringLiteral("No se ha podido cargar Quorvanta.\n") + error);
    return 1;
  }

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Quorvanta"));
  window.setMinimumSize(960, 640);
  const QRect available = app.primaryScreen() ? app.primaryScreen()->availableGeometry() : QRect(0, 0, 1440, 900);
  const QSize size(qMin(1280, available.width()), qMin(820, available.height()));
  // Centred by sizes, not by QRect::center(), which rounds down and put a window as large as the
  // screen one pixel past its left and top edges.
  window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));

  qv::PluginRegistry registry;
  qv::host::startWindow(window, registry, entry);
  // The library installed its error hooks while its entry function ran.
  app.useErrorHookFrom(registry);
  window.show();
  qv::host::MainWindowClose::install(&window);
  return app.exec();
}
