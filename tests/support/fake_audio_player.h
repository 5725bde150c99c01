// A scripted audio plug-in for tests of the academy's player. Its player records every command
// and behaves like the Qt one where the academy relies on it: play() reports "playing" at once
// but starts only when the test says so (start()) or fails (fail()); stop() rewinds, reporting
// position 0, and both stop() and pause() end "playing".
//
//   auto audio = std::make_shared<test::FakeAudioPlaybackPlugin>();
//   AcademyAudioService service(audio, clock);
//   auto play = service.play(url, 0ms);   // waits…
//   audio->player()->start();             // …until the player says it runs
#pragma once

#include "platform/audio_playback_plugin.h"

#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace qv::test {

class FakeAudioPlayer final : public AudioPlayer {
 public:
  struct Record {
    QStringList commands;  // "source <url>", "play", "pause", "stop", "seek <ms>", "volume <v>", "rate <r>"
    FakeAudioPlayer* current = nullptr;
    int created = 0;
    int destroyed = 0;
  };

  explicit FakeAudioPlayer(std::shared_ptr<Record> record) : m_record(std::move(record)) {
    ++m_record->created;
    m_record->current = this;
  }
  ~FakeAudioPlayer() override {
    ++m_record->destroyed;
    if (m_record->current == this) m_record->current = nullptr;
  }

  void setSource(const QUrl& url) override { m_record->commands << QStringLiteral("source ") + url.toString(); }
  void play() override {
    m_record->commands << QStringLiteral("play");
    setPlaying(true);
  }
  void pause() override {
    m_record->commands << QStringLiteral("pause");
    setPlaying(false);
  }
  void stop() override {
    m_record->commands << QStringLiteral("stop");
    m_position = std::chrono::milliseconds::zero();
    if (onPosition) onPosition(m_position);
    setPlaying(false);
  }
  void seek(std::chrono::milliseconds position) override {
    m_record->commands << QStringLiteral("seek %1").arg(position.count());
    m_position = position;
  }
  void setVolume(double volume) override { m_record->commands << QStringLiteral("volume %1").arg(volume); }
  void setRate(double rate) override { m_record->commands << QStringLiteral("rate %1").arg(rate); }
  std::chrono::milliseconds position() const override { return m_position; }
  std::chrono::milliseconds duration() const override { return std::chrono::minutes(10); }

  // What the platform would report.
  void start() {
    if (onStarted) onStarted();
  }
  void fail(const QString& message) {
    if (onError) onError(message);
  }
  void reportPosition(std::chrono::milliseconds position) {
    m_position = position;
    if (onPosition) onPosition(position);
  }
  void reachEnd() {
    setPlaying(false);
    if (onCompleted) onCompleted();
  }

 private:
  void setPlaying(bool playing) {
    if (playing == m_playing) return;
    m_playing = playing;
    if (onPlayingChanged) onPlayingChanged(playing);
  }

  std::shared_ptr<FakeAudioPlayer::Record> m_record;
  std::chrono::milliseconds m_position{0};
  bool m_playing = false;
};

class FakeAudioPlaybackPlugin final : public AudioPlaybackPlugin {
 public:
  std::unique_ptr<AudioPlayer> createPlayer() override {
    if (failCreation) throw std::runtime_error("the audio module cannot be loaded");
    return std::make_unique<FakeAudioPlayer>(m_record);
  }

  // The player alive now, or null.
  FakeAudioPlayer* player() const { return m_record->current; }
  const QStringList& commands() const { return m_record->commands; }
  int created() const { return m_record->created; }
  int destroyed() const { return m_record->destroyed; }

  bool failCreation = false;

 private:
  std::shared_ptr<FakeAudioPlayer::Record> m_record = std::make_shared<FakeAudioPlayer::Record>();
};

}  // namespace qv::test
