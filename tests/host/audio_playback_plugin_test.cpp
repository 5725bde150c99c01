// The audio plug-in: the program starts without QtMultimedia, which the first player loads from
// the audio module; a player plays a short file to its end.
#include "plugins/audio_playback_plugin_qt.h"

#include "support/async_wait.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace qv {
namespace {

bool multimediaLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libQt6Multimedia") != std::string::npos) return true;
  }
  return false;
}

// Read before any test runs: other tests of this program create real players, and the module
// stays loaded for the life of the process once one did.
const bool kMultimediaLoadedAtStart = multimediaLoaded();

// A quarter of a second of silence as 8 kHz, 16-bit mono PCM in a WAV file.
QString writeSilence() {
  const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("qv-silence.wav"));
  const quint32 samples = 2000;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  QDataStream out(&file);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  out << quint32(36 + samples * 2);
  out.writeRawData("WAVEfmt ", 8);
  out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << quint32(samples * 2);
  for (quint32 i = 0; i < samples; ++i) out << qint16(0);
  return path;
}

TEST(AudioPlaybackPlugin, loadsQtMultimediaOnlyWithTheFirstPlayerAndPlaysAFileToItsEnd) {
  EXPECT_FALSE(kMultimediaLoadedAtStart) << "the host must not link QtMultimedia";
  const bool loadedBefore = multimediaLoaded();
  QtAudioPlaybackPlugin plugin;
  if (!loadedBefore) {
    EXPECT_FALSE(multimediaLoaded()) << "registering the plug-in loads nothing";
  }

  std::unique_ptr<AudioPlayer> player = plugin.createPlayer();
  ASSERT_TRUE(player);
  EXPECT_TRUE(multimediaLoaded());

  bool completed = false;
  QString error;
  player->onCompleted = [&] { completed = true; };
  player->onError = [&](const QString& message) { error = message; };
  player->setVolume(0);
  player->setSource(QUrl::fromLocalFile(writeSilence()));
  player->play();
  ASSERT_TRUE(test::pumpUntil([&] { return completed || !error.isEmpty(); })) << "neither the end nor an error came";
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(completed);
  EXPECT_EQ(player->duration(), std::chrono::milliseconds(250));
}

TEST(AudioPlaybackPlugin, aMissingModuleIsAnErrorOfTheCallNotOfTheProgram) {
  QtAudioPlaybackPlugin plugin(QStringLiteral("/nonexistent"));
  EXPECT_THROW(plugin.createPlayer(), std::runtime_error);
}

}  // namespace
}  // namespace qv
