// The academy's audio player over a scripted platform player: command order on the chain, what
// completes a play, and which player events reach the academy.
#include "services/academy/academy_audio_service.h"

#include "support/async_wait.h"
#include "support/fake_audio_player.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// The tests compare its toString form with the "source" command that the scripted player records.
const QUrl kUrl(QStringLiteral("https://api.quorvanta.test/api/v1/desktop/academy/resources/l1/stream?t=1"));

// A task started now whose end the test can look at without waiting for it.
struct Watched {
  // Set when the task ends, by success or by failure, so a test must also look at error to tell
  // the two apart.
  bool done = false;
  std::exception_ptr error;
  // Declared after done and error because members are initialised in declaration order, and watch
  // may write to both as soon as the constructor starts it.
  Task<void> runner;

  // The coroutine keeps this pointer, so a Watched must stay where it is until its task has ended.
  explicit Watched(Task<void> task) : runner(watch(std::move(task), this)) {}
  // Awaits the task it owns and stores an exception instead of letting it escape, so a failure
  // waits in error until the test asks for it.
  static Task<void> watch(Task<void> task, Watched* self) {
    try {
      co_await std::move(task);
    } catch (...) {
      self->error = std::current_exception();
    }
    self->done = true;
  }
  // Rethrows the stored exception to get at its message. The text is empty when the task succeeded
  // or has not ended yet, so it means little before done is set.
  QString errorText() const {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return {};
  }
};

// Records both sides of the service: commands() gives what it sent to the player, and events what
// it told the academy, in order. Tests compare whole lists, so an extra entry fails as surely as a
// missing one.
class AcademyAudioServiceTest : public ::testing::Test {
 protected:
  AcademyAudioServiceTest() {
    QObject::connect(&service, &AcademyAudioService::positionChanged, [this](std::chrono::milliseconds p) {
      events << QStringLiteral("position %1").arg(p.count());
    });
    // The bool is formatted as a number, hence the "playing 1" and "playing 0" in the expected
    // lists.
    QObject::connect(&service, &AcademyAudioService::playingChanged,
                     [this](bool playing) { events << QStringLiteral("playing %1").arg(playing); });
    QObject::connect(&service, &AcademyAudioService::completed, [this] { events << QStringLiteral("completed"); });
    QObject::connect(&service, &AcademyAudioService::errorOccurred, [this](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const AudioPlaybackError& e) {
        events << QStringLiteral("error ") + QString::fromUtf8(e.what());
      }
    });
  }

  QStringList commands() const { return audio->commands(); }

  VirtualClock clock;
  // The plug-in and the clock come before the service because its initialiser uses both.
  std::shared_ptr<test::FakeAudioPlaybackPlugin> audio = std::make_shared<test::FakeAudioPlaybackPlugin>();
  AcademyAudioService service{audio, clock};
  QStringList events;
};

TEST_F(AcademyAudioServiceTest, thePlayerIsCreatedByTheFirstPlayWithTheVolumeAndRateSetBefore) {
  test::await(service.volume(0.5));
  test::await(service.speed(1.5));
  // These three commands finish although no player exists yet. Volume and rate are remembered and
  // sent ahead of the source once play creates the player; the pause leaves no command behind.
  test::await(service.pause());
  EXPECT_EQ(audio->created(), 0) << "nothing loads the audio stack before a play";

  Watched play(service.play(kUrl, 0ms));
  ASSERT_TRUE(audio->player());
  audio->player()->start();
  ASSERT_TRUE(test::pumpUntil([&] { return play.done; }));
  EXPECT_FALSE(play.error);
  EXPECT_EQ(commands(), (QStringList{"volume 0.5", "rate 1.5", "source " + kUrl.toString(), "play"}))
      << "a start at zero needs no seek";
}

TEST_F(AcademyAudioServiceTest, aPauseSentWhilePlayIsLoadingRunsAfterPlaybackStarted) {
  Watched play(service.play(kUrl, 90'000ms));
  Watched pause(service.pause());
  // The condition never holds, so the event loop runs for the whole 50 ms. That gives a play or
  // pause that finishes too early the time to show itself.
  test::pumpUntil([] { return false; }, 50ms);
  EXPECT_FALSE(play.done);
  EXPECT_FALSE(pause.done);
  EXPECT_EQ(commands(), (QStringList{"source " + kUrl.toString(), "play"}));

  audio->player()->reportPosition(40ms);  // before the start: not playback
  audio->player()->start();
  ASSERT_TRUE(test::pumpUntil([&] { return play.done && pause.done; }));
  EXPECT_FALSE(play.error);
  EXPECT_FALSE(pause.error);
  // The start position is taken once the audio runs; then the pause.
  EXPECT_EQ(commands(), (QStringList{"source " + kUrl.toString(), "play", "seek 90000", "pause"}));
  // The 40 ms position reported before the start is absent here, while the position reported after
  // the pause still gets through below.
  EXPECT_EQ(events, (QStringList{"playing 1", "playing 0"}));

  audio->player()->reportPosition(90'100ms);
  EXPECT_EQ(events.last(), "position 90100");
}

// Commands run one after another, and a failed one must not block or fail those behind it. The
// first message of a burst becomes the error of the play; the second is dropped.
TEST_F(AcademyAudioServiceTest, aFailingPlayFailsItsOwnTaskAndAStopQueuedBehindItStillRuns) {
  Watched play(service.play(kUrl, 5'000ms));
  Watched stop(service.stop());
  audio->player()->fail(QStringLiteral("Resource not found."));
  audio->player()->fail(QStringLiteral("Internal data stream error."));  // the rest of the burst
  ASSERT_TRUE(test::pumpUntil([&] { return play.done && stop.done; }));

  EXPECT_EQ(play.errorText(), "Resource not found.");
  EXPECT_FALSE(stop.error);
  // The failed start is stopped at once; its rewind is not a position.
  EXPECT_EQ(commands(), (QStringList{"source " + kUrl.toString(), "play", "stop", "stop"}));
  // A failure before the start reaches the caller through the play's own task, so sending it as an
  // event too would report it twice.
  EXPECT_EQ(events, (QStringList{"playing 1", "playing 0"})) << "no error event for a play that failed itself";

  // The next play works.
  Watched again(service.play(kUrl, 0ms));
  // Playback is reported on the player again, showing that the earlier failure left the service
  // usable.
  audio->player()->start();
  ASSERT_TRUE(test::pumpUntil([&] { return again.done; }));
  EXPECT_FALSE(again.error);
}

TEST_F(AcademyAudioServiceTest, aPlayThatNeverStartsFailsAfterTheTimeOutAndFreesTheChain) {
  Watched play(service.play(kUrl, 0ms));
  Watched volume(service.volume(0.2));
  // Virtual time stops one millisecond short of the limit, where the play must still be pending;
  // the next millisecond ends it. The test does not have to wait for the real time-out.
  clock.advance(AcademyAudioService::kStartTimeout - 1ms);
  test::pumpUntil([] { return false; }, 20ms);
  EXPECT_FALSE(play.done);
  clock.advance(1ms);
  ASSERT_TRUE(test::pumpUntil([&] { return play.done && volume.done; }));
  EXPECT_EQ(play.errorText(), "The audio did not start in time.");
  // Skips the "source" and "play" commands. The stop for the timed-out start comes before the
  // queued volume, so the chain moves on only after that clean-up.
  EXPECT_EQ(commands().mid(2), (QStringList{"stop", "volume 0.2"}));

  // A start reported after the time-out changes nothing.
  audio->player()->start();
  test::pumpUntil([] { return false; }, 20ms);
}

TEST_F(AcademyAudioServiceTest, playerEventsReachTheAcademyExceptTheRewindOfAStop) {
  Watched play(service.play(kUrl, 0ms));
  audio->player()->start();
  ASSERT_TRUE(test::pumpUntil([&] { return play.done; }));
  // Drops the event of the start itself, so the list below holds just what follows.
  events.clear();

  audio->player()->reportPosition(1'000ms);
  // The play's task has already ended, so this failure has no caller to go to and arrives as an
  // error event instead, unlike a failure before the start.
  audio->player()->fail(QStringLiteral("Stream broke."));
  audio->player()->reachEnd();
  test::await(service.stop());
  // Once stopped, the service passes on no further player errors; the list below ends with
  // "completed".
  audio->player()->fail(QStringLiteral("After the stop."));
  EXPECT_EQ(events, (QStringList{"position 1000", "error Stream broke.", "playing 0", "completed"}));
}

TEST_F(AcademyAudioServiceTest, disposeReleasesThePlayerAndLaterCommandsDoNotRecreateIt) {
  Watched play(service.play(kUrl, 0ms));
  audio->player()->start();
  ASSERT_TRUE(test::pumpUntil([&] { return play.done; }));

  test::await(service.dispose());
  // Runs the event loop until the plug-in counts the player as destroyed, because that need not
  // have happened when dispose completes.
  ASSERT_TRUE(test::pumpUntil([&] { return audio->destroyed() == 1; }));
  EXPECT_EQ(commands().last(), "stop");
  // After dispose, pause and volume complete quietly, while play fails with a message, since its
  // caller expects sound. The creation count stays at one.
  test::await(service.pause());
  test::await(service.volume(1.0));
  Watched late(service.play(kUrl, 0ms));
  ASSERT_TRUE(test::pumpUntil([&] { return late.done; }));
  EXPECT_EQ(late.errorText(), "The audio player was released.");
  EXPECT_EQ(audio->created(), 1);
}

TEST(AcademyAudioService, aPlayWaitingWhenTheServiceGoesFailsAndAMissingPlayerFailsOnlyThePlay) {
  VirtualClock clock;
  auto audio = std::make_shared<test::FakeAudioPlaybackPlugin>();
  auto service = std::make_unique<AcademyAudioService>(audio, clock);
  Watched play(service->play(kUrl, 0ms));
  // Destroys the service while the play still waits for its start. The waiting task must end with
  // an error rather than hang, and the player must be released as well.
  service.reset();
  ASSERT_TRUE(test::pumpUntil([&] { return play.done && audio->destroyed() == 1; }));
  EXPECT_EQ(play.errorText(), "The audio player was released.");

  // From here the plug-in refuses to create a player. The play carries that error, and the volume
  // queued behind it still completes.
  audio->failCreation = true;
  AcademyAudioService failing(audio, clock);
  Watched refused(failing.play(kUrl, 0ms));
  Watched after(failing.volume(0.3));
  ASSERT_TRUE(test::pumpUntil([&] { return refused.done && after.done; }));
  EXPECT_EQ(refused.errorText(), "the audio module cannot be loaded");
  EXPECT_FALSE(after.error);

  // A service without a plug-in can be constructed; the error comes with the first play.
  AcademyAudioService none(nullptr, clock);
  EXPECT_THROW(test::await(none.play(kUrl, 0ms)), AudioPlaybackError);
}

}  // namespace
}  // namespace qv
