// Audio playback from a URL (academy lessons). Players are created lazily by their users.
#pragma once

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

// Commands return at once; what they lead to arrives through the callbacks, on the UI thread.
// A source stays loaded when playback stops or ends, until another one is set.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual void setSource(const QUrl& url) = 0;
  // Starts playback of the source (loading it first when needed): onStarted follows once the
  // audio really plays, or onError when it cannot.
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void seek(std::chrono::milliseconds position) = 0;
  virtual void setVolume(double volume) = 0;  // 0..1
  virtual void setRate(double rate) = 0;
  virtual std::chrono::milliseconds position() const = 0;
  virtual std::chrono::milliseconds duration() const = 0;

  std::function<void(std::chrono::milliseconds)> onPosition;
  std::function<void()> onCompleted;
  std::function<void(QString)> onError;
  // The player's state moved: true exactly when it is now playing (also while the source still
  // loads after play()); stopped, paused, ended and failed are false.
  std::function<void(bool)> onPlayingChanged;
  // Once per play(): the source is loaded and its position runs. A seek is reliable from here on.
  std::function<void()> onStarted;
};

class AudioPlaybackPlugin {
 public:
  static constexpr const char* kChannel = "quorvanta/audio_playback";
  virtual ~AudioPlaybackPlugin() = default;
  virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

}  // namespace qv
