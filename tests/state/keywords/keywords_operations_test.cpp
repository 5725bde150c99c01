// The keyword holder's edits, bulk actions, data-update jobs, opportunity checks and migration
// steps over the scripted research and analytics services, with time on a virtual clock: the
// optimistic edits and their rollbacks, the keywordsOperationsTag frame, the job poll and the context-switch races.
#include "state/keywords/keywords_cubit.h"

#include "services/http/write_after_renewal.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/storage/draft_store.h"
#include "support/async_wait.h"
#include "support/fake_preference_store.h"
#include "support/memory_local_cache_service.h"
#include "support/qt_printers.h"

#include "keywords_builders.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::keywordPage;
using test::keywordRow;
using test::kKeywordsNoon;
using test::marketContext;
using test::publishedApp;
using test::temporaryApp;

// The holder and the draft lookups in these tests must use the same owner, because a kept note is
// found under owner and key. Several expected call strings, such as those for job polls, added
// keywords and migrations, spell this value out, so a change here has to be repeated there.
const QString kKeywordsOperationsOwner = QStringLiteral("ana@example.com");
// This error and the next differ in code and text from AppError::genericFailure(), which the
// scripted service answers with when a test sets no answer. A test can therefore tell a service
// error passed through unchanged from the default one.
const AppError kRefused(AppErrorCode::permission, "Los datos Demo son de solo lectura.", false);
const AppError kTimeout(AppErrorCode::serviceUnavailable, "El servicio está tardando en responder.", true);

// The fields not named here keep their defaults, so comparing state().updateJob with a job built
// here holds only while the holder stores the service's answer as it came. Set duplicate to play a
// server that already had the job queued.
UpdateJobBo job(QString status, QString uuid = "job-1", bool duplicate = false) {
  return {.uuid = std::move(uuid), .status = std::move(status), .duplicate = duplicate};
}

// Most race tests follow one pattern: hold a gate, start a Task without awaiting it, change the
// page or context, then open the gate and await the Task. Awaiting before the gate opens cannot
// work, since the Task needs the held answer to finish.
class KeywordsOperationsTest : public ::testing::Test {
 protected:
  KeywordsOperationsTest() {
    // The same virtual clock goes in for both clock arguments and into the analytics fake, so poll
    // timers fire only when a test calls clock.advance(), and the recorded call times can be
    // compared exactly.
    cubit = new KeywordsCubit(research, analytics, preferences, kKeywordsOperationsOwner, clock, clock);
    // A copy of the state is kept at each change, so a test can look at a step that a later reload
    // has already replaced. An unchanged emitted.size() likewise proves that a refused call
    // touched no state.
    QObject::connect(cubit.data(), &CubitBase::changed, [this] { emitted.push_back(cubit->state()); });
    answerPages({keywordRow("k1"), keywordRow("k2"), keywordRow("k3"), keywordRow("k4")});
  }
  // The body runs before the members are destroyed, so the holder goes while the clock, the
  // services and the vector its signal writes to still exist. If a test has already deleted it,
  // the QPointer is null and the delete does nothing.
  ~KeywordsOperationsTest() override { delete cubit.data(); }

  // The same rows answer whatever page is asked for. The count is given apart from the rows, so
  // one row with a count of 120 still makes a second page reachable. The rows are captured by
  // value, because the answer is used long after this call returns.
  void answerPages(QList<TrackedKeywordBo> rows, int count = -1) {
    research->keywordsAnswer = [=](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage(rows, count, q.page, q.pageSize)};
    };
  }
  // The range runs from 29 days before noon up to noon, 30 calendar days with both ends counted.
  // The await covers the keyword page but not the supporting lists or the stored job, so a test
  // may hold those gates and still call this.
  void show(const QString& context = "c1", const PortfolioItemBo& item = publishedApp()) {
    test::await(cubit->loadFor(marketContext(context), kKeywordsNoon - 24h * 29, item, kKeywordsNoon));
  }
  // Each uuid is toggled, so naming a row that is already selected takes it out. The order of the
  // uuids becomes the order of selectedIds, which the bulk requests send on.
  void select(const QStringList& uuids) {
    for (const auto& uuid : uuids) cubit->toggleSelection(uuid);
  }
  // Counts all keyword list requests, including the pages read by opportunityIsTracked, so tests
  // compare it with a value taken just before the step they check.
  int pageLoads() const { return research->keywordQueries.size(); }
  const KeywordsState& state() const { return cubit->state(); }

  // Members are built in the order they are declared: the clock has to come before the analytics
  // fake that takes it, and the store before the preferences that wrap it.
  VirtualClock clock;
  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  std::shared_ptr<test::ScriptedAnalyticsService> analytics = std::make_shared<test::ScriptedAnalyticsService>(clock);
  std::shared_ptr<test::FakePreferenceStore> store = test::FakePreferenceStore::create();
  std::shared_ptr<SharedPreferencesDesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  // A QPointer turns null when the holder is deleted, which keeps the delete in the destructor
  // harmless whoever deleted it first.
  QPointer<KeywordsCubit> cubit;
  std::vector<KeywordsState> emitted;
};

// ---- favourite and note ----

TEST_F(KeywordsOperationsTest, aFailedFavouriteTakesBackOnlyThatRowsMarkInTheNewerPageShown) {
  show();
  // With the gate held the request is recorded but not answered, which leaves time to see the mark
  // set ahead of the answer and to let a reload land in between.
  research->writeGate.hold(true);
  Task<void> flip = cubit->toggleFavorite("k1");
  EXPECT_TRUE(state().page->items[0].isFavorite);  // at once, before the answer

  // A reload lands meanwhile with other rows and another count.
  TrackedKeywordBo k1 = keywordRow("k1").copyWith({.favorite = true, .note = "del servidor"});
  // The newer page differs from the first in its rows, its count and the note of k1. Putting back
  // the old page would lose k9 and the 77, and putting back the old row would lose the note, so
  // only undoing the mark itself passes the checks below.
  answerPages({keywordRow("k9"), k1}, 77);
  test::await(cubit->refresh());

  // This is the index of the first state emitted after the answer. The rollback can be seen only
  // there, because the reload that follows at once replaces the page again.
  const std::size_t answered = emitted.size();
  const int loads = pageLoads();
  research->writeGate.hold(false);
  test::await(std::move(flip));
  EXPECT_EQ(research->writes, (QStringList{"favorite k1 1"}));
  ASSERT_GT(emitted.size(), answered);
  const KeywordsState& failed = emitted[answered];
  ASSERT_EQ(failed.page->items.size(), 2);
  EXPECT_EQ(failed.page->count, 77);
  EXPECT_EQ(failed.page->items[0], keywordRow("k9"));
  EXPECT_EQ(failed.page->items[1], k1.copyWith({.favorite = false}));  // the note of the newer page stays
  EXPECT_EQ(failed.error, AppError::genericFailure());
  // A favourite reports its failure through error alone and leaves operationStatus untouched,
  // since that field belongs to notes, tags and bulk actions.
  EXPECT_EQ(failed.operationStatus, KeywordOperationStatus::idle);
  // That page was read while the mark was on its way: the rows are read again, as the server has them.
  EXPECT_EQ(pageLoads(), loads + 1);
  // The scripted page still has k1 marked, so the final row is marked again: the last word is what
  // the server lists, not the local rollback.
  EXPECT_EQ(state().page->items[1], k1);
}

TEST_F(KeywordsOperationsTest, aFavouriteSucceedsKeepsTheFlipAndARowNotShownIsNotSent) {
  show();
  // The answer changes the note as well as the mark, so a holder that only kept its local flip
  // would fail the comparison below. Despite its text, the note is expected on the row.
  research->favoriteAnswer = [](const QString& uuid, bool favorite) -> Result<TrackedKeywordBo> {
    return Success{keywordRow(uuid).copyWith({.favorite = favorite, .note = "ignorada"})};
  };
  test::await(cubit->toggleFavorite("k2"));
  // The server's row stands, with the version the next note save sends back.
  EXPECT_EQ(state().page->items[1], keywordRow("k2").copyWith({.favorite = true, .note = "ignorada"}));
  EXPECT_FALSE(state().error);

  const auto before = emitted.size();
  // A uuid that is not on the page ends the call early: no request, no state change and no error
  // either.
  test::await(cubit->toggleFavorite("nope"));
  EXPECT_EQ(research->writes.size(), 1);
  EXPECT_EQ(emitted.size(), before);

  // A failure after the row left the page sets the error and touches no row.
  research->favoriteAnswer = nullptr;
  research->writeGate.hold(true);
  Task<void> flip = cubit->toggleFavorite("k3");
  // The reload drops k3 while its favourite is still waiting, so the rollback finds no row to
  // undo. It must not bring k3 back or mark k7 in its place.
  answerPages({keywordRow("k7")});
  test::await(cubit->refresh());
  const std::size_t answered = emitted.size();
  research->writeGate.hold(false);
  test::await(std::move(flip));
  ASSERT_GT(emitted.size(), answered);
  EXPECT_EQ(emitted[answered].page->items, (QList<TrackedKeywordBo>{keywordRow("k7")}));
  EXPECT_EQ(emitted[answered].error, AppError::genericFailure());
}

// A page read while a favourite is on its way may hold the mark from before or after the write, so
// the holder reads the rows once more when the answer comes. That extra read is narrower than a
// refresh: it leaves the dashboard alone and drops from the selection only the rows that are gone.
TEST_F(KeywordsOperationsTest, rowsReadWhileAFavouriteRanAreReadAgainAloneKeepingTheFiguresAndTheSelection) {
  analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> { return Success{test::dashboardOf(4)}; };
  show();
  research->writeGate.hold(true);
  Task<void> flip = cubit->toggleFavorite("k1");
  test::await(cubit->refresh());
  // The selection is made after the refresh, because a page load clears it.
  select({"k2", "k4"});
  const int loads = pageLoads();
  const auto dashboards = analytics->calls.filter(QStringLiteral("dashboard")).size();

  // This page lacks k4. Of the selected k2 and k4 only k2 is still shown, so the selection must
  // shrink to k2 rather than be emptied or keep a row nobody can see.
  answerPages({keywordRow("k1").copyWith({.favorite = true}), keywordRow("k2"), keywordRow("k3")});
  research->writeGate.hold(false);
  test::await(std::move(flip));
  EXPECT_EQ(pageLoads(), loads + 1);
  EXPECT_EQ(analytics->calls.filter(QStringLiteral("dashboard")).size(), dashboards);
  ASSERT_TRUE(state().dashboard);
  EXPECT_EQ(state().dashboard->keywordCount, 4);
  EXPECT_EQ(state().page->items.size(), 3);
  EXPECT_EQ(state().selectedIds, (QStringList{"k2"}));
}

TEST_F(KeywordsOperationsTest, aNoteOfBlanksIsSentEmptyWithTheEarlierUpdateTimeAndItsOutcomeIsReported) {
  TrackedKeywordBo row = keywordRow("k1");
  row.note = "vieja";
  // A version one hour before noon differs from the other times used here, so the checks on
  // noteExpectedAt can tell which version was sent.
  row.updatedAt = kKeywordsNoon - 1h;
  answerPages({row, keywordRow("k2")});
  show();

  research->writeGate.hold(true);
  // The three blanks are trimmed away, so the write is recorded with nothing between its brackets
  // and the row shows no note at once. A note is edited on screen before its answer, as a
  // favourite is.
  Task<void> saving = cubit->saveNote("k1", "   ");
  EXPECT_EQ(research->writes, (QStringList{"note k1 []"}));
  EXPECT_EQ(research->noteExpectedAt, kKeywordsNoon - 1h);
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loading);
  EXPECT_FALSE(state().page->items[0].note);
  EXPECT_EQ(state().page->items[0].updatedAt, kKeywordsNoon - 1h);  // the server's, never the local clock
  research->writeGate.hold(false);
  test::await(std::move(saving));
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::error);
  EXPECT_EQ(state().operationMessage, "No se pudo guardar; el borrador sigue visible.");
  EXPECT_EQ(state().error, AppError::genericFailure());
  // Unlike a favourite, a failed note is not rolled back. The row keeps the user's edit while its
  // updatedAt stays at the confirmed version, which is what makes the retry below possible.
  EXPECT_FALSE(state().page->items[0].note);  // the edited row stays

  TrackedKeywordBo saved = keywordRow("k1");
  saved.note = "nueva";
  saved.updatedAt = kKeywordsNoon + 1h;
  // The text reaches the service without its outer blanks. The whole returned row then replaces
  // the shown one, bringing the version an hour after noon that a next save would name.
  research->noteAnswer = [=](const QString&, const std::optional<QString>& note) -> Result<TrackedKeywordBo> {
    EXPECT_EQ(note, "nueva");
    return Success{saved};
  };
  test::await(cubit->saveNote("k1", " nueva "));
  // The retry is checked against the version the server last confirmed, so it is not refused.
  EXPECT_EQ(research->noteExpectedAt, kKeywordsNoon - 1h);
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loaded);
  EXPECT_EQ(state().operationMessage, "Nota guardada");
  EXPECT_EQ(state().page->items[0], saved);
  EXPECT_FALSE(state().error);
}

// The answer to a save may arrive when the table shows another page or another context. It is
// applied by uuid to whatever is shown then, and the count and the other rows of that page are
// left as they are.
TEST_F(KeywordsOperationsTest, aSavedNoteReplacesOnlyItsRowInTheNewerPageAndKeepsThatPagesCount) {
  show();
  TrackedKeywordBo saved = keywordRow("k2");
  saved.note = "guardada";
  research->noteAnswer = [=](const QString&, const std::optional<QString>&) -> Result<TrackedKeywordBo> {
    return Success{saved};
  };
  research->writeGate.hold(true);
  Task<void> saving = cubit->saveNote("k2", "guardada");

  answerPages({keywordRow("k5"), keywordRow("k2")}, 230);  // a newer page of the same query
  test::await(cubit->refresh());
  // The script has to change before the gate opens. The page was reloaded during the save, so the
  // rows are read again after it, and an old answer here would take the saved note off the screen.
  answerPages({keywordRow("k5"), saved}, 230);  // the server's once the note has landed
  const std::size_t answered = emitted.size();
  research->writeGate.hold(false);
  test::await(std::move(saving));
  ASSERT_GT(emitted.size(), answered);
  EXPECT_EQ(emitted[answered].page->count, 230);
  // The first state after the answer already holds the saved row in second place with the count of
  // 230, before the follow-up read could have supplied either.
  EXPECT_EQ(emitted[answered].page->items, (QList<TrackedKeywordBo>{keywordRow("k5"), saved}));
  EXPECT_EQ(state().page->items, (QList<TrackedKeywordBo>{keywordRow("k5"), saved}));

  // Another context's page has no such row: it is left alone.
  research->writeGate.hold(true);
  Task<void> again = cubit->saveNote("k2", "otra");
  answerPages({keywordRow("x1")}, 1);
  // Context c2 is loaded while the save of k2 still waits. Its only row is x1, so the answer finds
  // no row to replace and must not add one.
  show("c2");
  research->writeGate.hold(false);
  test::await(std::move(again));
  EXPECT_EQ(state().page->items, (QList<TrackedKeywordBo>{keywordRow("x1")}));
  EXPECT_EQ(state().page->count, 1);
  // The outcome is still reported after the switch, because the user asked for that save and it
  // did reach the server.
  EXPECT_EQ(state().operationMessage, "Nota guardada");
}

// Writes to one row go out one after another. If both saves were sent at once they would name the
// same old version, and a server that checks versions would refuse the second as a conflict with
// the user's own first.
TEST_F(KeywordsOperationsTest, twoQuickNoteSavesKeepTheSecondTextOnScreenAndSaveItOverTheFirstAnswersVersion) {
  TrackedKeywordBo row = keywordRow("k1");
  row.updatedAt = kKeywordsNoon - 1h;
  answerPages({row, keywordRow("k2")});
  show();
  // Each successful answer moves the version on by a minute: "uno" gives noon plus one, "dos" noon
  // plus two. The checks on noteExpectedAt rely on this count, and a failed save does not advance
  // it.
  int version = 0;
  research->noteAnswer = [&](const QString& uuid, const std::optional<QString>& note) -> Result<TrackedKeywordBo> {
    TrackedKeywordBo saved = keywordRow(uuid);
    saved.note = note;
    saved.updatedAt = kKeywordsNoon + std::chrono::minutes(++version);
    return Success{saved};
  };
  research->writeGate.hold(true);
  Task<void> first = cubit->saveNote("k1", "uno");
  Task<void> second = cubit->saveNote("k1", "dos");
  EXPECT_EQ(state().page->items[0].note, "dos");
  // Only the first save is answered. The second is sent only after that, so the test has to pump
  // until the second write is recorded before it looks at the state.
  research->writeGate.releaseNext();
  ASSERT_TRUE(test::pumpUntil([&] { return research->writes.size() == 2; }));
  // The first answer only brought the new version: the text typed last is still shown.
  EXPECT_EQ(state().page->items[0].note, "dos");
  EXPECT_EQ(state().page->items[0].updatedAt, kKeywordsNoon + 1min);
  EXPECT_EQ(research->noteExpectedAt, kKeywordsNoon + 1min);
  research->writeGate.hold(false);
  test::await(std::move(first));
  test::await(std::move(second));
  EXPECT_EQ(research->writes, (QStringList{"note k1 [uno]", "note k1 [dos]"}));
  EXPECT_EQ(state().page->items[0].note, "dos");
  EXPECT_EQ(state().operationMessage, "Nota guardada");

  // A first save that fails while a second waits leaves the second to be saved.
  research->writeGate.hold(true);
  // The good answer is put aside and cleared, so that the save of "tres" fails. It is set again
  // once "cuatro" has been sent but is still held; the fake picks its answer when the gate opens,
  // so that one succeeds.
  auto answer = research->noteAnswer;
  research->noteAnswer = nullptr;
  Task<void> failing = cubit->saveNote("k1", "tres");
  Task<void> last = cubit->saveNote("k1", "cuatro");
  research->writeGate.releaseNext();
  // Four writes are the two from the first half plus "tres" and "cuatro". Reaching four proves
  // that a failure passes the turn on to the waiting save instead of blocking it.
  ASSERT_TRUE(test::pumpUntil([&] { return research->writes.size() == 4; }));
  research->noteAnswer = answer;
  research->writeGate.hold(false);
  test::await(std::move(failing));
  test::await(std::move(last));
  EXPECT_EQ(research->writes.last(), "note k1 [cuatro]");
  // "tres" was never stored, so the newest confirmed version is still that of "dos", two minutes
  // after noon, and "cuatro" has to name it.
  EXPECT_EQ(research->noteExpectedAt, kKeywordsNoon + 2min);
  EXPECT_EQ(state().page->items[0].note, "cuatro");
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loaded);
}

// A favourite also moves the row's version on the server. The holder therefore sends favourites
// and notes of one row in turn and gives the note the version the favourite brought back: noon,
// not the hour before that the page was loaded with.
TEST_F(KeywordsOperationsTest, aNoteSavedAfterAFavouriteCarriesTheVersionTheFavouriteReturned) {
  TrackedKeywordBo row = keywordRow("k1");
  row.updatedAt = kKeywordsNoon - 1h;
  answerPages({row});
  show();
  research->favoriteAnswer = [](const QString& uuid, bool favorite) -> Result<TrackedKeywordBo> {
    TrackedKeywordBo saved = keywordRow(uuid).copyWith({.favorite = favorite});
    saved.updatedAt = kKeywordsNoon;
    return Success{saved};
  };
  research->noteAnswer = [](const QString& uuid, const std::optional<QString>& note) -> Result<TrackedKeywordBo> {
    TrackedKeywordBo saved = keywordRow(uuid).copyWith({.favorite = true});
    saved.note = note;
    saved.updatedAt = kKeywordsNoon + 1min;
    return Success{saved};
  };
  // Asked together: the note waits for the favourite's answer.
  research->writeGate.hold(true);
  Task<void> flip = cubit->toggleFavorite("k1");
  Task<void> note = cubit->saveNote("k1", "nota");
  // The note was asked for but is not recorded yet, which shows that it waits for the favourite
  // and not merely for the gate.
  EXPECT_EQ(research->writes, QStringList{"favorite k1 1"});
  research->writeGate.hold(false);
  test::await(std::move(flip));
  test::await(std::move(note));
  EXPECT_EQ(research->writes, (QStringList{"favorite k1 1", "note k1 [nota]"}));
  EXPECT_EQ(research->noteExpectedAt, kKeywordsNoon);
  // The note's answer carries the mark too, as a server's whole row would, so replacing the row
  // with it loses neither change.
  EXPECT_TRUE(state().page->items[0].isFavorite);
  EXPECT_EQ(state().page->items[0].note, "nota");
  EXPECT_EQ(state().operationMessage, "Nota guardada");
}

// A refusal marked as coming before a renewal means the write was not carried out, so sending it
// again cannot apply it twice. The holder does so exactly once, since repeating for as long as the
// refusal lasts might never end.
TEST_F(KeywordsOperationsTest, rowWritesRefusedBeforeARenewalAreSentOnceMore) {
  show();
  const AppError refused =
      refusedBeforeRenewal(AppError(AppErrorCode::authentication, "El token de acceso ha caducado.", false));
  int calls = 0;
  research->noteAnswer = [&](const QString& uuid, const std::optional<QString>& note) -> Result<TrackedKeywordBo> {
    if (++calls == 1) return Failure{refused};
    return Success{keywordRow(uuid).copyWith({.note = note.value_or(QString())})};
  };
  test::await(cubit->saveNote("k1", "otra vez"));
  // Both recorded writes carry the same text, and the user sees only the success of the second.
  EXPECT_EQ(research->writes, (QStringList{"note k1 [otra vez]", "note k1 [otra vez]"}));
  EXPECT_EQ(state().operationMessage, "Nota guardada");

  // Refused again after that: the failure stands, with no third call.
  research->favoriteAnswer = [&](const QString&, bool) -> Result<TrackedKeywordBo> { return Failure{refused}; };
  test::await(cubit->toggleFavorite("k2"));
  // The first two entries are the note writes above. The favourite adds exactly two more, and with
  // both refused its mark is taken back.
  EXPECT_EQ(research->writes.mid(2), (QStringList{"favorite k2 1", "favorite k2 1"}));
  EXPECT_FALSE(state().page->items[1].isFavorite);
}

// What the user asked to save exists only on this machine until the server confirms it: the
// local copy stays through any failure, also when the holder is gone before the answer comes.
TEST_F(KeywordsOperationsTest, aNoteAskedToBeSavedIsKeptLocallyUntilASaveOfThatTextSucceeds) {
  // The cache and the store live outside the holders, so a copy kept by one holder can still be
  // read after that holder has been deleted.
  const auto cache = std::make_shared<test::MemoryLocalCacheService>(clock);
  const auto drafts = std::make_shared<DraftStore>(cache, clock);
  // The leading blanks and the final line break matter: the kept copy must be the text exactly as
  // typed, although a note is trimmed before it is sent.
  const QString typed = QStringLiteral("  idea para la ficha\n");
  const auto kept = [&](const QString& uuid) {
    return test::await(drafts->take(kKeywordsOperationsOwner, QStringLiteral("keyword-note/") + uuid));
  };
  // The cases combine a good or failed answer with a holder that stays or goes. The copy is
  // expected to remain whenever the server has not confirmed the text, which includes the row that
  // could not be sent at all.
  struct Case {
    const char* name;
    const char* keyword;  // "k9" is not on the page: nothing is sent
    bool fails;
    bool holderGoesFirst;  // closed and deleted before the answer
    bool keptAfter;
  };
  const Case cases[] = {
      {"confirmed", "k1", false, false, false},
      {"refused", "k1", true, false, true},
      {"confirmed after the holder went", "k2", false, true, false},
      {"refused after the holder went", "k2", true, true, true},
      {"for a row not shown", "k9", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh holder that shares the scripted services and the draft store. The
    // QPointer lets the delete at the end of the loop run safely after a case that has already
    // deleted its holder.
    QPointer<KeywordsCubit> holder = new KeywordsCubit(research, analytics, preferences, kKeywordsOperationsOwner, clock, clock);
    holder->setDraftStore(drafts);
    test::await(holder->loadFor(marketContext("c1"), kKeywordsNoon - 24h * 29, publishedApp(), kKeywordsNoon));
    research->noteAnswer = [&](const QString& uuid, const std::optional<QString>& note) -> Result<TrackedKeywordBo> {
      if (c.fails) return Failure{kTimeout};
      return Success{keywordRow(uuid).copyWith({.note = note.value_or(QString())})};
    };
    const qsizetype writesBefore = research->writes.size();
    research->writeGate.hold(true);
    Task<void> saving = holder->saveNote(c.keyword, typed);
    if (c.keyword != QStringLiteral("k9")) {
      // By the time the request is recorded the copy must already be stored. If it were written
      // only after the answer, closing the program in between would lose the text.
      ASSERT_TRUE(test::pumpUntil([&] { return research->writes.size() == writesBefore + 1; }));
      EXPECT_EQ(kept(c.keyword), typed) << "kept while it is being sent";
    }
    if (c.holderGoesFirst) {
      // The save is suspended at the gate when its holder is closed and deleted. What follows the
      // answer, dropping the copy or leaving it, has to work without touching the deleted holder.
      holder->close();
      delete holder.data();
    }
    research->writeGate.hold(false);
    test::await(std::move(saving));
    // Waiting until nothing is left at the gate makes sure the answer has been handed out even
    // when the holder went first.
    ASSERT_TRUE(test::pumpUntil([&] { return research->writeGate.waiting() == 0; }));
    EXPECT_EQ(kept(c.keyword), c.keptAfter ? std::optional<QString>(typed) : std::nullopt);
    if (c.keyword == QStringLiteral("k9")) EXPECT_EQ(research->writes.size(), writesBefore);
    delete holder.data();
    // The copies share one store and k1 and k2 serve two cases each, so a copy left by a refused
    // save would otherwise be mistaken for one kept by a later case.
    test::await(drafts->remove(kKeywordsOperationsOwner, QStringLiteral("keyword-note/") + c.keyword));
  }

  // A first save confirmed while a newer text waits does not drop the newer text's copy.
  cubit->setDraftStore(drafts);
  show();
  int answered = 0;
  research->noteAnswer = [&](const QString& uuid, const std::optional<QString>& note) -> Result<TrackedKeywordBo> {
    // Only the first answer succeeds. Confirming "uno" must compare the kept text before dropping
    // it, because by then the copy already holds "dos", whose own save is about to fail.
    if (++answered > 1) return Failure{kTimeout};
    return Success{keywordRow(uuid).copyWith({.note = note.value_or(QString())})};
  };
  research->writeGate.hold(true);
  Task<void> first = cubit->saveNote("k3", "uno");
  Task<void> second = cubit->saveNote("k3", "dos");
  research->writeGate.hold(false);
  test::await(std::move(first));
  test::await(std::move(second));
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(kept("k3"), QStringLiteral("dos"));
}

// ---- tags ----

UserTagBo keywordsOperationsTag(QString uuid, QString name) { return {.uuid = std::move(uuid), .name = std::move(name), .color = "blue"}; }

// Keeps the order of the state's list, so a comparison checks the sorting as well as the names.
QStringList tagNames(const KeywordsState& s) {
  QStringList names;
  for (const auto& t : s.tags) names << t.name;
  return names;
}

// A tag edit is refused while another is loading, so two answers cannot rewrite the tag list at
// the same time. Bulk writes are not bound by that rule.
TEST_F(KeywordsOperationsTest, createdTagsAreListedByNameAndATagEditWhileAnotherLoadsIsIgnored) {
  show();
  for (const auto& [uuid, name] :
       std::initializer_list<std::pair<QString, QString>>{{"t1", "beta"}, {"t2", "Zeta"}, {"t3", "alpha"}}) {
    research->createTagAnswer = Success{keywordsOperationsTag(uuid, name)};
    test::await(cubit->createTag(name, "blue"));
    EXPECT_EQ(state().operationMessage, "Etiqueta creada");
  }
  // The names are compared by character code, not as a dictionary would: "Z" comes before "a", so
  // "Zeta" leads although it was created second.
  EXPECT_EQ(tagNames(state()), (QStringList{"Zeta", "alpha", "beta"}));
  const int loads = pageLoads();
  EXPECT_EQ(loads, 1);  // creating does not reload

  research->writes.clear();
  research->writeGate.hold(true);
  research->updateTagAnswer = Success{keywordsOperationsTag("t1", "Beta")};
  Task<void> renaming = cubit->updateTag("t1", "Beta", "red");
  // Both calls return at once while the rename is held, and neither leaves a write behind. They
  // are dropped, not queued, so nothing more is sent once the rename ends.
  test::await(cubit->createTag("otra", "blue"));
  test::await(cubit->deleteTag("t2"));
  EXPECT_EQ(research->writes, (QStringList{"update-tag t1 Beta red"}));

  // A bulk write is not refused by a loading keywordsOperationsTag edit.
  select({"k1"});
  Task<void> deleting = cubit->deleteSelected(state().selectedIds);
  EXPECT_EQ(research->writes, (QStringList{"update-tag t1 Beta red", "delete k1"}));
  research->writeGate.hold(false);
  test::await(std::move(renaming));
  test::await(std::move(deleting));
  // The renamed tag is sorted again and not left in its old place: "beta" stood last, while "Beta"
  // with its capital goes ahead of "Zeta".
  EXPECT_EQ(tagNames(state()), (QStringList{"Beta", "Zeta", "alpha"}));
}

TEST_F(KeywordsOperationsTest, aRenamedTagReloadsThePageAndAFailedTagEditReportsTheError) {
  show();
  research->createTagAnswer = Success{keywordsOperationsTag("t1", "beta")};
  test::await(cubit->createTag("beta", "blue"));
  research->updateTagAnswer = Success{keywordsOperationsTag("t1", "gamma")};
  test::await(cubit->updateTag("t1", "gamma", "red"));
  EXPECT_EQ(state().operationMessage, "Etiqueta actualizada");
  // The two loads are the first page and the one after the rename. Creating a tag needs none, but
  // a rename does, because the rows shown may carry the old name.
  EXPECT_EQ(pageLoads(), 2);

  research->updateTagAnswer = Failure{kRefused};
  test::await(cubit->updateTag("t1", "delta", "red"));
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::error);
  EXPECT_EQ(state().error, kRefused);
  EXPECT_FALSE(state().operationMessage);  // cleared when the edit started
  // A failed rename leaves the list with the last name the server confirmed.
  EXPECT_EQ(tagNames(state()), (QStringList{"gamma"}));
}

// A deleted tag must also leave the filter and the settings stored for the context. Otherwise the
// table would go on asking for keywords with a tag that no longer exists, also the next time it is
// opened.
TEST_F(KeywordsOperationsTest, deletingATagUsedAsFilterRemovesItStoresTheSettingsAndReloads) {
  show();
  research->createTagAnswer = Success{keywordsOperationsTag("t1", "beta")};
  test::await(cubit->createTag("beta", "blue"));
  // Passing false puts the tag among the included ones, as the next check shows.
  test::await(cubit->setTagFilter("t1", false));
  ASSERT_EQ(state().includeTagIds, (QStringList{"t1"}));
  // Taken after the filter is set, so that only the reload caused by the delete is counted.
  const int loads = pageLoads();

  research->deleteTagAnswer = Success{4};
  test::await(cubit->deleteTag("t1"));
  EXPECT_TRUE(state().includeTagIds.isEmpty());
  EXPECT_TRUE(state().tags.isEmpty());
  EXPECT_EQ(state().operationMessage, "Etiqueta eliminada");
  EXPECT_EQ(pageLoads(), loads + 1);
  EXPECT_TRUE(research->keywordQueries.last().filter.includeTags.isEmpty());
  // The settings are stored per owner and context. They must exist for the check to mean anything,
  // since a missing entry would not contain the tag either.
  const std::optional<QString> stored = preferences->readKeywordTableSettings(kKeywordsOperationsOwner, "c1");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->contains("t1"));
}

// The tag list may be read from the server before an edit and arrive after it. The holder keeps
// its own edit over such a late list and asks once more, so that the server's list settles the
// matter.
TEST_F(KeywordsOperationsTest, aTagListFetchedBeforeATagEditDoesNotUndoIt) {
  research->tagsGate.hold(true);
  // This list does not know "nueva", so taking it as it is would make the tag just created
  // disappear.
  research->tagsAnswer = Success{QList<UserTagBo>{keywordsOperationsTag("t0", "vieja")}};
  show();  // the supporting lists wait
  research->createTagAnswer = Success{keywordsOperationsTag("t1", "nueva")};
  test::await(cubit->createTag("nueva", "blue"));
  research->tagsGate.releaseNext();  // read before the tag was stored
  // Both names are present: "vieja" comes from the late list and "nueva" from the local edit.
  // There is no await because the released answer is applied before releaseNext() returns.
  EXPECT_EQ(tagNames(state()), (QStringList{"nueva", "vieja"}));
  // Read once more: the server's list.
  research->tagsAnswer =
      Success{QList<UserTagBo>{keywordsOperationsTag("t1", "nueva"), keywordsOperationsTag("t0", "vieja")}};
  research->tagsGate.hold(false);
  EXPECT_EQ(tagNames(state()), (QStringList{"nueva", "vieja"}));
  // One call for the first list and one after the edit. The second list was not overtaken by a
  // further edit, so it is accepted and no third call follows.
  EXPECT_EQ(research->tagCalls, 2);
}

// Tagging one row starts by clearing the message of the action before it, so that "Etiqueta
// creada" does not stand beside a different, running action. It sets no message of its own when it
// succeeds.
TEST_F(KeywordsOperationsTest, aTagOnOneKeywordClearsTheEarlierMessageAndReloadsTheCurrentPage) {
  answerPages({keywordRow("k1")}, 120);
  show();
  test::await(cubit->goToPage(2));
  research->createTagAnswer = Success{keywordsOperationsTag("t1", "beta")};
  test::await(cubit->createTag("beta", "blue"));
  ASSERT_EQ(state().operationMessage, "Etiqueta creada");

  research->writeGate.hold(true);
  research->relationsAnswer = Success{BatchKeywordResultBo{.affected = 1}};
  Task<void> tagging = cubit->setTagOnKeyword("k1", "t1", true);
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loading);
  EXPECT_FALSE(state().operationMessage);
  research->writeGate.hold(false);
  test::await(std::move(tagging));
  EXPECT_EQ(research->writes.last(), "relations t1 k1 1");
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loaded);
  EXPECT_FALSE(state().operationMessage);
  // The reload asks for page 2 again: changing a tag must not send the user back to the first
  // page.
  EXPECT_EQ(research->keywordQueries.last().page, 2);

  research->relationsAnswer = Failure{kRefused};
  test::await(cubit->setTagOnKeyword("k1", "t1", false));
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::error);
  EXPECT_EQ(state().error, kRefused);
}

// ---- bulk actions ----

TEST_F(KeywordsOperationsTest, bulkActionsSendTheSelectionInOrderAndReportTheirCounts) {
  // With a count of 120 the second page exists, which lets the steps below show which actions stay
  // on it and which return to the first.
  answerPages({keywordRow("k1"), keywordRow("k2"), keywordRow("k3"), keywordRow("k4")}, 120);
  show();
  test::await(cubit->goToPage(2));
  select({"k3", "k1"});

  // Five is deliberately not the number of selected rows, so the message can only have taken its
  // number from the server's answer.
  research->relationsAnswer = Success{BatchKeywordResultBo{.affected = 5}};
  test::await(cubit->setTagOnSelection(state().selectedIds, "t1", true));
  EXPECT_EQ(research->writes.last(), "relations t1 k3,k1 1");
  EXPECT_EQ(state().operationMessage, "5 relaciones actualizadas");
  EXPECT_EQ(research->keywordQueries.last().page, 2);

  // Tagging reloaded the page and so emptied the selection. These toggles therefore select the
  // rows again instead of taking them out.
  select({"k3", "k1"});
  research->copyAnswer = Success{KeywordCopyResultBo{.added = 3, .duplicate = 2}};
  const int loads = pageLoads();
  // The three flags are recorded as digits in their order: true, false, true gives 101.
  test::await(cubit->copySelected(state().selectedIds, "c2", true, false, true));
  EXPECT_EQ(research->writes.last(), "copy k3,k1 c2 101");
  EXPECT_EQ(state().operationMessage, "3 copiadas; 2 ya existían");
  // A copy goes to another context and changes nothing shown here, so the rows are not read again
  // and the selection survives.
  EXPECT_EQ(state().selectedIds, (QStringList{"k3", "k1"}));
  EXPECT_EQ(pageLoads(), loads);

  research->clearNotesAnswer = Success{2};
  test::await(cubit->clearSelectedNotes(state().selectedIds));
  EXPECT_EQ(state().operationMessage, "Notas eliminadas");
  EXPECT_EQ(research->keywordQueries.last().page, 2);

  // The selection is empty again after the reload that followed the cleared notes, so four toggles
  // select exactly these four rows.
  select({"k1", "k2", "k3", "k4"});
  research->deleteAnswer = Success{BatchKeywordResultBo{.affected = 4}};
  test::await(cubit->deleteSelected(state().selectedIds));
  EXPECT_EQ(research->writes.last(), "delete k1,k2,k3,k4");
  EXPECT_EQ(research->deleteOwners.last(), kKeywordsOperationsOwner) << "the owner whose cached pages go";
  EXPECT_EQ(state().operationMessage, "4 keywords retiradas");
  // A delete goes back to page 1, because the page that was shown may no longer exist with fewer
  // keywords.
  EXPECT_EQ(state().pageNumber, 1);
  EXPECT_EQ(research->keywordQueries.last().page, 1);
  EXPECT_TRUE(state().selectedIds.isEmpty());
}

// An empty list ends each bulk action before any request or state change. A failed action, by
// contrast, reports its error and keeps the selection, so the user can try again without picking
// the rows once more.
TEST_F(KeywordsOperationsTest, bulkActionsOnAnEmptyListDoNothingAndFailuresReportTheError) {
  show();
  const auto before = emitted.size();
  test::await(cubit->deleteSelected({}));
  test::await(cubit->copySelected({}, "c2", false, false, false));
  test::await(cubit->clearSelectedNotes({}));
  test::await(cubit->setTagOnSelection({}, "t1", true));
  EXPECT_TRUE(research->writes.isEmpty());
  EXPECT_EQ(emitted.size(), before);

  // The impact asks even for an empty selection, and changes no state.
  research->impactAnswer = Success{KeywordDeleteImpactBo{.keywords = 0}};
  EXPECT_EQ(test::await(cubit->selectedDeleteImpact({})), KeywordDeleteImpactBo{});
  EXPECT_EQ(research->writes, (QStringList{"impact "}));
  select({"k2"});
  research->impactAnswer = Failure{kRefused};
  const auto withSelection = emitted.size();
  // A failed impact returns no value, which the caller can tell from an impact of zero keywords.
  // It sets no error in the state, as the unchanged number of emitted states shows.
  EXPECT_FALSE(test::await(cubit->selectedDeleteImpact({"k2"})));
  EXPECT_EQ(emitted.size(), withSelection);

  research->deleteAnswer = Failure{kRefused};
  test::await(cubit->deleteSelected({"k2"}));
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::error);
  EXPECT_EQ(state().error, kRefused);
  EXPECT_EQ(state().selectedIds, (QStringList{"k2"}));
}

// A confirmation names its keywords when it opens; a reload (the assistant's write, a finished
// data update) may clear the selection behind it before the user answers.
TEST_F(KeywordsOperationsTest, aBulkActionActsOnTheKeywordsItNamesWhateverTheSelectionBecame) {
  show();
  research->relationsAnswer = Success{BatchKeywordResultBo{.affected = 2}};
  research->copyAnswer = Success{KeywordCopyResultBo{.added = 2}};
  research->clearNotesAnswer = Success{2};
  research->deleteAnswer = Success{BatchKeywordResultBo{.affected = 2}};
  research->impactAnswer = Success{KeywordDeleteImpactBo{.keywords = 2}};
  // The actions share one signature, so the loop can put each through the same sequence: select,
  // remember the uuids, reload, run. Every expected write names k3 before k1, the order in which
  // they were selected.
  const struct {
    const char* name;
    std::function<Task<void>(QStringList)> run;
    QString write;
  } cases[] = {
      {"tag", [this](QStringList uuids) { return cubit->setTagOnSelection(uuids, "t1", false); }, "relations t1 k3,k1 0"},
      {"copy", [this](QStringList uuids) { return cubit->copySelected(uuids, "c2", false, true, false); },
       "copy k3,k1 c2 010"},
      {"clear notes", [this](QStringList uuids) { return cubit->clearSelectedNotes(uuids); }, "clear-notes k3,k1"},
      {"impact",
       [this](QStringList uuids) -> Task<void> {
         // This action returns a value, so a small coroutine turns it into a Task<void> like the
         // others. A lambda coroutine reads its captures from the lambda object, which stays alive
         // here because the table of cases outlives each awaited run.
         const std::optional<KeywordDeleteImpactBo> impact = co_await cubit->selectedDeleteImpact(uuids);
         EXPECT_EQ(impact, KeywordDeleteImpactBo{.keywords = 2});
       },
       "impact k3,k1"},
      {"delete", [this](QStringList uuids) { return cubit->deleteSelected(uuids); }, "delete k3,k1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // select() toggles, so it has to start from an empty selection whatever the case before left
    // behind.
    cubit->clearSelection();
    select({"k3", "k1"});
    // This copy stands for the list a confirmation holds. The reload below empties
    // state().selectedIds, so an action that read the state instead would find nothing to act on.
    const QStringList named = state().selectedIds;
    test::await(cubit->refresh());
    ASSERT_TRUE(state().selectedIds.isEmpty()) << "the reload cleared the selection behind the dialog";
    test::await(c.run(named));
    EXPECT_EQ(research->writes.last(), c.write);
  }

  // Rows selected after the confirmation opened stay selected when the named ones are deleted.
  select({"k2"});
  research->keywordsGate.hold(true);  // the reload after the delete does not answer yet
  Task<void> deleting = cubit->deleteSelected({"k3", "k1"});
  // Checked while the reload is still held, since the page load that follows clears the selection
  // in any case. At this point the delete itself must have left k2 alone.
  EXPECT_EQ(state().selectedIds, (QStringList{"k2"}));
  research->keywordsGate.hold(false);
  test::await(std::move(deleting));
}

TEST_F(KeywordsOperationsTest, aPageLoadClearsTheSelection) {
  show();
  select({"k1", "k2"});
  // Selecting the visible rows adds those still missing and does not toggle: k1 and k2 stay
  // selected and k3 and k4 join them.
  cubit->selectVisible();
  EXPECT_EQ(state().selectedIds, (QStringList{"k1", "k2", "k3", "k4"}));
  test::await(cubit->refresh());
  EXPECT_TRUE(state().selectedIds.isEmpty());
  select({"k4"});
  cubit->clearSelection();
  EXPECT_TRUE(state().selectedIds.isEmpty());
  // The anchor goes with the selection. A later range selection would otherwise start from a row
  // the user no longer has selected.
  EXPECT_FALSE(state().selectionAnchor);
}

// ---- data-update jobs ----

TEST_F(KeywordsOperationsTest, aJobRunningThenCompletedIsPolledEveryTenSecondsThenStopsAndReloads) {
  show();
  analytics->updateAnswers = {Success{job("queued")}};
  // The answers are used in order, one for each poll: "running" for the poll sent right after the
  // request and "completed" for the one ten seconds later.
  analytics->jobAnswers = {Success{job("running")}, Success{job("completed")}};
  test::await(cubit->requestDataUpdate(UpdateScopeBo::context, true));
  // The words are context, scope, the keyword uuids and a final flag. There are two spaces in a
  // row because an update of the whole context names no keywords.
  EXPECT_EQ(analytics->callsOf("update"), (QStringList{"update c1 context  1"}));
  EXPECT_EQ(analytics->callsOf("job"), (QStringList{"job job-1 c1 ana@example.com"}));  // at once
  EXPECT_EQ(state().updateJob, job("running"));
  EXPECT_FALSE(state().operationMessage);  // a running job clears "Actualización en cola."
  const int loads = pageLoads();

  // Nine seconds bring no poll and the tenth does, which pins the interval from both sides.
  clock.advance(9s);
  EXPECT_EQ(analytics->callsOf("job").size(), 1);
  clock.advance(1s);
  EXPECT_EQ(analytics->callsOf("job").size(), 2);
  EXPECT_EQ(state().updateJob, job("completed"));
  EXPECT_EQ(state().updateStatus, DashboardUpdateStatus::loaded);
  EXPECT_EQ(state().operationMessage, "Actualización completada.");
  EXPECT_EQ(pageLoads(), loads + 1);
  clock.advance(60s);
  EXPECT_EQ(analytics->callsOf("job").size(), 2);
  // A finished job must leave no timer behind; one still pending would keep waking the holder for
  // a job that can no longer change.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(KeywordsOperationsTest, pollsThatTakeTwentyFiveSecondsNeverOverlap) {
  show();
  analytics->updateAnswers = {Success{job("queued")}};
  analytics->jobAnswers = {Success{job("running")}, Success{job("running")}, Success{job("completed")}};
  analytics->jobGate.hold(true);
  test::await(cubit->requestDataUpdate(UpdateScopeBo::context, false));
  // Each round lasts 30 s: the poll sent at 0 is answered at 25, and the tick at 30 sends the
  // next. That one is answered at 55 and the third goes out at 60, which gives the two gaps of 30
  // s checked below.
  for (int round = 0; round < 2; ++round) {
    for (int second = 0; second < 25; ++second) {
      clock.advance(1s);
      // Checked on every second, because an overlap could begin at a tick and be gone again by the
      // end of the round.
      EXPECT_LE(analytics->jobGate.waiting(), 1u);
    }
    analytics->jobGate.releaseNext();  // the poll answers 25 s after it was sent
    clock.advance(5s);
  }
  analytics->jobGate.hold(false);
  std::vector<Duration> pollTimes;
  for (int i = 0; i < analytics->calls.size(); ++i)
    if (analytics->calls[i].startsWith("job")) pollTimes.push_back(analytics->callTimes[i]);
  ASSERT_EQ(pollTimes.size(), 3u);
  EXPECT_EQ(pollTimes[1] - pollTimes[0], 30s);  // the ticks at 10 s and 20 s were skipped
  EXPECT_EQ(pollTimes[2] - pollTimes[1], 30s);
  EXPECT_EQ(state().updateJob, job("completed"));
}

// A request is refused in two situations: while another is still being sent, when no job is known
// yet, and while the shown job is active. Testing only for a job would let a quick second click
// through.
TEST_F(KeywordsOperationsTest, aSecondRequestWhileOneIsSentOrTheJobIsActiveDoesNothing) {
  show();
  analytics->updateAnswers = {Success{job("queued", "job-1", true)}};
  analytics->jobAnswers = {Success{job("queued")}};
  analytics->updateGate.hold(true);
  // With its first poll held, the job stays as the request returned it, so the message about the
  // duplicate is not yet replaced by what a poll reports.
  analytics->jobGate.hold(true);
  Task<void> first = cubit->requestDataUpdate(UpdateScopeBo::context, false);
  test::await(cubit->requestDataUpdate(UpdateScopeBo::context, false));  // being sent
  analytics->updateGate.hold(false);
  test::await(std::move(first));
  EXPECT_EQ(state().operationMessage, "La actualización ya estaba en cola.");
  test::await(cubit->requestDataUpdate(UpdateScopeBo::context, false));  // queued job shown
  EXPECT_EQ(analytics->callsOf("update").size(), 1);
  EXPECT_EQ(analytics->callsOf("job").size(), 1);  // the duplicate is polled like a new job
}

TEST_F(KeywordsOperationsTest, anUpdateOfTheSelectionNeedsOneAndSendsItInOrder) {
  show();
  // Without a selection this scope ends in an error before any request is made, rather than
  // sending an empty list of keywords.
  test::await(cubit->requestDataUpdate(UpdateScopeBo::keywords, false));
  EXPECT_EQ(state().updateStatus, DashboardUpdateStatus::error);
  EXPECT_EQ(state().operationMessage, "Selecciona al menos una keyword.");
  EXPECT_TRUE(analytics->callsOf("update").isEmpty());

  select({"k4", "k2"});
  analytics->updateAnswers = {Failure{kTimeout}};
  test::await(cubit->requestDataUpdate(UpdateScopeBo::keywords, false));
  EXPECT_EQ(analytics->callsOf("update"), (QStringList{"update c1 keywords k4,k2 0"}));
  EXPECT_EQ(state().updateStatus, DashboardUpdateStatus::error);
  EXPECT_EQ(state().error, kTimeout);
  // The service's own text becomes the message shown, and the same error is also kept in the state
  // for callers that need its code.
  EXPECT_EQ(state().operationMessage, kTimeout.message());
}

// One failed poll says nothing about the job itself, so it is reported but the timer goes on, and
// the next good answer puts the status back to loaded.
TEST_F(KeywordsOperationsTest, aFailedPollKeepsPollingAndACloseStopsIt) {
  show();
  analytics->updateAnswers = {Success{job("queued")}};
  analytics->jobAnswers = {Failure{kTimeout}, Success{job("running")}};
  test::await(cubit->requestDataUpdate(UpdateScopeBo::context, false));
  EXPECT_EQ(state().updateStatus, DashboardUpdateStatus::error);
  EXPECT_EQ(state().operationMessage, kTimeout.message());
  clock.advance(10s);
  EXPECT_EQ(state().updateStatus, DashboardUpdateStatus::loaded);
  EXPECT_EQ(state().updateJob, job("running"));
  cubit->close();
  // Closing removes the timer at once instead of letting it fire once more into a closed holder;
  // the 30 s that follow confirm it.
  EXPECT_EQ(clock.pendingTimers(), 0u);
  clock.advance(30s);
  EXPECT_EQ(analytics->callsOf("job").size(), 2);
}

// A job belongs to the context it was started in. Showing a context reads its stored job: a
// finished one is only displayed, while a running one is polled at once and then every ten
// seconds.
TEST_F(KeywordsOperationsTest, aStoredJobIsRestoredPerContextAndARunningOneResumesPolling) {
  analytics->storedJobs.insert("c1", Success{std::optional<UpdateJobBo>(job("completed", "old"))});
  analytics->storedJobs.insert("c2", Success{std::optional<UpdateJobBo>(job("running", "live"))});
  analytics->jobAnswers = {Success{job("running", "live")}};
  show("c1");
  EXPECT_EQ(state().updateJob, job("completed", "old"));
  EXPECT_TRUE(analytics->callsOf("job").isEmpty());

  show("c2");
  EXPECT_EQ(analytics->callsOf("job"), (QStringList{"job live c2 ana@example.com"}));
  clock.advance(10s);
  EXPECT_EQ(analytics->callsOf("job").size(), 2);

  // A context without a stored job shows none, and a request there is not refused.
  show("c3");
  EXPECT_FALSE(state().updateJob);
  EXPECT_EQ(state().updateStatus, DashboardUpdateStatus::idle);
  // The job of c2 is still running, but its timer must not outlive the switch to c3; otherwise its
  // answers would appear under the wrong context.
  clock.advance(30s);
  EXPECT_EQ(analytics->callsOf("job").size(), 2);
  analytics->updateAnswers = {Success{job("queued", "new")}};
  test::await(cubit->requestDataUpdate(UpdateScopeBo::context, false));
  EXPECT_EQ(analytics->callsOf("update"), (QStringList{"update c3 context  0"}));
}

TEST_F(KeywordsOperationsTest, aRestoreOrPollAnsweredAfterAQuickContextSwitchIsDropped) {
  analytics->storedJobs.insert("c1", Success{std::optional<UpdateJobBo>(job("running", "old"))});
  // The first load finishes although its stored job has not been read, so the test can switch to
  // c2 with both reads still open.
  analytics->storedGate.hold(true);
  show("c1");
  show("c2");
  analytics->storedGate.hold(false);  // both reads answer now; c1's is late
  // The late answer of c1 holds a running job. Accepting it would show that job under c2 and also
  // start polling it there.
  EXPECT_FALSE(state().updateJob);
  EXPECT_TRUE(analytics->callsOf("job").isEmpty());
  clock.advance(30s);
  EXPECT_TRUE(analytics->callsOf("job").isEmpty());

  // A poll of c2 that answers once c1 is shown again changes nothing and polls no more.
  analytics->updateAnswers = {Success{job("queued", "j2")}};
  analytics->jobAnswers = {Success{job("running", "j2")}};
  analytics->jobGate.hold(true);
  test::await(cubit->requestDataUpdate(UpdateScopeBo::context, false));
  // Without this, showing c1 again would restore its own running job and poll it, and the checks
  // below could not tell that job from the late answer for c2.
  analytics->storedJobs.clear();
  show("c1");
  analytics->jobGate.hold(false);
  EXPECT_FALSE(state().updateJob);
  EXPECT_EQ(state().updateStatus, DashboardUpdateStatus::idle);
  clock.advance(60s);
  // The only poll is the one sent for c2 before the switch. Its answer says "running", yet nothing
  // is sent after it.
  EXPECT_EQ(analytics->callsOf("job").size(), 1);
}

// The job was created on the server, but its answer belongs to c1. Under c2 it sets no job, starts
// no poll and leaves no timer, and the status is idle as soon as c2 is shown, so c2 is not blocked
// by a request it never made.
TEST_F(KeywordsOperationsTest, aRequestAnsweredAfterAContextSwitchIsDropped) {
  show("c1");
  analytics->updateAnswers = {Success{job("queued")}};
  analytics->updateGate.hold(true);
  Task<void> requesting = cubit->requestDataUpdate(UpdateScopeBo::context, false);
  show("c2");
  EXPECT_EQ(state().updateStatus, DashboardUpdateStatus::idle);
  analytics->updateGate.hold(false);
  test::await(std::move(requesting));
  EXPECT_FALSE(state().updateJob);
  EXPECT_TRUE(analytics->callsOf("job").isEmpty());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// ---- the dashboard ----

TEST_F(KeywordsOperationsTest, refreshDashboardAppliesOnlyTheNewestAnswerForATrackedApp) {
  // For a temporary app the refresh makes no dashboard request at all.
  show("c1", temporaryApp());
  const auto before = analytics->callsOf("dashboard").size();
  test::await(cubit->refreshDashboard());
  EXPECT_EQ(analytics->callsOf("dashboard").size(), before);

  show("c2");
  const KeywordDashboardBo nine = test::dashboardOf(9, kKeywordsNoon, test::kKeywordsPeriodDays);
  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Success{test::dashboardOf(9)}); };
  analytics->dashboardGate.hold(true);
  Task<void> older = cubit->refreshDashboard();
  Task<void> newer = cubit->refreshDashboard();
  // The first request is answered while the second still waits. Its figures are dropped even
  // though nothing newer has arrived, because the later request has already replaced it.
  analytics->dashboardGate.releaseNext();
  test::await(std::move(older));
  EXPECT_NE(state().dashboard, nine);  // superseded
  analytics->dashboardGate.hold(false);
  test::await(std::move(newer));
  EXPECT_EQ(state().dashboard, nine);
  EXPECT_FALSE(state().dashboardFromCache);
  EXPECT_FALSE(state().dashboardError);

  analytics->dashboardAnswer = nullptr;
  test::await(cubit->refreshDashboard());
  // A failed refresh sets only dashboardError and keeps the last good figures on screen.
  EXPECT_EQ(state().dashboardError, AppError::genericFailure());
  EXPECT_EQ(state().dashboard, nine);
}

// ---- opportunities ----

TEST_F(KeywordsOperationsTest, aTrackedCheckPagesThroughMatchesAndStopsAtTheLastPage) {
  show();
  // Pages 1 and 2 have 100 rows and page 3 has 50, which adds up to the count of 250. A search
  // without a match must therefore stop after the third page.
  research->keywordsAnswer = [](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
    QList<TrackedKeywordBo> rows;
    for (int i = 0; i < (q.page < 3 ? 100 : 50); ++i) rows << keywordRow(QString("p%1-%2").arg(q.page).arg(i));
    return Success{keywordPage(rows, 250, q.page, q.pageSize)};
  };
  const int before = pageLoads();
  EXPECT_EQ(test::await(cubit->opportunityIsTracked("c1", "foto editor", "kw-none")), false);
  ASSERT_EQ(pageLoads(), before + 3);
  for (int i = 0; i < 3; ++i) {
    const auto& query = research->keywordQueries[before + i];
    EXPECT_EQ(query.page, i + 1);
    EXPECT_EQ(query.pageSize, 100);
    EXPECT_EQ(query.ordering, KeywordSortBo::createdDesc);
    // The check searches with its own filter, so tags or text the user has set on the table cannot
    // hide a keyword that is tracked.
    EXPECT_EQ(query.filter, KeywordListFilter{.search = "foto editor"});
  }
  EXPECT_EQ(state().opportunityCheckStatus, KeywordOperationStatus::loaded);

  EXPECT_EQ(test::await(cubit->opportunityIsTracked("c1", "foto", "kw-p2-7")), true);
  // The match is on page 2, so this check adds two loads to the earlier three and leaves page 3
  // unread.
  EXPECT_EQ(pageLoads(), before + 5);

  const auto emittedBefore = emitted.size();
  // For a context that is not shown the answer is empty, not false: false would claim that the
  // keyword is not tracked, although nothing was asked.
  EXPECT_EQ(test::await(cubit->opportunityIsTracked("c9", "foto", "kw-p1-1")), std::nullopt);
  EXPECT_EQ(emitted.size(), emittedBefore);
  EXPECT_EQ(pageLoads(), before + 5);

  research->keywordsAnswer = nullptr;
  EXPECT_EQ(test::await(cubit->opportunityIsTracked("c1", "foto", "kw-x")), std::nullopt);
  EXPECT_EQ(state().opportunityCheckStatus, KeywordOperationStatus::error);
  EXPECT_EQ(state().error, AppError::genericFailure());
}

TEST_F(KeywordsOperationsTest, aTrackedCheckDroppedByAContextChangeEndsIdle) {
  show("c1");
  // Only the requests of c1 are held. Holding all of them would also block the page load of c2,
  // and show() could not finish.
  research->holdKeywordsOf("c1");
  Task<std::optional<bool>> checking = cubit->opportunityIsTracked("c1", "foto", "kw-1");
  EXPECT_EQ(state().opportunityCheckStatus, KeywordOperationStatus::loading);
  show("c2");
  research->keywordGates.value("c1")->hold(false);
  EXPECT_EQ(test::await(std::move(checking)), std::nullopt);
  // The dropped check must also end its loading status, or the new context would show a check that
  // nobody will ever finish.
  EXPECT_EQ(state().opportunityCheckStatus, KeywordOperationStatus::idle);
}

TEST_F(KeywordsOperationsTest, trackingAnOpportunityAddsTheKeywordOnceAtATime) {
  show();
  research->addAnswer = Success{BatchKeywordResultBo{.added = 1, .affected = 1}};
  research->writeGate.hold(true);
  Task<bool> tracking = cubit->trackOpportunity("c1", "foto");
  // The second call returns false while the first is still held, and the single recorded write
  // below proves that it was dropped and not queued.
  EXPECT_FALSE(test::await(cubit->trackOpportunity("c1", "otra")));  // one runs
  EXPECT_FALSE(test::await(cubit->trackOpportunity("c9", "foto")));  // not the context shown
  const int loads = pageLoads();
  research->writeGate.hold(false);
  EXPECT_TRUE(test::await(std::move(tracking)));
  EXPECT_EQ(research->writes, (QStringList{"add c1 foto ana@example.com"}));
  EXPECT_EQ(state().batchStatus, KeywordBatchStatus::loaded);
  EXPECT_EQ(pageLoads(), loads + 1);

  research->addAnswer = Success{BatchKeywordResultBo{.duplicate = 1}};
  // A duplicate counts as success: the keyword is already tracked, which is all the caller asked
  // for.
  EXPECT_TRUE(test::await(cubit->trackOpportunity("c1", "foto")));

  // The request itself succeeds, but its only keyword was rejected. The holder has to turn that
  // into a failure and build the error itself, as the service returned none.
  research->addAnswer = Success{BatchKeywordResultBo{.rejected = 1}};
  EXPECT_FALSE(test::await(cubit->trackOpportunity("c1", "foto")));
  EXPECT_EQ(state().batchStatus, KeywordBatchStatus::error);
  ASSERT_TRUE(state().error);
  EXPECT_EQ(state().error->code(), AppErrorCode::validation);
  EXPECT_EQ(state().error->message(),
            "No se pudo añadir esta keyword. Revisa los límites y permisos de tu cuenta e inténtalo de nuevo.");
  EXPECT_FALSE(state().error->retryable());
  EXPECT_EQ(state().batchResult, (BatchKeywordResultBo{.rejected = 1}));
}

// Only one tracking may run at a time, so one overtaken by a context change must give up its
// place. If its mark stayed set, every later attempt in c2 would be refused.
TEST_F(KeywordsOperationsTest, trackingDroppedByAContextChangeDoesNotBlockLaterTracking) {
  show("c1");
  research->addAnswer = Success{BatchKeywordResultBo{.added = 1}};
  research->writeGate.hold(true);
  Task<bool> tracking = cubit->trackOpportunity("c1", "foto");
  show("c2");
  EXPECT_EQ(state().batchStatus, KeywordBatchStatus::idle);
  research->writeGate.hold(false);
  // The service did add the keyword, but the result belongs to c1, so the caller gets false and
  // the batch status of c2 stays idle.
  EXPECT_FALSE(test::await(std::move(tracking)));
  EXPECT_EQ(state().batchStatus, KeywordBatchStatus::idle);
  EXPECT_TRUE(test::await(cubit->trackOpportunity("c2", "foto")));
}

// ---- the migration ----

KeywordMigrationPreviewBo migrationPreview(QList<MigrationContextPreviewBo> contexts) {
  // The two ids have to match what the tests expect to be sent: idea-1 is the temporary app shown
  // and app-9 the destination passed to previewMigration().
  return {.temporaryAppUuid = "idea-1", .destinationTrackedAppUuid = "app-9", .contexts = std::move(contexts)};
}

// A source without a destination and not compatible stands for a market the tracked app lacks;
// createMigrationMarket() is the step that can supply it.
MigrationContextPreviewBo source(QString uuid, QString storefront, std::optional<QString> destination, bool compatible,
                                 QString platform = "ios") {
  return {.sourceContextUuid = std::move(uuid), .storefront = std::move(storefront), .platform = std::move(platform),
          .keywordCount = 3, .destinationContextUuid = std::move(destination), .compatible = compatible};
}

TEST_F(KeywordsOperationsTest, aPreviewThenAMigrationReportsItsCounts) {
  show("c1", publishedApp());
  // The published app is refused before any request, since only a temporary app can be migrated.
  EXPECT_FALSE(test::await(cubit->previewMigration("app-9")));  // not a temporary app
  EXPECT_TRUE(research->writes.isEmpty());

  show("t1", temporaryApp());
  const auto preview = migrationPreview({source("t1", "us", "d1", true), source("t2", "es", "d2", true),
                                         source("t3", "mx", std::nullopt, false)});
  research->previewAnswers = {Success{preview}};
  EXPECT_EQ(test::await(cubit->previewMigration("app-9")), preview);
  EXPECT_EQ(research->writes, (QStringList{"preview idea-1 app-9"}));
  EXPECT_EQ(state().migrationStatus, KeywordMigrationStatus::preview);

  research->migrateAnswer = Success{KeywordMigrationResultBo{.added = 10, .duplicate = 2, .rejected = 1}};
  // The mapping needs both conditions: t1 is compatible but not chosen, t3 is chosen but has no
  // destination, so only t2 to d2 is sent. The two flags are recorded as 10.
  EXPECT_TRUE(test::await(cubit->migratePreview(true, false, QSet<QString>{"t2", "t3"})));
  EXPECT_EQ(research->writes.last(), "migrate idea-1 app-9 ana@example.com 10");
  EXPECT_EQ(research->migrationMappings,
            (QList<KeywordMigrationMappingBo>{{.sourceContextUuid = "t2", .destinationContextUuid = "d2"}}));
  EXPECT_EQ(state().migrationStatus, KeywordMigrationStatus::loaded);
  EXPECT_EQ(state().operationMessage,
            "10 keywords migradas; 2 ya existían; 1 rechazadas. La app temporal se conserva.");
}

// Every refusal here is decided from the preview already held, without asking the service or
// emitting a state, so the preview on screen stays usable.
TEST_F(KeywordsOperationsTest, migrationStepsRefuseWithoutARequestWhereTheyDoNotApply) {
  show("t1", temporaryApp());
  EXPECT_FALSE(test::await(cubit->createMigrationMarket("t1")));  // no preview
  research->previewAnswers = {Success{migrationPreview({source("t1", "us", "d1", true),
                                                        source("t2", "es", std::nullopt, false, "android"),
                                                        source("t3", "mx", std::nullopt, false)})}};
  test::await(cubit->previewMigration("app-9"));
  research->writes.clear();
  const auto before = emitted.size();
  EXPECT_FALSE(test::await(cubit->createMigrationMarket("t1")));  // already compatible
  EXPECT_FALSE(test::await(cubit->createMigrationMarket("t2")));  // not "ios"
  EXPECT_FALSE(test::await(cubit->createMigrationMarket("nope")));
  // The set names only t3, which is not compatible. With nothing left to map, the step stops
  // instead of sending a migration with no contexts.
  EXPECT_FALSE(test::await(cubit->migratePreview(false, false, QSet<QString>{"t3"})));  // nothing compatible kept
  EXPECT_TRUE(research->writes.isEmpty());
  EXPECT_TRUE(research->calls.filter("create").isEmpty());
  EXPECT_EQ(emitted.size(), before);
}

TEST_F(KeywordsOperationsTest, aCreatedMarketPreviewsAgainAndFailuresEndInError) {
  show("t1", temporaryApp());
  const auto first = migrationPreview({source("t3", "mx", std::nullopt, false)});
  const auto second = migrationPreview({source("t3", "mx", "d3", true)});
  // The second answer is for the preview that createMigrationMarket() requests on its own; there
  // t3 has the destination d3 and is compatible.
  research->previewAnswers = {Success{first}, Success{second}};
  test::await(cubit->previewMigration("app-9"));
  research->createAnswers.push_back(Success{test::contextBo("d3")});
  EXPECT_TRUE(test::await(cubit->createMigrationMarket("t3")));
  EXPECT_EQ(research->calls.filter("create"), (QStringList{"create tracked app-9 mx"}));
  EXPECT_EQ(state().migrationPreview, second);

  research->migrateAnswer = Failure{kRefused};
  // Without a set of chosen contexts the compatible ones are taken, so this request does reach the
  // service and fails there, unlike the refusals that return before sending.
  EXPECT_FALSE(test::await(cubit->migratePreview(false, false, std::nullopt)));
  EXPECT_EQ(state().migrationStatus, KeywordMigrationStatus::error);
  EXPECT_EQ(state().error, kRefused);
  EXPECT_EQ(state().operationMessage, kRefused.message());

  research->previewAnswers = {Failure{kRefused}};
  EXPECT_FALSE(test::await(cubit->previewMigration("app-9")));
  EXPECT_EQ(state().migrationStatus, KeywordMigrationStatus::error);
  // A failed preview also removes the earlier one, so a migration cannot be started from figures
  // that were not confirmed for this attempt.
  EXPECT_FALSE(state().migrationPreview);
}

// The preview and the running migration belong to the item shown. When another temporary app takes
// its place, the late success is dropped: it returns false and reports no counts, and the new item
// starts with no preview.
TEST_F(KeywordsOperationsTest, aMigrationStepDroppedBecauseTheItemChangedLeavesTheMigrationIdle) {
  show("t1", temporaryApp());
  research->previewAnswers = {Success{migrationPreview({source("t1", "us", "d1", true)})}};
  test::await(cubit->previewMigration("app-9"));
  research->migrateAnswer = Success{KeywordMigrationResultBo{.added = 1}};
  research->writeGate.hold(true);
  Task<bool> migrating = cubit->migratePreview(false, false, std::nullopt);
  EXPECT_EQ(state().migrationStatus, KeywordMigrationStatus::loading);
  show("u1", temporaryApp("idea-2"));
  research->writeGate.hold(false);
  EXPECT_FALSE(test::await(std::move(migrating)));
  EXPECT_EQ(state().migrationStatus, KeywordMigrationStatus::idle);
  EXPECT_FALSE(state().migrationPreview);
  EXPECT_FALSE(state().operationMessage);
}

}  // namespace
}  // namespace qv
