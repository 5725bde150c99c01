// The audio module: a QtMultimedia player behind the platform's AudioPlayer interface. Built as a
// library of its own that the host loads at the first playback, so QtMultimedia and the audio
// stack under it (PulseAudio, codecs) are not loaded by a start that never plays anything.
#include "plugins/audio_module.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace {

class QtAudioPlayer final : public qv::AudioPlayer {
 public:
  QtAudioPlayer() {
    m_player.setAudioOutput(&m_output);
    QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_player, [this](qint64 ms) {
      // The first report while playing: the pipeline runs, and only now does a seek take hold.
      if (m_player.playbackState() == QMediaPlayer::PlayingState) started();
      if (onPosition) onPosition(std::chrono::milliseconds(ms));
    });
    QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player, [this](QMediaPlayer::PlaybackState s) {
      if (onPlayingChanged) onPlayingChanged(s == QMediaPlayer::PlayingState);
    });
    QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player, [this](QMediaPlayer::MediaStatus s) {
      if (s != QMediaPlayer::EndOfMedia) return;
      // A source shorter than the first position report ends before it; it did play.
      started();
      if (onCompleted) onCompleted();
    });
    QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                     [this](QMediaPlayer::Error, const QString& message) {
                       if (onError) onError(message);
                     });
  }

  void setSource(const QUrl& url) override {
    // Setting the same source again is ignored by QMediaPlayer, also after it failed to load.
    if (m_player.source() == url) m_player.setSource(QUrl());
    m_player.setSource(url);
  }
  void play() override {
    m_starting = true;
    m_player.play();
  }
  void pause() override { m_player.pause(); }
  void stop() override { m_player.stop(); }
  void seek(std::chrono::milliseconds position) override { m_player.setPosition(position.count()); }
  void setVolume(double volume) override { m_output.setVolume(static_cast<float>(qBound(0.0, volume, 1.0))); }
  void setRate(double rate) override { m_player.setPlaybackRate(rate); }
  std::chrono::milliseconds position() const override { return std::chrono::milliseconds(m_player.position()); }
  std::chrono::milliseconds duration() const override { return std::chrono::milliseconds(m_player.duration()); }

 private:
  void started() {
    if (!m_starting) return;
    m_starting = false;
    if (onStarted) onStarted();
  }

  QAudioOutput m_output;
  QMediaPlayer m_player;
  bool m_starting = false;
};

}  // namespace

extern "C" Q_DECL_EXPORT qv::AudioPlayer* quorvanta_create_audio_player() { return new QtAudioPlayer(); }
