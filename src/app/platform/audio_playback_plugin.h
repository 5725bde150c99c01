// Audio playback from a URL (academy lessons). Players are created lazily by their users.
#pragma once

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual void setSource(const QUrl& url) = 0;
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
};

class AudioPlaybackPlugin {
 public:
  static constexpr const char* kChannel = "quorvanta/audio_playback";
  virtual ~AudioPlaybackPlugin() = default;
  virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

}  // namespace qv
