// The academy state holder against a loopback backend, the real progress queue and a fake player
// on a virtual clock: catalogue and search, lessons and queued progress, listening coverage,
// navigation, access checks, closing and the session callback.
#include "academy_cubit_fixture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::ServedLesson;
using test::lessonPath;
using test::lessonsPath;
using test::progressJson;
using test::progressPath;

// Owner under which the tests file and read queue records. It has to be the owner the fixture's
// state holder works for, or seeded records would not be the ones it sends.
const QString kOwner = test::kAcademyOwner;

class AcademyCubitTest : public test::AcademyCubitFixture {};

// The queue is seeded and its PUT answer registered before opening, because the send starts as
// part of opening. The welcome lesson is served apart from the catalogue, so the list holds 3
// lessons while the navigation list starts with "w" and has successors.
TEST_F(AcademyCubitTest, loadShowsTheCatalogueSendsTheQueueAndOpensTheWelcomeLesson) {
  fillCatalogue(3);
  welcome = serve({.uuid = "w", .page = 2});
  // Progress values read in the order position in ms, page, completed, revision; progressJson
  // takes the same order. This record is page 4 on revision 0, and the answer below confirms it as
  // revision 1.
  test::await(queue->put(kOwner, {"l-1", "v1", {0, 4, false, 0}}));
  backend.on("PUT", progressPath("l-1"), FakeAnswer::json(progressJson(0, 4, false, 1)));

  opened();
  EXPECT_EQ(state().status, AcademyStatus::ready);
  EXPECT_EQ(state().items.size(), 3);
  EXPECT_EQ(state().total, 3);
  ASSERT_TRUE(state().welcome);
  ASSERT_TRUE(state().selected);
  EXPECT_EQ(state().selected->uuid, "w");
  EXPECT_EQ(state().progress.page, 2);
  EXPECT_EQ(state().pdf, QByteArray("%PDF-1.4 w"));
  EXPECT_FALSE(state().loadingLesson);
  EXPECT_FALSE(state().pending);
  EXPECT_EQ(cubit->selectedIndex(), 0) << "the welcome lesson leads the navigation list";
  EXPECT_TRUE(cubit->hasNext());
  EXPECT_FALSE(cubit->hasPrevious());

  // The queue left by an earlier opening is sent.
  EXPECT_TRUE(queueBecomes([](const auto& records) { return records.isEmpty(); }));
  EXPECT_EQ(backend.requestsTo("PUT", progressPath("l-1")).size(), 1);
}

// Access is asked before the catalogue: a disabled answer ends the load with no catalogue request
// at all, even though "allowed" is true. Answers given with once are used up by one request, so
// the third load meets the fixture's standing answer and recovers without further setup.
TEST_F(AcademyCubitTest, loadEndsDisabledOrFailedByTheAccessAnswer) {
  fillCatalogue(2);
  backend.once("GET", test::accessPath(), FakeAnswer::json({{"enabled", false}, {"allowed", true}}));
  opened();
  EXPECT_EQ(state().status, AcademyStatus::disabled);
  EXPECT_TRUE(state().items.isEmpty());
  EXPECT_EQ(catalogueRequests(), 0);

  backend.once("GET", test::accessPath(), FakeAnswer::empty(503));
  test::await(cubit->load());
  EXPECT_EQ(state().status, AcademyStatus::failure);
  ASSERT_TRUE(state().error);
  EXPECT_EQ(state().error->code(), AppErrorCode::serviceUnavailable);

  // "Reintentar".
  test::await(cubit->load());
  EXPECT_EQ(state().status, AcademyStatus::ready);
  EXPECT_FALSE(state().error);
  EXPECT_EQ(state().items.size(), 2);
}

// Traces the 350 ms debounce. "ab" is typed at 0 ms and would be due at 350 ms; "abc" at 200 ms
// replaces it and is due at 550 ms. The clock passes both moments, yet one request goes out, for
// "abc".
TEST_F(AcademyCubitTest, typingIsDebouncedAndMoreLoadsAtOnceFromTheLoadedCount) {
  fillCatalogue(45);
  opened();
  ASSERT_EQ(state().items.size(), 20);
  const qsizetype before = catalogueRequests();

  detach(cubit->search(QStringLiteral("ab")));
  EXPECT_TRUE(state().searching);
  EXPECT_EQ(state().query, "ab");
  clock.advance(200ms);
  detach(cubit->search(QStringLiteral("abc")));
  clock.advance(349ms);
  clock.advance(1ms);
  ASSERT_TRUE(test::pumpUntil([this] { return !state().searching; }));
  // The requests made by the opening are cut off, so what remains was caused by typing alone.
  const auto sent = backend.requestsTo("GET", lessonsPath()).mid(before);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].queryValues("q"), QStringList{"abc"});
  EXPECT_TRUE(state().items.isEmpty());

  // "Cargar más clases" for the empty query.
  test::await(cubit->search(QString()));  // debounced: nothing sent yet
  // With the empty query typed just above, this advance reaches the full delay in one step and
  // brings the first page of 20 back.
  clock.advance(350ms);
  ASSERT_TRUE(test::pumpUntil([this] { return !state().searching; }));
  ASSERT_EQ(state().items.size(), 20);
  // The third argument asks for more of the current query. It skips the debounce and takes the
  // number of loaded items as offset: 20 loaded gives offset 20, and the 20 lessons returned are
  // appended, so index 20 is "l-20" and 40 of the 45 are loaded.
  test::await(cubit->search(QString(), false, true));
  EXPECT_EQ(backend.requestsTo("GET", lessonsPath()).last().queryValues("offset"), QStringList{"20"});
  EXPECT_EQ(state().items.size(), 40);
  EXPECT_EQ(state().items[20].uuid, "l-20");
  EXPECT_EQ(state().total, 45);
}

TEST_F(AcademyCubitTest, anOlderCatalogueAnswerArrivingAfterANewerOneIsDropped) {
  fillCatalogue(3);
  opened();
  // The delayed answer is for one request, so the search that must be overtaken has to be sent
  // first. It matches neither query's real result, which makes a stale list easy to recognise.
  backend.once("GET", lessonsPath(),
               FakeAnswer::json({{"items", Json::array({ServedLesson{.uuid = "stale"}.toJson()})},
                                 {"total", 1}, {"offset", 0}, {"limit", 20}})
                   .after(5s));
  auto older = cubit->search(QStringLiteral("Clase"), true);
  // The count is 2 because the opening made the first catalogue request. Waiting here makes sure
  // the older search has taken the delayed answer before the newer one is sent.
  ASSERT_TRUE(test::pumpUntil([this] { return catalogueRequests() == 2; }));
  // The answer's delay must already be waiting on the backend's clock; an advance made before that
  // would not release it.
  ASSERT_TRUE(answersAwaited(1));
  test::await(cubit->search(QStringLiteral("l-1"), true));
  ASSERT_EQ(state().items.size(), 1);
  EXPECT_EQ(state().items[0].uuid, "l-1");

  backendClock.advance(5s);
  // The older search still has to finish normally. Its answer is dropped inside the state holder,
  // so neither the items nor the query go back.
  test::await(std::move(older));
  ASSERT_EQ(state().items.size(), 1);
  EXPECT_EQ(state().items[0].uuid, "l-1");
  EXPECT_EQ(state().query, "l-1");
}

// The revisions of the queued record and the lesson read decide which progress is shown. Against
// the server's revision 2 at page 3: a record on 1 loses, so page 3 is shown; a record on 2 wins
// with page 7; a record on 3 wins with page 9. Pending is set when the queued record wins.
TEST_F(AcademyCubitTest, openingALessonShowsQueuedProgressOnlyWhenTheServerHasNotOvertakenIt) {
  catalogue << serve({.uuid = "p", .revision = 2, .page = 3});
  opened();

  // Revision 1 was overtaken on the server: its page is not shown, yet it stays for the next flush.
  test::await(queue->put(kOwner, {"p", "v1", {0, 7, false, 1}}));
  openLesson("p");
  EXPECT_EQ(state().progress, (AcademyProgressBo{0, 3, false, 2}));
  EXPECT_FALSE(state().pending);
  // Losing the comparison hides the record but does not delete it.
  EXPECT_EQ(queued().size(), 1);

  test::await(queue->put(kOwner, {"p", "v1", {0, 7, false, 2}}));
  openLesson("p");
  EXPECT_EQ(state().progress, (AcademyProgressBo{0, 7, false, 2}));
  EXPECT_TRUE(state().pending);

  // A record on a later revision than the read (a send confirmed after the server answered the
  // read raised it) is newer still.
  serve({.uuid = "q", .revision = 2, .page = 3});
  test::await(queue->put(kOwner, {"q", "v1", {0, 9, false, 3}}));
  openLesson("q");
  EXPECT_EQ(state().progress, (AcademyProgressBo{0, 9, false, 3}));
  EXPECT_TRUE(state().pending);
}

TEST_F(AcademyCubitTest, pagesAndCompletionAreQueuedAndTheListShowsThem) {
  fillCatalogue(2);
  opened();
  // A standing 503 keeps the completed record in the queue, so it can be examined whether or not
  // the send has already been answered.
  backend.on("PUT", progressPath("l-0"), FakeAnswer::empty(503));
  openLesson("l-0");
  cubit->page(4);
  EXPECT_TRUE(state().pending);
  EXPECT_TRUE(queued().isEmpty()) << "a page change alone is written by the next persist";

  // Completing writes the page change that was waiting together with the completion, as one
  // record: page 4, completed, still on the server's revision 0.
  test::await(cubit->complete(true));
  ASSERT_EQ(queued().size(), 1);
  EXPECT_EQ(queued()[0].progress, (AcademyProgressBo{0, 4, true, 0}));
  // The row in the catalogue is updated locally; the server has accepted nothing at this point.
  EXPECT_TRUE(state().items[0].progress.completed);
  ASSERT_TRUE(test::pumpUntil([this] { return state().error.has_value(); })) << "completing sends at once";
  EXPECT_EQ(progressSaves(), 1);
}

// Storage failures must not cost the user the lesson or the progress on screen. A failed read
// falls back to the server's progress, and a failed write leaves the new page in the state with
// pending set, so that a later persist can write it.
TEST_F(AcademyCubitTest, queueFailuresShowAnErrorAndLoseNothingOnScreen) {
  catalogue << serve({.uuid = "p", .revision = 2, .page = 3});
  opened();
  queue->failReads = true;
  openLesson("p");
  // The errors gathered along the way are examined here, not the current state, because the
  // opening carries on after the failure.
  ASSERT_EQ(errorsShown.size(), 1) << "a queue that cannot be read is shown, then the lesson opens";
  EXPECT_EQ(errorsShown[0].code(), AppErrorCode::unknown);
  EXPECT_EQ(state().progress, (AcademyProgressBo{0, 3, false, 2}));
  EXPECT_TRUE(state().pdf);

  queue->failWrites = true;
  cubit->page(4);
  test::await(cubit->persist());
  ASSERT_TRUE(state().error);
  EXPECT_EQ(state().error->code(), AppErrorCode::unknown);
  EXPECT_TRUE(state().pending) << "the progress waits for the next write";
  EXPECT_EQ(state().progress.page, 4);
  EXPECT_EQ(state().status, AcademyStatus::ready);
}

// --- Listening -----------------------------------------------------------------------------------

struct ListeningCase {
  const char* name;
  ServedLesson lesson;
  // Runs once the lesson is open but not yet playing, so a script that listens has to start
  // playback itself. Speed changes can come before that start.
  std::function<void(test::AcademyCubitFixture&, AcademyCubit&)> script;
  // Distinct milliseconds of the lesson that were heard. It differs from the position as soon as
  // the script seeks or a step is rejected.
  std::int64_t covered;
  bool completed;
  // Stored position when the script ends, which may lie beyond what was heard.
  std::int64_t positionMs;
};

class AcademyListeningTest : public test::AcademyCubitFixture, public ::testing::WithParamInterface<ListeningCase> {};

// Seeks to `target` while playing and lets the restarted playback start.
void seekWhilePlaying(test::AcademyCubitFixture& f, AcademyCubit& cubit, std::int64_t target) {
  // Seeking while playing issues a new play command. Counting the earlier ones first lets the wait
  // below recognise the new one, so that the start is not reported before the player has been
  // asked for it.
  const qsizetype plays = f.audio->commands().count("play");
  // Detached because the start this seek leads to is reported by the lines that follow.
  detach(cubit.seek(target));
  ASSERT_TRUE(test::pumpUntil([&] { return f.audio->commands().count("play") == plays + 1; }));
  f.audio->player()->start();
  // Listening may go on only when the state says playing and no longer loading; positions reported
  // earlier would belong to a playback that is still starting.
  ASSERT_TRUE(test::pumpUntil([&] { return cubit.state().playing && !cubit.state().loadingLesson; }));
}

// For lessons served with a duration of 0 or -5. Five seconds are played and the end is reached,
// yet coverage and position stay 0 and the lesson is not completed: without a length there is
// nothing to measure the listening against.
void playToTheEnd(test::AcademyCubitFixture& f, AcademyCubit&) {
  f.startPlayback();
  f.listen(0, 5'000);
  f.audio->player()->reachEnd();
}

// An audio lesson of 600,000 ms with one attachment. Round numbers keep the sums in the cases easy
// to follow: 60 % is 360,000 ms.
const ServedLesson kTenMinutes{.uuid = "a", .audio = true, .durationMs = 600'000, .attachments = {"att"}};

const ListeningCase kListeningCases[] = {
    {"playing through to the end completes",
     kTenMinutes,
     [](auto& f, auto&) {
       f.startPlayback();
       f.listen(0, 600'000);
       f.audio->player()->reachEnd();
     },
     600'000, true, 600'000},
    {"a 15 s seek forward while playing is not heard",
     kTenMinutes,
     [](auto& f, auto& cubit) {
       // Heard are 0 to 10,000 and 25,000 to 30,000, so 10,000 + 5,000 = 15,000 ms count, while
       // the position ends at 30,000. The 15,000 ms jumped over add nothing.
       f.startPlayback();
       f.listen(0, 10'000);
       seekWhilePlaying(f, cubit, 25'000);
       f.listen(25'000, 30'000);
     },
     15'000, false, 30'000},
    {"at 2.0x, 5,500 ms of position in 2,000 ms of clock is heard",
     kTenMinutes,
     [](auto& f, auto& cubit) {
       // At double speed 2,000 ms of clock explain 4,000 ms of position. This case and the next
       // put the limit for such a step 1,500 ms above that: 5,500 is accepted and 5,501 is taken
       // for a jump.
       test::await(cubit.setSpeed(2.0));
       f.startPlayback();
       f.listen(0, 5'500, 5'500, 2'000);
     },
     5'500, false, 5'500},
    {"at 2.0x, 5,501 ms is not",
     kTenMinutes,
     [](auto& f, auto& cubit) {
       test::await(cubit.setSpeed(2.0));
       f.startPlayback();
       // One millisecond over the limit rejects the whole step, so coverage is 0 and not 5,500.
       // The position still follows the player to 5,501.
       f.listen(0, 5'501, 5'501, 2'000);
     },
     0, false, 5'501},
    {"a replayed stretch counts once",
     kTenMinutes,
     [](auto& f, auto& cubit) {
       // The stretches 0 to 60,000 and 30,000 to 90,000 overlap by 30,000 ms. Coverage is their
       // union, 90,000, and not the sum of 120,000.
       f.startPlayback();
       f.listen(0, 60'000);
       seekWhilePlaying(f, cubit, 30'000);
       f.listen(30'000, 90'000);
     },
     90'000, false, 90'000},
    {"without duration nothing completes by listening",
     ServedLesson{.uuid = "a", .audio = true, .durationMs = 0},
     playToTheEnd, 0, false, 0},
    {"a negative duration reads as none",
     ServedLesson{.uuid = "a", .audio = true, .durationMs = -5},
     playToTheEnd, 0, false, 0},
    {"the end after the completion button changes nothing",
     kTenMinutes,
     [](auto& f, auto& cubit) {
       f.startPlayback();
       f.listen(0, 599'000);
       // The user's own choice settles the matter: when the player then reports its end, the
       // lesson is not completed and the position stays at 599,000 instead of moving to 600,000.
       test::await(cubit.complete(false));
       f.audio->player()->reachEnd();
     },
     599'000, false, 599'000},
    {"the end with an attachment open changes nothing",
     kTenMinutes,
     [](auto& f, auto& cubit) {
       f.startPlayback();
       f.listen(0, 599'000);
       // With the attachment on screen the player's end no longer acts on the lesson. Coverage and
       // position keep the values from before it was opened, and the attachment's PDF stays in
       // place.
       test::await(cubit.attachment(QStringLiteral("att")));
       f.audio->player()->reachEnd();
       EXPECT_EQ(cubit.state().pdf, QByteArray("%PDF-1.4 att"));
     },
     599'000, false, 599'000},
};

// Each case starts from the same open audio lesson and is judged by three separate values, because
// coverage, completion and position can move independently.
TEST_P(AcademyListeningTest, coverageDecidesCompletion) {
  const ListeningCase& c = GetParam();
  catalogue << serve(c.lesson);
  // Sends succeed quietly while the timers fire during long listening.
  backend.on("PUT", progressPath("a"), FakeAnswer::json(progressJson(0, 1, false, 0)));
  opened();
  openLesson("a");
  ASSERT_TRUE(state().selected && state().selected->isAudio);
  // The saves made meanwhile are answered with position 0, so the positions expected below come
  // from local listening and not from the server's answer.
  c.script(*this, *cubit);
  EXPECT_EQ(cubit->coveredMilliseconds(), c.covered);
  EXPECT_EQ(state().progress.completed, c.completed);
  EXPECT_EQ(state().progress.positionMs, c.positionMs);
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so the readable case
// names go through caseName.
INSTANTIATE_TEST_SUITE_P(Cases, AcademyListeningTest, ::testing::ValuesIn(kListeningCases),
                         [](const auto& info) { return test::caseName(info.param.name); });

// What was heard of a lesson adds up until it completes, however the listening is interrupted:
// 60 % heard, an interruption, the last 40 % heard, and the end completes the lesson.
struct InterruptedListeningCase {
  const char* name;
  // Must leave lesson "a" open again in a live state holder. It receives the fixture alone, not
  // the cubit, because some interruptions replace the cubit while they run.
  std::function<void(test::AcademyCubitFixture&)> interrupt;
};

class AcademyInterruptedListeningTest : public test::AcademyCubitFixture,
                                        public ::testing::WithParamInterface<InterruptedListeningCase> {};

const InterruptedListeningCase kInterruptedListeningCases[] = {
    {"an attachment, then back to the lesson",
     [](auto& f) {
       test::await(f.cubit->attachment(QStringLiteral("att")));
       ASSERT_TRUE(f.cubit->state().pdf);
       // Selecting the lesson that is already selected leaves the attachment. It reads the lesson
       // afresh, so the coverage has to survive this as well.
       test::await(f.cubit->select(*f.cubit->state().selected));  // "Volver a la clase"
     }},
    {"the sheet closed and opened again",
     [](auto& f) {
       // The fixture's share of the player goes first, then the state holder is closed and
       // destroyed. A new audio service on the same fake and clock must exist before the sheet is
       // opened again.
       f.player.reset();
       f.cubit->close();
       f.cubit.reset();
       f.player = std::make_shared<AcademyAudioService>(f.audio, f.clock);
       f.opened();
       f.openLesson("a");
     }},
    {"the program quit and started again",
     [](auto& f) {
       f.quitAndStart();
       f.opened();
       f.openLesson("a");
     }},
};

TEST_P(AcademyInterruptedListeningTest, listeningAddsUpAcrossTheInterruptionAndCompletesTheLesson) {
  // This server keeps the progress it is sent, so a lesson opened again after the interruption is
  // read with the saved position and revision.
  catalogue << *serveKeepingProgress(kTenMinutes);
  opened();
  openLesson("a");
  startPlayback();
  listen(0, 360'000);
  ASSERT_EQ(cubit->coveredMilliseconds(), 360'000);

  // The server and the queue agree before the interruption: the timer's send, still on its way
  // (the loop above never let it finish), ends, and what is pending goes as the next timer sends it.
  ASSERT_TRUE(test::pumpUntil([this] { return state().progress.revision >= 1; }));
  test::await(cubit->flush());
  ASSERT_TRUE(queued().isEmpty());

  GetParam().interrupt(*this);
  // A failed ASSERT inside the interruption leaves only that lambda. The state it has to produce
  // is therefore checked here before the pointer and the selection are used.
  ASSERT_TRUE(cubit && state().selected && state().selected->uuid == QStringLiteral("a"));
  EXPECT_EQ(cubit->coveredMilliseconds(), 360'000) << "what was heard before still counts";
  EXPECT_EQ(state().progress.positionMs, 360'000);
  startPlayback();
  // The remaining 240,000 ms bring the 360,000 heard earlier to the full 600,000. Without the
  // earlier part, reaching the end would not complete the lesson.
  listen(360'000, 600'000);
  audio->player()->reachEnd();

  EXPECT_EQ(cubit->coveredMilliseconds(), 600'000);
  EXPECT_TRUE(state().progress.completed);
  ASSERT_TRUE(queueBecomes([](const auto& records) { return !records.isEmpty() && records.last().progress.completed; }));
  // What was heard is stored per owner, lesson and file version, apart from the progress records,
  // and completion empties it.
  EXPECT_TRUE(test::await(queue->heard(test::kAcademyOwner, QStringLiteral("a"), QStringLiteral("v1"))).isEmpty())
      << "a completed lesson keeps nothing more to count";
}

INSTANTIATE_TEST_SUITE_P(Cases, AcademyInterruptedListeningTest, ::testing::ValuesIn(kInterruptedListeningCases),
                         [](const auto& info) { return test::caseName(info.param.name); });

TEST_F(AcademyCubitTest, playbackCommandsFollowTheStateAndPlayerErrorsEndInTheState) {
  catalogue << serve(kTenMinutes);
  opened();
  openLesson("a");
  test::await(cubit->setVolume(0.5));
  test::await(cubit->seek(42'000));  // paused: only the stored position moves
  EXPECT_EQ(state().progress.positionMs, 42'000);
  ASSERT_EQ(queued().size(), 1);

  startPlayback();
  // Copied before the pause below, so the list ends with the commands of the first start. Volume
  // was set while nothing was playing, and the start has to bring it to the player after the seek.
  const QStringList commands = audio->commands();
  EXPECT_TRUE(commands.contains("seek 42000"));
  EXPECT_EQ(commands.mid(commands.indexOf("seek 42000") + 1), (QStringList{"rate 1", "volume 0.5"}))
      << "rate and volume are sent again after every start";

  test::await(cubit->togglePlay());
  EXPECT_FALSE(state().playing);
  EXPECT_EQ(audio->commands().last(), "pause");

  // A start the player cannot make.
  detach(cubit->togglePlay());
  // The first play came from startPlayback, the second is this one. The failure is injected only
  // once the player has been asked to play, so it meets a start under way.
  ASSERT_TRUE(test::pumpUntil([this] { return audio->commands().count("play") == 2; }));
  audio->player()->fail(QStringLiteral("cannot decode"));
  ASSERT_TRUE(test::pumpUntil([this] { return state().error.has_value(); }));
  EXPECT_FALSE(state().playing);
  EXPECT_FALSE(state().loadingLesson);
  EXPECT_EQ(state().status, AcademyStatus::ready);

  // A ticket the server refuses.
  backend.once("POST", "/api/v1/desktop/academy/resources/a/ticket/", FakeAnswer::empty(403));
  // Can be awaited directly: the refused ticket ends the attempt before any player has to report a
  // start. The 403 becomes a permission error, and the loading flag is cleared again.
  test::await(cubit->togglePlay());
  ASSERT_TRUE(state().error);
  EXPECT_EQ(state().error->code(), AppErrorCode::permission);
  EXPECT_FALSE(state().loadingLesson);
}

TEST_F(AcademyCubitTest, aLinkTheServiceRefusesShowsItsError) {
  fillCatalogue(1);
  opened();
  // The refusal is scripted with its own text, which must reach the state unchanged. The request
  // count below makes sure the link went through the service once.
  links->answer(Failure{AppError::validation(QStringLiteral("El enlace no es seguro."))});
  test::await(cubit->openExternal(QUrl(QStringLiteral("http://elsewhere.test/"))));
  ASSERT_TRUE(state().error);
  EXPECT_EQ(state().error->message(), "El enlace no es seguro.");
  EXPECT_EQ(links->requested().size(), 1);
}

// --- Navigation ----------------------------------------------------------------------------------

TEST_F(AcademyCubitTest, navigationFollowsServerLinksThenTheListThenLoadsTheNextPage) {
  // More than two pages of 20, so navigation meets both a loaded successor and one that has to be
  // fetched.
  fillCatalogue(45);
  // Only "l-0" carries a server link. Going forward follows it to "l-5"; going back from there
  // finds no link and takes the list neighbour "l-4", not the lesson the user came from.
  catalogue[0] = serve({.uuid = "l-0", .next = "l-5"});
  opened();
  openLesson("l-0");
  EXPECT_FALSE(cubit->hasPrevious());
  EXPECT_TRUE(cubit->hasNext());

  test::await(cubit->navigate(+1));
  EXPECT_EQ(state().selected->uuid, "l-5") << "the server's link wins";
  test::await(cubit->navigate(-1));
  EXPECT_EQ(state().selected->uuid, "l-4") << "without a link, the list order";

  openLesson("l-19");
  EXPECT_TRUE(cubit->hasPrevious());
  EXPECT_FALSE(cubit->hasNext()) << "the twentieth of 45 has no loaded successor";
  // "l-19" is the last loaded lesson. Navigation fetches the page at offset 20, which makes 40
  // items, and then opens "l-20" in the same call, although hasNext was false before it.
  test::await(cubit->navigate(+1));
  EXPECT_EQ(state().items.size(), 40);
  EXPECT_EQ(backend.requestsTo("GET", lessonsPath()).last().queryValues("offset"), QStringList{"20"});
  ASSERT_TRUE(state().selected);
  EXPECT_EQ(state().selected->uuid, "l-20");

  // A lesson found by a search is outside the walked list: "Siguiente" starts the list again, and a
  // filtered list never loads more pages.
  test::await(cubit->search(QStringLiteral("l-4"), true));
  const qsizetype requests = catalogueRequests();
  openLesson("l-44");
  // The search result does not become the list that is walked. "l-44" lies beyond the 40 lessons
  // loaded earlier, so its index is -1, it has no predecessor, and the next step goes to index 0,
  // "l-0".
  EXPECT_EQ(cubit->selectedIndex(), -1);
  EXPECT_FALSE(cubit->hasPrevious());
  test::await(cubit->navigate(+1));
  EXPECT_EQ(state().selected->uuid, "l-0");
  EXPECT_EQ(catalogueRequests(), requests);
}

// --- Flush ---------------------------------------------------------------------------------------

struct FlushCase {
  const char* name;
  const char* subject;  // "open": the open lesson's progress, which the flush writes last; or "other"
  FakeAnswer save;      // of the subject's progress
  std::optional<FakeAnswer> reread;  // of the subject, after a conflict
  QStringList sent;                  // lessons whose progress was PUT, in order
  // Records left after one flush, in order, including the revision a conflict may have moved them
  // to.
  QList<AcademyPendingProgress> queueAfter;
  std::optional<QString> selectedVersion;  // of lesson "open"; none: closed
  // Concerns the open lesson alone. With "other" as subject it stays false even while records wait
  // in the queue.
  bool pending;
  std::optional<AppErrorCode> error;
};

class AcademyFlushTest : public test::AcademyCubitFixture, public ::testing::WithParamInterface<FlushCase> {};

// The re-read answer for "open". It sets no page, so when a new version is opened the lesson
// starts at the default page 1.
Json lessonAt(const char* version, std::int64_t revision) {
  return ServedLesson{.uuid = "open", .version = QString::fromLatin1(version), .revision = revision}.toJson();
}
// Carries an error code in the body as well as the status, which the conflict cases use; the other
// failures are sent with an empty body.
FakeAnswer failing(int status, const char* code) { return FakeAnswer::json(test::errorBody(code), status); }

// What page(5) turns into when the flush writes it: page 5 on revision 3, the revision "open" is
// served with.
const AcademyPendingProgress kOpenSent{"open", "v1", {0, 5, false, 3}};
const AcademyPendingProgress kOtherSent{"other", "v1", {0, 2, false, 1}};
const AcademyPendingProgress kLater{"later", "v1", {0, 1, false, 0}};

// A flush walks the queue in order. A 503 stops it, so "later" is never sent after "other" fails.
// A 404 discards that record and goes on. A 409 re-reads the lesson: on the same version, local
// page 5 is kept on the server's revision, {0, 5, false, 3} becoming {0, 5, false, 7}; on another
// version the record is dropped and the lesson opened anew; if the lesson is gone, it is closed.
const FlushCase kFlushCases[] = {
    {"saved: the record goes and the open lesson is confirmed", "open",
     FakeAnswer::json(progressJson(0, 5, false, 4)), std::nullopt, {"later", "open"}, {}, "v1", false, std::nullopt},
    {"a server error stops there and keeps the queue", "other", FakeAnswer::empty(503), std::nullopt, {"other"},
     {kOtherSent, kLater}, "v1", false, AppErrorCode::serviceUnavailable},
    {"a conflict on the same version keeps the local values on the server's revision", "open",
     failing(409, "conflict"), FakeAnswer::json(lessonAt("v1", 7)), {"later", "open"},
     {{"open", "v1", {0, 5, false, 7}}}, "v1", true, AppErrorCode::conflict},
    {"a conflict whose re-read fails stops there", "open", failing(409, "conflict"), FakeAnswer::empty(503),
     {"later", "open"}, {kOpenSent}, "v1", true, AppErrorCode::serviceUnavailable},
    {"the open lesson gone: closed with the error, record discarded", "open", FakeAnswer::empty(404), std::nullopt,
     {"later", "open"}, {}, std::nullopt, false, AppErrorCode::notFound},
    {"another lesson gone: only its record goes", "other", FakeAnswer::empty(404), std::nullopt, {"other", "later"},
     {}, "v1", false, std::nullopt},
    {"a conflict whose lesson is gone closes it", "open", failing(409, "conflict"), FakeAnswer::empty(404),
     {"later", "open"}, {}, std::nullopt, false, AppErrorCode::conflict},
    {"a conflict on a new file version re-opens the lesson", "open", failing(409, "conflict"),
     FakeAnswer::json(lessonAt("v2", 0)), {"later", "open"}, {}, "v2", false, std::nullopt},
};

TEST_P(AcademyFlushTest, eachAnswerResolvesTheQueue) {
  const FlushCase& c = GetParam();
  const QString subject = QString::fromLatin1(c.subject);
  const bool openIsSent = subject == "open";
  catalogue << serve({.uuid = "open", .revision = 3}) << serve({.uuid = "other", .revision = 1});
  // "later" is not in the catalogue: its record is sent from the queue alone. Whether it was sent
  // tells if the flush went past the subject.
  backend.on("PUT", progressPath("later"), FakeAnswer::json(progressJson(0, 1, false, 1)));
  backend.on("PUT", progressPath(subject), c.save);
  opened();
  openLesson("open");

  // The order of these writes is the order of sending. "other" goes in ahead of "later", while the
  // open lesson's page joins behind it during the flush.
  if (!openIsSent) test::await(queue->put(kOwner, kOtherSent));
  test::await(queue->put(kOwner, kLater));
  if (openIsSent) cubit->page(5);  // the flush writes it first, at the end of the queue
  // The re-read after a conflict; a new version is also what re-opening reads.
  if (c.reread) backend.on("GET", lessonPath(subject), *c.reread);

  test::await(cubit->flush());
  QStringList sent;
  for (const auto& request : backend.requests()) {
    // Takes the lesson's identifier from the path. A path ending in "/a/progress/" splits into
    // "a", "progress" and an empty last section, so the third from the end is "a".
    if (request.method == "PUT") sent << request.path.section('/', -3, -3);
  }
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(queued(), c.queueAfter);
  if (c.selectedVersion) {
    ASSERT_TRUE(state().selected);
    EXPECT_EQ(state().selected->fileVersion, *c.selectedVersion);
    // Page 5 is expected only where it was set and the version is unchanged. In the cases about
    // "other" no page was changed, and a new file version does not inherit the old page; both give
    // 1.
    EXPECT_EQ(state().progress.page, *c.selectedVersion == "v1" && openIsSent ? 5 : 1);
  } else {
    EXPECT_FALSE(state().selected);
    EXPECT_FALSE(state().pdf);
  }
  EXPECT_EQ(state().pending, c.pending);
  EXPECT_EQ(state().error ? std::optional(state().error->code()) : std::nullopt, c.error);
  EXPECT_EQ(state().status, AcademyStatus::ready);
}

INSTANTIATE_TEST_SUITE_P(Cases, AcademyFlushTest, ::testing::ValuesIn(kFlushCases),
                         [](const auto& info) { return test::caseName(info.param.name); });

// The first PUT meets the 409 and any later one the standing success. A flush does not repeat a
// conflicted record itself: it moves the record to revision 7 and leaves it, and the next flush
// sends page 5 with that revision and receives 8.
TEST_F(AcademyCubitTest, aConflictedRecordIsSentAgainWithTheServersRevision) {
  catalogue << serve({.uuid = "open", .revision = 3});
  opened();
  openLesson("open");
  cubit->page(5);
  backend.once("PUT", progressPath("open"), failing(409, "conflict"));
  backend.on("PUT", progressPath("open"), FakeAnswer::json(progressJson(0, 5, false, 8)));
  backend.once("GET", lessonPath("open"), FakeAnswer::json(lessonAt("v1", 7)));
  test::await(cubit->flush());
  EXPECT_EQ(state().progress.revision, 7);

  test::await(cubit->flush());
  const auto saves = backend.requestsTo("PUT", progressPath("open"));
  ASSERT_EQ(saves.size(), 2);
  EXPECT_EQ(saves[1].json()["revision"], 7);
  EXPECT_EQ(saves[1].json()["page"], 5);
  EXPECT_TRUE(queued().isEmpty());
  EXPECT_FALSE(state().pending);
  EXPECT_EQ(state().progress.revision, 8);
}

TEST_F(AcademyCubitTest, theFlushTimerSendsEvery20SecondsAndASecondFlushReturnsAtOnce) {
  catalogue << serve({.uuid = "open"});
  opened();
  openLesson("open");
  cubit->page(4);
  backend.once("PUT", progressPath("open"), FakeAnswer::json(progressJson(0, 4, false, 1)).after(5s));
  // One step of the virtual clock fires the flush timer. The answer is held on the backend's own
  // clock, so it stays out until that one is advanced.
  clock.advance(20s);
  ASSERT_TRUE(test::pumpUntil([this] { return progressSaves() == 1; }));
  ASSERT_TRUE(answersAwaited(1));
  // Waiting for the first flush here would never end, because the backend's clock is advanced only
  // afterwards. The save count at the end confirms that this call sent nothing of its own.
  test::await(cubit->flush());  // returns while the first one waits for its answer
  EXPECT_TRUE(state().pending);
  backendClock.advance(5s);
  ASSERT_TRUE(test::pumpUntil([this] { return !state().pending; }));
  EXPECT_EQ(progressSaves(), 1);
  EXPECT_EQ(state().progress.revision, 1);
}

// --- Access checks -------------------------------------------------------------------------------

struct AccessCase {
  const char* name;
  FakeAnswer access;
  // Answer to the re-read of the open lesson. None where the access answer already ends the check.
  std::optional<FakeAnswer> lesson;
  AcademyStatus status;
  bool itemsKept;
  // File version still open after the check; none means the lesson and its PDF are gone from the
  // state.
  std::optional<QString> selectedVersion;
  std::optional<AppErrorCode> error;
};

class AcademyAccessTest : public test::AcademyCubitFixture, public ::testing::WithParamInterface<AccessCase> {};

// Losing access as a whole, or failing to learn about it, clears the list and the lesson. With
// access granted the list stays and the lesson's re-read decides: 404 and 403 close it with an
// error, a new version is opened in place of the old, and a 503 leaves it untouched without an
// error.
const AccessCase kAccessCases[] = {
    {"switched off", FakeAnswer::json({{"enabled", false}, {"allowed", true}}), std::nullopt, AcademyStatus::disabled,
     false, std::nullopt, std::nullopt},
    {"the access call fails", FakeAnswer::empty(503), std::nullopt, AcademyStatus::failure, false, std::nullopt,
     AppErrorCode::serviceUnavailable},
    {"the open lesson is gone", FakeAnswer::json({{"enabled", true}, {"allowed", true}}), FakeAnswer::empty(404),
     AcademyStatus::ready, true, std::nullopt, AppErrorCode::notFound},
    {"the open lesson is no longer allowed", FakeAnswer::json({{"enabled", true}, {"allowed", true}}),
     FakeAnswer::empty(403), AcademyStatus::ready, true, std::nullopt, AppErrorCode::permission},
    {"the open lesson has a new file version", FakeAnswer::json({{"enabled", true}, {"allowed", true}}),
     FakeAnswer::json(lessonAt("v2", 0)), AcademyStatus::ready, true, "v2", std::nullopt},
    {"a failed re-read says nothing", FakeAnswer::json({{"enabled", true}, {"allowed", true}}),
     FakeAnswer::empty(503), AcademyStatus::ready, true, "v1", std::nullopt},
};

TEST_P(AcademyAccessTest, theCheckResetsOrClosesWhatTheServerNoLongerHas) {
  const AccessCase& c = GetParam();
  catalogue << serve({.uuid = "open"}) << serve({.uuid = "other"});
  opened();
  openLesson("open");
  // Set after the lesson is open, since the opening needs access to be granted and the first file
  // version to be served.
  backend.on("GET", test::accessPath(), c.access);
  if (c.lesson) backend.on("GET", lessonPath("open"), *c.lesson);

  test::await(cubit->checkAccess());
  EXPECT_EQ(state().status, c.status);
  EXPECT_EQ(state().items.size(), c.itemsKept ? 2 : 0);
  if (c.selectedVersion) {
    ASSERT_TRUE(state().selected);
    EXPECT_EQ(state().selected->fileVersion, *c.selectedVersion);
    EXPECT_TRUE(state().pdf);
  } else {
    EXPECT_FALSE(state().selected);
    EXPECT_FALSE(state().pdf);
  }
  EXPECT_EQ(state().error ? std::optional(state().error->code()) : std::nullopt, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, AcademyAccessTest, ::testing::ValuesIn(kAccessCases),
                         [](const auto& info) { return test::caseName(info.param.name); });

TEST_F(AcademyCubitTest, theAccessTimerChecksEvery45SecondsOneCheckAtATime) {
  fillCatalogue(1);
  opened();
  // Opening has already asked for access, so the timer's check is counted from here.
  const qsizetype before = backend.requestsTo("GET", test::accessPath()).size();
  backend.once("GET", test::accessPath(), FakeAnswer::json({{"enabled", false}, {"allowed", true}}).after(5s));
  clock.advance(45s);
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requestsTo("GET", test::accessPath()).size() == before + 1; }));
  ASSERT_TRUE(answersAwaited(1));
  // Returns while the timer's check waits for its answer; the unchanged request count below shows
  // that no second one was sent.
  test::await(cubit->checkAccess());  // one is running
  backendClock.advance(5s);
  ASSERT_TRUE(test::pumpUntil([this] { return state().status == AcademyStatus::disabled; }));
  EXPECT_EQ(backend.requestsTo("GET", test::accessPath()).size(), before + 1);
}

// --- Closing and the session ---------------------------------------------------------------------

TEST_F(AcademyCubitTest, closingQueuesTheLastProgressWithoutSendingAndTheNextOpeningSendsIt) {
  catalogue << serve(kTenMinutes);
  opened();
  openLesson("a");
  startPlayback();
  listen(0, 3'000);
  player.reset();  // the holder's close work alone keeps the player

  cubit->close();
  EXPECT_TRUE(cubit->isClosed());
  cubit.reset();  // as the view scope does on the next turn, while the close work may still run
  ASSERT_TRUE(queueBecomes([](const auto& records) { return records.size() == 1; }));
  // The last reported position, 3,000 ms, on page 1 and revision 0. No timer had come due in three
  // seconds, so this record was written by closing.
  EXPECT_EQ(queued()[0], (AcademyPendingProgress{"a", "v1", {3'000, 1, false, 0}}));
  ASSERT_TRUE(test::pumpUntil([this] { return audio->destroyed() == 1; })) << "the player is released";
  EXPECT_EQ(progressSaves(), 0);

  backend.on("PUT", progressPath("a"), FakeAnswer::json(progressJson(3'000, 1, false, 1)));
  // The earlier service was given up above, so the next opening needs a new one on the same fake
  // audio.
  player = std::make_shared<AcademyAudioService>(audio, clock);
  opened();
  EXPECT_TRUE(queueBecomes([](const auto& records) { return records.isEmpty(); }));
  ASSERT_EQ(progressSaves(), 1);
  EXPECT_EQ(backend.requestsTo("PUT", progressPath("a"))[0].json()["position_ms"], 3'000);
}

struct QuitCase {
  const char* name;
  bool writesLater;  // the store's writes land only after the event loop has turned
};

// Runs the same quit against both kinds of store, because a write that lands later could otherwise
// meet a store that has already been closed.
class AcademyQuitTest : public test::AcademyCubitFixture, public ::testing::WithParamInterface<QuitCase> {};

const QuitCase kQuitCases[] = {{"a store that writes at once", false}, {"a store that writes later", true}};

TEST_P(AcademyQuitTest, quittingWithTheSheetOpenKeepsTheLastPositionForTheNextStart) {
  std::vector<std::exception_ptr> reported;
  // Closing work runs detached, so its errors reach no caller. The handler collects them, and it
  // must be removed before this function ends because it refers to the local vector.
  setDetachErrorHandler([&reported](std::exception_ptr error) { reported.push_back(error); });
  catalogue << serve(kTenMinutes);
  // Offline: nothing the timers send is acknowledged, so only this machine keeps the position.
  backend.on("PUT", progressPath("a"), FakeAnswer::empty(503));
  opened();
  openLesson("a");
  startPlayback();
  listen(0, 190'000);  // 3:10; the last timed write was at 3:00

  // Switched on only now, so the timed writes during listening landed as usual and the delay
  // concerns the quit alone.
  queue->writesLater = GetParam().writesLater;
  quitAndStart();
  setDetachErrorHandler({});

  // The quit must have waited for the closing writes: none is left running, and none reported an
  // error.
  EXPECT_TRUE(finalWrites().idle());
  EXPECT_TRUE(reported.empty()) << "no write failed on a closed store";
  const QList<AcademyPendingProgress> kept = queued();
  ASSERT_EQ(kept.size(), 1);
  // The timed write alone would have kept 180,000; the missing 10 seconds come from the write made
  // while quitting.
  EXPECT_EQ(kept[0].progress.positionMs, 190'000);
  // Online again: whether the start's send reaches the server before the lesson opens or not, the
  // lesson opens at 3:10.
  serveKeepingProgress(kTenMinutes);
  opened();
  openLesson("a");
  EXPECT_EQ(state().progress.positionMs, 190'000);
}

INSTANTIATE_TEST_SUITE_P(Cases, AcademyQuitTest, ::testing::ValuesIn(kQuitCases),
                         [](const auto& info) { return test::caseName(info.param.name); });

// A position kept from the last run meets the start's send of it and a lesson read the server
// answered before that send's outcome: the kept or sent position is never replaced by the read's
// older one.
struct LateReadCase {
  const char* name;
  std::int64_t serverRevision;  // above the kept record's 0: written meanwhile from elsewhere
  bool sendAnsweredFirst;       // the send's answer arrives before the read's, else after it
  bool pendingOnOpening;        // the server does not hold the kept position yet
};

class AcademyLateReadTest : public test::AcademyCubitFixture, public ::testing::WithParamInterface<LateReadCase> {};

// The kept record is on revision 0. In the first two cases the server is on 0 too and accepts the
// send as revision 1; they differ in which answer arrives first. In the third the server is
// already on 1, so the send is refused and the kept position waits on that revision.
const LateReadCase kLateReadCases[] = {
    {"the send is confirmed before the late read arrives", 0, true, false},
    {"the read arrives before the send is confirmed", 0, false, false},
    {"the read arrives before the send is refused for a write from elsewhere", 1, false, true},
};

TEST_P(AcademyLateReadTest, theLessonOpensAtTheKeptPositionAndTimedSavesKeepTheServerThere) {
  const LateReadCase& c = GetParam();
  ServedLesson before = kTenMinutes;
  before.position = 19'000;  // 0:19 on the server
  before.revision = c.serverRevision;
  // The returned object is the server's live record, so the checks below compare with what the
  // server really holds after each save.
  const auto server = serveKeepingProgress(before);
  catalogue << before;
  test::await(queue->put(kOwner, {"a", "v1", {190'000, 1, false, 0}}));  // 3:10, kept at the last quit

  // The delays of 1 s and 2 s are handed out in opposite ways to the send and the read, which
  // fixes the order of their answers. This one has to be set before opening, because the send goes
  // out there.
  progressAnswerDelay = c.sendAnsweredFirst ? 1s : 2s;
  opened();  // the start's send goes out
  // The server answers this read with what it held before the send.
  backend.once("GET", lessonPath("a"), FakeAnswer::json(before.toJson()).after(c.sendAnsweredFirst ? 2s : 1s));
  // Only the identifier is filled in, so the progress must come from the read and the queue, not
  // from the tapped item.
  AcademyLessonBo tapped;
  tapped.uuid = QStringLiteral("a");
  auto opening = cubit->select(tapped);
  ASSERT_TRUE(test::pumpUntil(
      [&] { return progressSaves() == 1 && backend.requestsTo("GET", lessonPath("a")).size() == 1; }));
  // Both answers must be waiting before the clock moves, or the steps of one second would not
  // deliver them in the intended order.
  ASSERT_TRUE(answersAwaited(2));
  // Later saves are answered without delay; the one already on its way keeps the delay it was
  // given.
  progressAnswerDelay = {};

  backendClock.advance(1s);
  ASSERT_TRUE(answersAwaited(1));  // the first answer is in
  // With the record acknowledged and removed, the queue can no longer correct the late read. The
  // position must then be held from the confirmed send, or the lesson would open at 19,000.
  if (c.sendAnsweredFirst) {
    ASSERT_TRUE(queueBecomes([](const auto& records) { return records.isEmpty(); })) << "acknowledged";
  }
  backendClock.advance(1s);
  test::await(std::move(opening));
  EXPECT_EQ(state().progress.positionMs, 190'000);
  // All three cases arrive at revision 1: 0 + 1 for the two accepted sends, and 1 + 0 for the
  // refused one, which adds nothing and stays pending.
  EXPECT_EQ(state().progress.revision, c.serverRevision + (c.pendingOnOpening ? 0 : 1));
  EXPECT_EQ(state().pending, c.pendingOnOpening);

  startPlayback();
  std::int64_t at = state().progress.positionMs;  // playing on from where the lesson opened
  // Two rounds, because a wrong revision kept after the first save would show up as a conflict in
  // the second.
  for (int save = 1; save <= 2; ++save) {
    const qsizetype saves = progressSaves();
    listen(at, at + 20'000);  // the flush timer fires once
    at += 20'000;
    // A request alone is not enough: the state must also have taken over the server's revision,
    // which tells that the answer was processed before listening goes on.
    ASSERT_TRUE(test::pumpUntil([&] {
      return progressSaves() == saves + 1 && state().progress.revision == server->revision;
    })) << "save " << save;
    // The save is settled: its record is gone, or it waits on the server's revision.
    ASSERT_TRUE(queueBecomes([&](const auto& records) {
      // An empty queue satisfies this too, which is the case when the record was accepted.
      return std::all_of(records.begin(), records.end(), [&](const auto& r) { return r.progress.revision == server->revision; });
    })) << "save " << save;
  }
  EXPECT_GE(server->position, 190'000);
  // Counts the accepted writes. Where the start's send was taken the sum is 0 + 1 + 2 = 3; where
  // it was refused it is 1 + 2 = 3.
  EXPECT_EQ(server->revision, c.serverRevision + (c.pendingOnOpening ? 2 : 3)) << "both saves were taken";
  EXPECT_TRUE(queued().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AcademyLateReadTest, ::testing::ValuesIn(kLateReadCases),
                         [](const auto& info) { return test::caseName(info.param.name); });

TEST_F(AcademyCubitTest, afterTheSessionChangesNothingIsEmittedOrWritten) {
  catalogue << serve(kTenMinutes);
  opened();
  openLesson("a");
  startPlayback();
  listen(0, 2'000);
  // Puts a known record in the queue while the session is still valid, so the comparison at the
  // end has something to be unchanged against.
  test::await(cubit->persist());
  backend.once("GET", lessonsPath(),
               FakeAnswer::json({{"items", Json::array()}, {"total", 0}, {"offset", 0}, {"limit", 20}}).after(5s));
  // A request sent under the old session whose answer arrives after the change; it must have no
  // effect on the state.
  auto late = cubit->search(QStringLiteral("Clase"), true);
  ASSERT_TRUE(test::pumpUntil([this] { return catalogueRequests() == 2; }));
  ASSERT_TRUE(answersAwaited(1));
  const QList<AcademyPendingProgress> written = queued();
  ASSERT_EQ(written.size(), 1);
  const AcademyState before = state();
  // The number of emitted changes is kept beside the state, since emitting an equal state would
  // not show in a comparison of states.
  const int emitted = changes;

  // From here on every route into the state holder is tried: a late answer, player events, the
  // user's actions, both timers and closing.
  sessionOk = false;  // signed out, another user or a new session generation
  backendClock.advance(5s);
  test::await(std::move(late));
  audio->player()->reportPosition(3'000ms);
  audio->player()->reachEnd();
  cubit->page(3);
  test::await(cubit->complete(true));
  test::await(cubit->seek(1'000));
  test::await(cubit->togglePlay());
  test::await(cubit->persist());
  openLesson("a");
  test::await(cubit->checkAccess());
  // Passes the flush timer at 20 s and 40 s and the access timer at 45 s.
  clock.advance(45s);  // both timers
  cubit->close();
  // Closing has to release the player even though the session no longer permits writing or
  // emitting.
  ASSERT_TRUE(test::pumpUntil([this] { return audio->destroyed() == 1; }));

  EXPECT_EQ(changes, emitted);
  EXPECT_EQ(state(), before);
  // Neither the 3,000 ms reported later, nor page 3, nor the completion reached the record written
  // before the change.
  EXPECT_EQ(queued(), written);
  EXPECT_EQ(progressSaves(), 0);
  // The opening and the late search; the access count of 1 below is the opening's alone, so the
  // explicit check and the timer sent nothing.
  EXPECT_EQ(catalogueRequests(), 2);
  EXPECT_EQ(backend.requestsTo("GET", test::accessPath()).size(), 1);
}

}  // namespace
}  // namespace qv
