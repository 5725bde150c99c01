// The host's start sequence: plug-in order, entry after registration, the window's frame kept.
#include "host_window.h"
#include "platform/package_info_plugin.h"
#include "platform/plugin_registry.h"
#include "platform/preferences_plugin.h"

#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The window gets its frame before the start sequence runs, so a later match on that frame shows
// that neither the plug-ins nor the entry changed it for good.
TEST(HostWindow, registersEachPluginOnceInOrderBeforeTheEntryRunsAndKeepsTheFrame) {
  QMainWindow window;
  const QRect frame(40, 30, 1000, 700);
  window.setGeometry(frame);
  PluginRegistry registry;
  QStringList seenByEntry;

  // The entry copies the registration order at the moment it is called. Comparing that copy with
  // the full list shows that registration was complete by then, which a look at the registry after
  // the call could not show.
  host::startWindow(window, registry, [&](PluginRegistry* r, QMainWindow* w) {
    seenByEntry = r->registrationOrder();
    auto* big = new QLabel(QStringLiteral("content"), w);
    big->setMinimumSize(200, 100);
    w->setCentralWidget(big);
    // Asks for a size other than the 1000 by 700 set above. The geometry is compared right after
    // startWindow returns, with no event loop turn between, so the old frame must be back by then.
    w->resize(1600, 1200);
  });

  const QStringList expected{QStringLiteral("AudioPlaybackPlugin"),   QStringLiteral("FileSelectorPlugin"),
                             QStringLiteral("SecureStoragePlugin"),   QStringLiteral("ObjectDatabaseLibrariesPlugin"),
                             QStringLiteral("PackageInfoPlugin"),     QStringLiteral("PdfEngineLibrariesPlugin"),
                             QStringLiteral("PreferencesPlugin"),     QStringLiteral("UrlLauncherPlugin")};
  EXPECT_EQ(registry.registrationOrder(), expected);
  EXPECT_EQ(seenByEntry, expected);
  EXPECT_EQ(window.geometry(), frame);
  // An assertion rather than an expectation, because the next line dereferences the pointer.
  ASSERT_TRUE(registry.plugin<PackageInfoPlugin>());
  EXPECT_EQ(registry.plugin<PackageInfoPlugin>()->packageInfo().version, QStringLiteral(QV_VERSION));
  ASSERT_TRUE(registry.plugin<PreferencesPlugin>());
  // Compares the end of the path, so the folder before it may differ between machines.
  EXPECT_TRUE(registry.plugin<PreferencesPlugin>()->storageFilePath().endsWith(QStringLiteral("quorvanta/preferences.json")));
}

// Looks for the library in the folder of the test executable, so it has to be built there. A
// folder that does not exist must give a null entry and a message in the out parameter, not an
// exception.
TEST(HostWindow, loadsTheApplicationLibraryAndResolvesItsEntry) {
  QString error;
  auto entry = host::loadApplicationLibrary(QCoreApplication::applicationDirPath(), &error);
  ASSERT_TRUE(entry) << error.toStdString();
  EXPECT_TRUE(host::loadApplicationLibrary(QStringLiteral("/nonexistent"), &error) == nullptr);
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace qv
