// One audio player for an opening of the academy: its commands run one after another on a chain,
// each completing when the player has carried it out, and its events are re-announced as
// signals. The platform player is created at the first command that needs it.
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "platform/audio_playback_plugin.h"
#include "platform/platform_plugins.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>

namespace qv {

// A command the player could not carry out, or an error it reported while playing.
class AudioPlaybackError : public std::runtime_error {
 public:
  explicit AudioPlaybackError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class AcademyAudioService : public QObject {
  Q_OBJECT

 public:
  // A play that neither starts nor fails by then fails, so later commands are not held forever.
  static constexpr std::chrono::seconds kStartTimeout{30};

  explicit AcademyAudioService(std::shared_ptr<AudioPlaybackPlugin> plugin = platformPlugin<AudioPlaybackPlugin>(),
                               Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);
  // Releases the player; a command still waiting fails.
  ~AcademyAudioService() override;

  // Every command waits for the ones before it, whatever their outcome, and fails only with its
  // own error (AudioPlaybackError, or what the platform threw).
  //
  // Loads `url` as the source and plays it from `start`: completes once playback has started
  // (position events flow from then on) or fails when the source cannot be played. The source
  // stays loaded when playback stops.
  Task<void> play(QUrl url, std::chrono::milliseconds start);
  Task<void> pause();
  // Stops and rewinds; the rewind is not reported as a position.
  Task<void> stop();
  Task<void> volume(double volume);  // 0..1; kept for a player created later
  Task<void> speed(double rate);     // kept for a player created later
  // Releases the player; later commands do nothing, and a play fails.
  Task<void> dispose();

 Q_SIGNALS:
  // Playback positions; none while a play is starting or a stop rewinds.
  void positionChanged(std::chrono::milliseconds position);
  // True exactly when the player's new state is playing.
  void playingChanged(bool playing);
  // Each time playback reaches the end of the source.
  void completed();
  // An error the player reported while playing; an error of a starting play fails that play.
  void errorOccurred(std::exception_ptr error);

 public:
  // The player and the chain, shared with the commands still running.
  struct Core;

 private:
  std::shared_ptr<Core> m_core;
};

}  // namespace qv
