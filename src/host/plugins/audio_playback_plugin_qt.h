// Audio playback for the library. QtMultimedia lives in the audio module, which is loaded (once,
// and kept) when the first player is asked for: a start that never plays anything loads none of
// the audio stack.
#pragma once

#include "platform/audio_playback_plugin.h"
#include "plugins/audio_module.h"

#include <QString>

namespace qv::host {

class QtAudioPlaybackPlugin final : public AudioPlaybackPlugin {
 public:
  // `moduleDirectory` holds the audio module; by default the folder of the program.
  explicit QtAudioPlaybackPlugin(QString moduleDirectory = {});

  // Throws std::runtime_error when the audio module cannot be loaded.
  std::unique_ptr<AudioPlayer> createPlayer() override;

 private:
  QString m_moduleDirectory;
  QuorvantaCreateAudioPlayer m_create = nullptr;
};

}  // namespace qv::host

namespace qv {
using host::QtAudioPlaybackPlugin;
}
