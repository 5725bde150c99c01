// Loads the audio module on first use and makes players from it.
#include "plugins/audio_playback_plugin_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <stdexcept>

namespace qv::host {
namespace {

// The module stays loaded for the life of the process once it was.
QuorvantaCreateAudioPlayer loadModule(const QString& directory) {
  QLibrary library(QDir(directory).filePath(QStringLiteral(QV_AUDIO_MODULE_NAME)));
  library.setLoadHints(QLibrary::PreventUnloadHint);
  auto create = reinterpret_cast<QuorvantaCreateAudioPlayer>(library.resolve(QV_AUDIO_MODULE_SYMBOL));
  if (!create) throw std::runtime_error("the audio module cannot be loaded: " + library.errorString().toStdString());
  return create;
}

}  // namespace

QtAudioPlaybackPlugin::QtAudioPlaybackPlugin(QString moduleDirectory) : m_moduleDirectory(std::move(moduleDirectory)) {}

std::unique_ptr<AudioPlayer> QtAudioPlaybackPlugin::createPlayer() {
  if (!m_create) {
    m_create = loadModule(m_moduleDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : m_moduleDirectory);
  }
  return std::unique_ptr<AudioPlayer>(m_create());
}

}  // namespace qv::host
