// Audio playback over QtMultimedia; the media player is created only when a player is asked for.
#pragma once

#include "platform/audio_playback_plugin.h"

namespace qv::host {

class QtAudioPlaybackPlugin final : public AudioPlaybackPlugin {
 public:
  std::unique_ptr<AudioPlayer> createPlayer() override;
};

}  // namespace qv::host

namespace qv {
using host::QtAudioPlaybackPlugin;
}
