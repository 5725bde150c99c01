// The preference file lives in the user's configuration folder for the application.
#pragma once

#include "platform/preferences_plugin.h"

#include <QDir>
#include <QStandardPaths>

namespace qv::host {

class QtPreferencesPlugin final : public PreferencesPlugin {
 public:
  QString storageFilePath() const override {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("quorvanta/preferences.json"));
  }
};

}  // namespace qv::host

namespace qv {
using host::QtPreferencesPlugin;
}
