// The seam between the host's audio plug-in and the audio module it loads at the first playback:
// one exported function that makes a player.
#pragma once

#include "platform/audio_playback_plugin.h"

#include <QtGlobal>

#define QV_AUDIO_MODULE_NAME "quorvanta_audio"
#define QV_AUDIO_MODULE_SYMBOL "quorvanta_create_audio_player"

// A new player, owned by the caller.
extern "C" Q_DECL_EXPORT qv::AudioPlayer* quorvanta_create_audio_player();

using QuorvantaCreateAudioPlayer = qv::AudioPlayer* (*)();
