// A whole platform of fake plug-ins for start-up tests: the preference file in the test's scratch
// config folder, an in-memory keychain, fixed package information, a URL launcher and a file
// selector. Installed as the platform registry while it lives.
#pragma once

#include "platform/platform_plugins.h"
#include "platform/plugin_registry.h"
#include "platform/preferences_plugin.h"
#include "services/storage/object_box_local_database_service.h"
#include "support/fake_file_selector.h"
#include "support/fake_package_info.h"
#include "support/fake_secure_storage_plugin.h"
#include "support/fake_url_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace qv::test {

class ScratchPreferencesPlugin final : public PreferencesPlugin {
 public:
  QString storageFilePath() const override {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("quorvanta/preferences.json"));
  }
};

class FakePlatform {
 public:
  FakePlatform() {
    registry.publish<PreferencesPlugin>(std::make_shared<ScratchPreferencesPlugin>());
    registry.publish<SecureStoragePlugin>(keychain);
    registry.publish<PackageInfoPlugin>(std::make_shared<FakePackageInfo>());
    registry.publish<UrlLauncherPlugin>(FakeUrlLauncher::create());
    registry.publish<FileSelectorPlugin>(FakeFileSelector::create());
    setPlatformRegistry(&registry);
  }
  ~FakePlatform() { setPlatformRegistry(nullptr); }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // A file where the local database's folder belongs, so opening the database fails.
  static void blockLocalDatabase() {
    const QString folder = ObjectBoxLocalDatabaseService::directory();
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    blocker.open(QIODevice::WriteOnly);
  }
  static void unblockLocalDatabase() { QFile::remove(ObjectBoxLocalDatabaseService::directory()); }

  PluginRegistry registry;
  std::shared_ptr<FakeSecureStoragePlugin> keychain = std::make_shared<FakeSecureStoragePlugin>();
};

}  // namespace qv::test
