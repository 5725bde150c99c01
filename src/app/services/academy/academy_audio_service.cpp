// The command chain and the event relay of the academy's audio player. Its state lives in a
// shared core, so a command still running when the service goes finds what it needs.
#include "services/academy/academy_audio_service.h"

#include "core/async_event.h"
#include "core/serial_chain.h"

#include <QPointer>
#include <QTimer>

#include <optional>

namespace qv {

// A play waiting for the player to start or fail.
struct PendingStart {
  AsyncEvent done;
  std::exception_ptr error;
  TimerHandle timeout;
};

struct AcademyAudioService::Core {
  std::shared_ptr<AudioPlaybackPlugin> plugin;
  Scheduler* scheduler = nullptr;
  QPointer<AcademyAudioService> owner;
  std::unique_ptr<AudioPlayer> player;
  std::optional<double> volume;
  std::optional<double> rate;
  std::shared_ptr<PendingStart> start;
  bool starting = false;   // positions before the start (and its seek) are not playback
  bool rewinding = false;  // nor is the rewind of a stop
  bool active = false;     // a play started and was not stopped since: its errors are announced
  bool released = false;
  SerialChain commands;

  // The player, created (with the kept volume and rate) at first use.
  AudioPlayer* ensurePlayer() {
    if (player) return player.get();
    if (!plugin) throw AudioPlaybackError(QStringLiteral("No audio playback is available."));
    player = plugin->createPlayer();
    if (!player) throw AudioPlaybackError(QStringLiteral("No audio player could be created."));
    player->onPosition = [this](std::chrono::milliseconds position) {
      if (!starting && !rewinding && owner) Q_EMIT owner->positionChanged(position);
    };
    player->onPlayingChanged = [this](bool value) {
      if (owner) Q_EMIT owner->playingChanged(value);
    };
    player->onCompleted = [this] {
      if (owner) Q_EMIT owner->completed();
    };
    player->onStarted = [this] { finishStart(nullptr); };
    player->onError = [this](const QString& message) {
      auto error = std::make_exception_ptr(AudioPlaybackError(message));
      if (start) {
        finishStart(error);
      } else if (active && owner) {
        // Once a start has failed, the rest of the player's burst of errors has no one to tell.
        Q_EMIT owner->errorOccurred(error);
      }
    };
    if (volume) player->setVolume(*volume);
    if (rate) player->setRate(*rate);
    return player.get();
  }

  // The waiting play resumes from the event loop, never inside a callback of the player.
  void finishStart(std::exception_ptr error) {
    if (!start) return;
    auto pending = std::move(start);
    start.reset();
    pending->error = std::move(error);
    pending->timeout.cancel();
    QTimer::singleShot(0, [pending] { pending->done.set(); });
  }

  void rewind() {
    if (!player) return;
    rewinding = true;
    player->stop();
    rewinding = false;
  }

  void release() {
    released = true;
    active = false;
    finishStart(std::make_exception_ptr(AudioPlaybackError(QStringLiteral("The audio player was released."))));
    if (!player) return;
    player->onPosition = nullptr;
    player->onPlayingChanged = nullptr;
    player->onCompleted = nullptr;
    player->onStarted = nullptr;
    player->onError = nullptr;
    player->stop();
    // Deleted from the event loop: a release may come from inside one of the player's signals.
    QTimer::singleShot(0, [gone = std::shared_ptr<AudioPlayer>(std::move(player))] {});
  }
};

namespace {

using Core = std::shared_ptr<AcademyAudioService::Core>;


Task<void> playStep(Core core, QUrl url, std::chrono::milliseconds from) {
  if (core->released) throw AudioPlaybackError(QStringLiteral("The audio player was released."));
  AudioPlayer* player = core->ensurePlayer();
  auto pending = std::make_shared<PendingStart>();
  core->start = pending;
  core->starting = true;
  core->active = false;
  std::weak_ptr<AcademyAudioService::Core> weak = core;
  pending->timeout = core->scheduler->singleShot(AcademyAudioService::kStartTimeout, [weak] {
    if (auto alive = weak.lock()) {
      alive->finishStart(std::make_exception_ptr(AudioPlaybackError(QStringLiteral("The audio did not start in time."))));
    }
  });
  player->setSource(url);
  player->play();
  co_await pending->done.wait();

  if (pending->error) {
    // A failed start leaves nothing playing, and no rewind is reported.
    core->rewind();
    core->starting = false;
    std::rethrow_exception(pending->error);
  }
  if (from > std::chrono::milliseconds::zero() && core->player) core->player->seek(from);
  core->starting = false;
  core->active = true;
}

}  // namespace

AcademyAudioService::AcademyAudioService(std::shared_ptr<AudioPlaybackPlugin> plugin, Scheduler& scheduler,
                                         QObject* parent)
    : QObject(parent), m_core(std::make_shared<Core>()) {
  m_core->plugin = std::move(plugin);
  m_core->scheduler = &scheduler;
  m_core->owner = this;
}

AcademyAudioService::~AcademyAudioService() { m_core->release(); }

Task<void> AcademyAudioService::play(QUrl url, std::chrono::milliseconds start) {
  return m_core->commands.run([core = m_core, url = std::move(url), start] { return playStep(core, url, start); });
}

Task<void> AcademyAudioService::pause() {
  return m_core->commands.run([core = m_core] {
    if (core->player) core->player->pause();
    return finishedTask();
  });
}

Task<void> AcademyAudioService::stop() {
  return m_core->commands.run([core = m_core] {
    core->active = false;
    core->rewind();
    return finishedTask();
  });
}

Task<void> AcademyAudioService::volume(double volume) {
  return m_core->commands.run([core = m_core, volume] {
    core->volume = volume;
    if (core->player) core->player->setVolume(volume);
    return finishedTask();
  });
}

Task<void> AcademyAudioService::speed(double rate) {
  return m_core->commands.run([core = m_core, rate] {
    core->rate = rate;
    if (core->player) core->player->setRate(rate);
    return finishedTask();
  });
}

Task<void> AcademyAudioService::dispose() {
  return m_core->commands.run([core = m_core] {
    core->release();
    return finishedTask();
  });
}

}  // namespace qv
