// Loading, setting aside and atomic rewriting of the preference file.
#include "services/storage/json_file_preference_store.h"

#include "core/json.h"
#include "platform/platform_plugins.h"
#include "platform/preferences_plugin.h"
#include "services/files/atomic_write.h"
#include "services/files/file_system_error.h"
#include "services/storage/set_aside_file.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace qv {
namespace {

struct Loaded {
  PreferenceValues values;
  QString problem;  // empty when the file was usable or absent
};

Loaded load(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink()) return {{}, QStringLiteral("it is a symbolic link")};
  if (!info.exists()) return {};
  if (!info.isFile()) return {{}, QStringLiteral("it is not a regular file")};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("it cannot be read: ") + file.errorString()};
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return {{}, QStringLiteral("it cannot be read: ") + file.errorString()};
  try {
    return {PreferenceValues(parsePlainJson(bytes)), {}};
  } catch (const FormatError&) {
    return {{}, QStringLiteral("it is not valid JSON")};
  } catch (const std::invalid_argument&) {
    return {{}, QStringLiteral("it does not hold a JSON object")};
  }
}

// Runs on a worker thread: reads the file and, when it cannot be used, sets it aside.
Loaded loadOrSetAside(QString path, Instant now) {
  Loaded loaded = load(path);
  if (loaded.problem.isEmpty()) return loaded;
  const QString aside = setAsidePath(path, now);
  if (renameEntry(path, aside)) {
    qCWarning(lcPreferences).noquote() << "preference file" << path << "set aside as" << aside << "because"
                                       << loaded.problem << "- starting with empty preferences";
  } else {
    qCWarning(lcPreferences).noquote() << "preference file" << path << "is unusable because" << loaded.problem
                                       << "and could not be set aside - starting with empty preferences";
  }
  return loaded;
}

}  // namespace

JsonFilePreferenceStore::JsonFilePreferenceStore(QString path, PreferenceValues initial, const Clock& clock)
    : PreferenceStore(std::move(initial)), m_path(std::move(path)), m_clock(&clock) {}

Task<std::shared_ptr<JsonFilePreferenceStore>> JsonFilePreferenceStore::open(QString path, const Clock& clock) {
  // The file is read off the GUI thread, so a slow disk never stalls the window at start-up. A
  // named future: GCC 12 mishandles temporaries inside a co_await operand.
  QFuture<Loaded> reading = QtConcurrent::run(&loadOrSetAside, path, clock.now());
  Loaded loaded = co_await reading;
  co_return std::shared_ptr<JsonFilePreferenceStore>(
      new JsonFilePreferenceStore(std::move(path), std::move(loaded.values), clock));
}

Task<bool> JsonFilePreferenceStore::persist(const PreferenceValues& next) {
  // A link planted after start-up would make the save write through to its target.
  if (QFileInfo(m_path).isSymLink()) {
    qCWarning(lcPreferences).noquote() << "refused to write preferences through the symbolic link" << m_path;
    co_return false;
  }
  const std::string text = next.json().dump(2) + "\n";
  try {
    atomicWrite(m_path, QByteArray::fromStdString(text), m_clock->now());
  } catch (const FileSystemError& error) {
    qCWarning(lcPreferences).noquote() << "cannot write" << m_path << ":" << error.what();
    co_return false;
  }
  co_return true;
}

Task<std::shared_ptr<PreferenceStore>> openPlatformPreferenceStore() {
  const auto plugin = platformPlugin<PreferencesPlugin>();
  if (!plugin) throw std::runtime_error("no preferences plug-in is registered");
  co_return co_await JsonFilePreferenceStore::open(plugin->storageFilePath());
}

}  // namespace qv
