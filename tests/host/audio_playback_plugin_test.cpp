// The audio plug-in: the program starts without QtMultimedia, which the first player loads from
// the audio module; a player plays a short file to its end.
#include "plugins/audio_playback_plugin_qt.h"

#include "support/async_wait.h"
#include "support/silent_wav.h"

#include <QTemporaryDir>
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

TEST(AudioPlaybackPlugin, loadsQtMultimediaOnlyWithTheFirstPlayerAndPlaysAFileToItsEnd) {
  EXPECT_FALSE(kMultimediaLoadedAtStart) << "the host must not link QtMultimedia";
  // The file is this process's own: another suite running at once writes and plays its own.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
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
  player->setSource(QUrl::fromLocalFile(test::writeSilentWav(folder.filePath(QStringLiteral("silence.wav")))));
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
