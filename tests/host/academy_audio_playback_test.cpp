// The academy's player over the real QtMultimedia plug-in with a short WAV written here. Build
// machines have no sound device, so a play may start or fail; either way it must end in time.
#include "plugins/audio_playback_plugin_qt.h"
#include "services/academy/academy_audio_service.h"

#include "support/async_wait.h"
#include "support/silent_wav.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Plays files through AcademyAudioService on the real plug-in and checks that each call finishes,
// with or without an error, inside a time limit. watch() awaits a service task and notes its end
// in a shared Outcome, which the tests poll while pumping the event loop. The fixture counts the
// service's signals, which tell how the playback itself ended after play() came back.
struct Outcome {
  bool done = false;
  std::exception_ptr error;
};

// The shared pointer is taken by value, so the coroutine keeps the outcome alive even if the test
// has already left. `done` is set last: whoever sees it can read `error`.
Task<void> watch(Task<void> task, std::shared_ptr<Outcome> outcome) {
  try {
    co_await std::move(task);
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
}

class AcademyAudioPlaybackTest : public ::testing::Test {
 protected:
  AcademyAudioPlaybackTest() {
    QObject::connect(&service, &AcademyAudioService::completed, [this] { ++completions; });
    QObject::connect(&service, &AcademyAudioService::errorOccurred, [this](std::exception_ptr) { ++errors; });
  }
  // Disposal is awaited here, while the counters that the signal handlers write to still exist.
  ~AcademyAudioPlaybackTest() override { test::await(service.dispose()); }

  // The task handle goes at the closing brace and the coroutine runs on without it; the outcome is
  // the test's one link to it.
  std::shared_ptr<Outcome> start(Task<void> task) {
    auto outcome = std::make_shared<Outcome>();
    { auto runner = watch(std::move(task), outcome); }
    return outcome;
  }

  QTemporaryDir folder;
  AcademyAudioService service{std::make_shared<QtAudioPlaybackPlugin>()};
  int completions = 0;
  int errors = 0;
};

TEST_F(AcademyAudioPlaybackTest, aShortFilePlaysToItsEndOrFailsWithinTheBound) {
  const QUrl url = QUrl::fromLocalFile(test::writeSilentWav(folder.filePath(QStringLiteral("silence.wav"))));
  auto play = start(service.play(url, 0ms));
  ASSERT_TRUE(test::pumpUntil([&] { return play->done; }, 40s)) << "the play neither started nor failed";
  if (play->error) {
    EXPECT_THROW(std::rethrow_exception(play->error), AudioPlaybackError);
    return;
  }
  // An error signal ends the wait too, so a failure halfway shows at once in the count below
  // instead of as a timeout.
  ASSERT_TRUE(test::pumpUntil([&] { return completions + errors > 0; }, 20s)) << "playback never ended";
  EXPECT_EQ(completions, 1);
}

TEST_F(AcademyAudioPlaybackTest, aMissingFileFailsItsPlayAndAStopQueuedBehindItRuns) {
  auto play = start(service.play(QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.wav"))), 0ms));
  // Started without waiting for the play, so that it queues behind it.
  auto stop = start(service.stop());
  ASSERT_TRUE(test::pumpUntil([&] { return play->done && stop->done; }, 40s));
  EXPECT_THROW(std::rethrow_exception(play->error), AudioPlaybackError);
  EXPECT_FALSE(stop->error);
}

}  // namespace
}  // namespace qv
