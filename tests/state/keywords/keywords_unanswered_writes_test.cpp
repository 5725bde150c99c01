// Tag edits and a bulk delete whose answer never came (a time-out, a connection cut) may have
// landed, and a retry of one that did meets "already exists" or finds nothing left: the holder
// reads what the server holds, shows it, and says what happened instead of inviting a wrong retry.
// A tag given or taken away, or notes cleared, without an answer reads the rows again.
#include "state/keywords/keywords_cubit.h"

#include "state/keywords/keywords_transitions.h"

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
#include <optional>

namespace qv {
namespace {

using namespace std::chrono_literals;

// The cubit is built with this owner and keptName looks drafts up under it, so a kept name is
// found only while both use the same value.
const QString kUnansweredOwner = QStringLiteral("ana@example.com");

// A failure as the HTTP layer maps it, with the transport's evidence.
AppError transportFailure(AppErrorCode code, const char* transport) {
  // The message, the retryable flag and the exception type are the same for each failure built
  // here. Only the code and the transport text vary, so a difference in what the cubit does must
  // come from one of those two.
  return AppError(AppErrorFields{.code = code,
                                 .message = QStringLiteral("El servicio está tardando en responder."),
                                 .retryable = true,
                                 .diagnostics = ErrorDiagnostics{.exceptionType = QStringLiteral("HttpFailure"),
                                                                 .transportType = QString::fromLatin1(transport)}});
}
// This shares its code with kNeverConnected and differs only in the transport text. The code alone
// therefore cannot tell a request that may have landed from one that never left, and the cases
// below expect opposite behaviour for the two.
const AppError kUnansweredTimeout = transportFailure(AppErrorCode::serviceUnavailable, "receiveTimeout");
const AppError kUnansweredCut = transportFailure(AppErrorCode::offline, "connectionError");
const AppError kNeverConnected = transportFailure(AppErrorCode::serviceUnavailable, "connectionTimeout");
// A definite answer from the server, yet it still leads to a new read of the list in the creation
// cases, because the name may be taken by an earlier attempt of the same user.
const AppError kNameTaken(AppErrorCode::duplicate, "Ya existe una etiqueta con ese nombre.", false);
const AppError kTagGone(AppErrorCode::notFound, "No existe esa etiqueta.", false);
const AppError kNameInvalid(AppErrorCode::validation, "Revisa el nombre.", false);

// The default colour is the one the creation tests pass to createTag, so a listed "brand" matches
// the tag asked for in colour as well as in name.
UserTagBo unansweredTag(const char* uuid, const char* name, const char* color = "chart.blue") {
  return {.uuid = QString::fromLatin1(uuid), .name = QString::fromLatin1(name), .color = QString::fromLatin1(color)};
}

class KeywordsUnansweredWrites : public ::testing::Test {
 protected:
  // Leaves each test with a loaded cubit: four keyword rows and the single tag "alpha". The
  // scripted answers are set before loadFor because the load reads them. That load also counts as
  // a read of tags and rows, which is why the tests compare counts with a value taken beforehand.
  KeywordsUnansweredWrites() {
    cubit = new KeywordsCubit(research, analytics, preferences, kUnansweredOwner, clock, clock);
    cubit->setDraftStore(drafts);
    QObject::connect(cubit.data(), &CubitBase::changed, [this] { ++emitted; });
    answerRows({"k1", "k2", "k3", "k4"});
    research->tagsAnswer = Success{QList<UserTagBo>{unansweredTag("t1", "alpha")}};
    test::await(cubit->loadFor(test::marketContext("c1"), test::kKeywordsNoon - 24h * 29, test::publishedApp(),
                               test::kKeywordsNoon));
  }
  // The QPointer turns null if the cubit has already been destroyed, and deleting null does
  // nothing, so this cannot delete it twice.
  ~KeywordsUnansweredWrites() override { delete cubit.data(); }

  // Scripts the rows for later reads; a read already made is not affected. The count is handed on
  // to the page builder, and a test passes it when it needs a total larger than the rows listed,
  // such as 120 for four rows.
  void answerRows(const QStringList& uuids, int count = -1) {
    QList<TrackedKeywordBo> rows;
    for (const QString& uuid : uuids) rows << test::keywordRow(uuid);
    // The rows and the count are captured by copy, since the scripted answer is called long after
    // this method has returned. The page and its size come from the query, so the answer fits
    // whichever page is asked for.
    research->keywordsAnswer = [rows, count](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{test::keywordPage(rows, count, q.page, q.pageSize)};
    };
  }
  // Gives the name kept under a draft key for this owner, or nothing when none is kept. The key
  // tells a new tag's name from the rename of a given tag.
  std::optional<QString> keptName(const QString& key) { return test::await(drafts->take(kUnansweredOwner, key)); }
  const KeywordsState& state() const { return cubit->state(); }

  // Members are initialised in the order they are declared. The clock has to stay first because
  // the analytics fake, the cache and the draft store are built from it, just as the preference
  // store has to precede the preferences.
  VirtualClock clock;
  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  std::shared_ptr<test::ScriptedAnalyticsService> analytics = std::make_shared<test::ScriptedAnalyticsService>(clock);
  std::shared_ptr<test::FakePreferenceStore> store = test::FakePreferenceStore::create();
  std::shared_ptr<SharedPreferencesDesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  std::shared_ptr<DraftStore> drafts =
      std::make_shared<DraftStore>(std::make_shared<test::MemoryLocalCacheService>(clock), clock);
  QPointer<KeywordsCubit> cubit;
  int emitted = 0;
};

// ---- creating a tag ----

struct UnansweredCreation {
  const char* name;
  AppError failure;
  std::optional<QList<UserTagBo>> server;  // the list read afterwards; none: that read fails too
  // Expected:
  bool readAgain;
  // The status once createTag has finished. In this table "loaded" goes with a tag that turned out
  // to be on the server, and "error" with one that is absent, refused or could not be checked.
  KeywordOperationStatus status;
  bool errorShown;  // the failure reaches the error toast
  std::optional<QString> message;
  bool listed;  // a tag of the name typed is in the list shown
};
// GoogleTest finds this function by its name and uses it to print the parameter, so a failure
// shows the case's name instead of the raw bytes of the struct.
void PrintTo(const UnansweredCreation& c, std::ostream* os) { *os << c.name; }

class KeywordsUnansweredCreation : public KeywordsUnansweredWrites,
                                   public ::testing::WithParamInterface<UnansweredCreation> {};

// Scripts the creation's failure and the list that a following read would give, creates "brand",
// then checks the number of reads, the message, the list shown and the draft.
TEST_P(KeywordsUnansweredCreation, theListIsReadAgainAndTheMessageSaysWhatItShows) {
  const UnansweredCreation& c = GetParam();
  // The fixture's load has already read the tags, so the check needs the difference and not the
  // total.
  const int readsBefore = research->tagCalls;
  research->createTagAnswer = Failure{c.failure};
  // Both branches are converted to the same Result type, because a Success and a Failure have no
  // common type for the conditional to yield. A case without a server list makes the second read
  // fail with a generic error, which differs from the creation's own failure.
  research->tagsAnswer = c.server ? Result<QList<UserTagBo>>(Success{*c.server})
                                  : Result<QList<UserTagBo>>(Failure{AppError::genericFailure()});
  test::await(cubit->createTag("brand", "chart.blue"));

  // One read at most: a list that cannot be read is not asked for again, and a refusal or a
  // connection never made leads to no read at all.
  EXPECT_EQ(research->tagCalls - readsBefore, c.readAgain ? 1 : 0);
  EXPECT_EQ(state().operationStatus, c.status);
  EXPECT_EQ(state().error.has_value(), c.errorShown);
  // When the list read fails too, the error shown is still that of the creation and not the
  // generic one from the read.
  if (c.errorShown) EXPECT_EQ(state().error, c.failure);
  EXPECT_EQ(state().operationMessage, c.message);
  // Case is ignored because the name typed is "brand" while one case has "Brand" on the server,
  // and that tag has to count as the one asked for.
  const bool listed = std::any_of(state().tags.cbegin(), state().tags.cend(), [](const UserTagBo& tag) {
    return tag.name.compare(QStringLiteral("brand"), Qt::CaseInsensitive) == 0;
  });
  EXPECT_EQ(listed, c.listed);
  if (c.readAgain && c.server) EXPECT_EQ(state().tags, tagsSortedByName(*c.server)) << "the list as the server has it";
  // The name typed is kept for the next opening until the server is known to hold it.
  EXPECT_EQ(keptName(KeywordsCubit::tagNameDraftKey(std::nullopt)).has_value(), !c.listed);
}

// The new tag has a uuid the fixture never loaded, so it can reach the state only through the
// second read.
const QList<UserTagBo> kWithBrand{unansweredTag("t1", "alpha"), unansweredTag("t9", "brand")};
// Differs from the list above only in the capital letter. The message expected for it quotes
// "Brand", the server's spelling, and not the text typed.
const QList<UserTagBo> kWithOtherCase{unansweredTag("t1", "alpha"), unansweredTag("t9", "Brand")};
// Holds "beta", which was not loaded before. The state has to show it even though the creation
// failed, which proves the list read replaced the old one.
const QList<UserTagBo> kWithoutBrand{unansweredTag("t1", "alpha"), unansweredTag("t2", "beta")};

INSTANTIATE_TEST_SUITE_P(
    KeywordsTags, KeywordsUnansweredCreation,
    ::testing::Values(
        UnansweredCreation{"timedOutAndStored", kUnansweredTimeout, kWithBrand, true, KeywordOperationStatus::loaded,
                           false, "La etiqueta «brand» se creó, aunque el servidor no llegó a confirmarlo.", true},
        UnansweredCreation{"cutAndStored", kUnansweredCut, kWithBrand, true, KeywordOperationStatus::loaded, false,
                           "La etiqueta «brand» se creó, aunque el servidor no llegó a confirmarlo.", true},
        UnansweredCreation{"timedOutAndNotStored", kUnansweredTimeout, kWithoutBrand, true,
                           KeywordOperationStatus::error, false,
                           "El servidor no llegó a responder y la etiqueta «brand» no aparece en la lista. Si no "
                           "aparece en unos segundos, vuelve a crearla.",
                           false},
        UnansweredCreation{"timedOutAndTheListUnreadable", kUnansweredTimeout, std::nullopt, true,
                           KeywordOperationStatus::error, true,
                           "No se pudo comprobar si la etiqueta «brand» se creó. Actualiza la lista antes de volver a "
                           "crearla.",
                           false},
        // A retry of a creation that landed after its time-out.
        UnansweredCreation{"nameTakenAndListed", kNameTaken, kWithOtherCase, true, KeywordOperationStatus::loaded,
                           false, "La etiqueta «Brand» ya existía; ya aparece en la lista.", true},
        UnansweredCreation{"nameTakenAndTheListUnreadable", kNameTaken, std::nullopt, true,
                           KeywordOperationStatus::error, true,
                           "Ya existe una etiqueta «brand», pero no se pudo cargar la lista de etiquetas.", false},
        // Failures that say the tag was not stored read nothing.
        UnansweredCreation{"refused", kNameInvalid, kWithBrand, false, KeywordOperationStatus::error, true,
                           std::nullopt, false},
        UnansweredCreation{"neverConnected", kNeverConnected, kWithBrand, false, KeywordOperationStatus::error, true,
                           std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Three edits run on one cubit, each starting from the state the last one left: a rename that
// landed, a rename that did not, and a delete that finds its tag already gone.
TEST_F(KeywordsUnansweredWrites, aRenameOrDeleteThatLandedWithoutAnAnswerEndsAsDone) {
  // Filtering by the tag makes the rows depend on it and gives the delete at the end something to
  // remove from the filter.
  test::await(cubit->setTagFilter("t1", false));
  ASSERT_EQ(state().includeTagIds, (QStringList{"t1"}));
  // Taken after the filter was set, since that reads rows as well.
  const int pages = research->keywordQueries.size();

  // Renamed though the answer never came.
  research->updateTagAnswer = Failure{kUnansweredTimeout};
  research->tagsAnswer = Success{QList<UserTagBo>{unansweredTag("t1", "Alfa", "chart.green")}};
  // The name is typed with a leading space while the server holds "Alfa". The rename is recognised
  // as done only if the two are compared without that space.
  test::await(cubit->updateTag("t1", " Alfa", "chart.green"));
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loaded);
  // The message is the plain one for an update, with no mention of the missing answer, unlike a
  // creation whose answer was lost.
  EXPECT_EQ(state().operationMessage, QStringLiteral("Etiqueta actualizada"));
  EXPECT_FALSE(state().error);
  EXPECT_EQ(research->keywordQueries.size(), pages + 1) << "the rows show the new name";
  EXPECT_FALSE(keptName(KeywordsCubit::tagNameDraftKey(QStringLiteral("t1"))));

  // Not renamed: the server's name stays, with the failure.
  research->tagsAnswer = Success{QList<UserTagBo>{unansweredTag("t1", "Alfa", "chart.green")}};
  // The update still answers with the time-out set above. The list read afterwards has "Alfa" and
  // not "Beta", so the comparison fails and the edit ends as an error.
  test::await(cubit->updateTag("t1", "Beta", "chart.green"));
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::error);
  EXPECT_EQ(state().error, kUnansweredTimeout);
  EXPECT_EQ(state().tags, (QList<UserTagBo>{unansweredTag("t1", "Alfa", "chart.green")}));
  // The draft holds the name that did not land, under the tag's own uuid, so the user's text
  // survives although the list shows the server's name.
  EXPECT_EQ(keptName(KeywordsCubit::tagNameDraftKey(QStringLiteral("t1"))), QStringLiteral("Beta"));

  // A delete whose retry finds the tag gone: deleted, and out of the filter.
  research->deleteTagAnswer = Failure{kTagGone};
  // The empty list confirms what the "not found" answer said. Together they turn the failure into
  // a finished delete.
  research->tagsAnswer = Success{QList<UserTagBo>{}};
  test::await(cubit->deleteTag("t1"));
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loaded);
  EXPECT_EQ(state().operationMessage, QStringLiteral("Etiqueta eliminada"));
  EXPECT_TRUE(state().includeTagIds.isEmpty());
  EXPECT_TRUE(state().tags.isEmpty());
  // Checks the query itself: clearing the filter in the state is not enough if the rows are still
  // asked for by a tag that no longer exists.
  EXPECT_TRUE(research->keywordQueries.last().filter.includeTags.isEmpty());
}

TEST_F(KeywordsUnansweredWrites, theEditStaysLoadingWhileItsListIsReadAgain) {
  research->createTagAnswer = Failure{kUnansweredTimeout};
  // Holds back the second read of the tags, so the test can look at the state between the
  // creation's failure and the outcome.
  research->tagsGate.hold(true);
  Task<void> creating = cubit->createTag("brand", "chart.blue");
  // The task has run up to the held read without being awaited. If this count were not 1, the
  // checks below would look at the wrong moment.
  ASSERT_EQ(research->tagsGate.waiting(), 1u);
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loading) << "no second creation meanwhile";
  // Awaited to its end while the gate is still closed, so this second call has to return without
  // reading the tags itself; otherwise the test would hang here.
  test::await(cubit->createTag("brand", "chart.blue"));
  EXPECT_EQ(research->writes.filter(QStringLiteral("create-tag")).size(), 1);
  // Set before the gate opens, so the waiting read finds "brand" and the first creation can end as
  // done.
  research->tagsAnswer = Success{kWithBrand};
  research->tagsGate.hold(false);
  test::await(std::move(creating));
  EXPECT_EQ(state().operationStatus, KeywordOperationStatus::loaded);
}

// ---- no longer tracking the selection ----

struct UnansweredDelete {
  const char* name;
  std::optional<int> remaining;  // of the three asked, per the server afterwards; none: unreadable
  // Expected:
  KeywordOperationStatus status;
  bool errorShown;
  QString message;
  // Page 1 when the whole set went, since the current page may no longer exist, and otherwise page
  // 2, where the user was.
  int reloadedPage;
  QStringList selectedAfter;  // before the reload
};
void PrintTo(const UnansweredDelete& c, std::ostream* os) { *os << c.name; }

class KeywordsUnansweredDelete : public KeywordsUnansweredWrites,
                                 public ::testing::WithParamInterface<UnansweredDelete> {};

// Selects four keywords, asks to delete three and loses the answer. The count of those three that
// the server still tracks then decides the message, the selection and the page read again.
TEST_P(KeywordsUnansweredDelete, whatTheServerStillTracksSaysWhatWent) {
  const UnansweredDelete& c = GetParam();
  // A total of 120 gives the list a second page; with the four rows alone, going to page 2 would
  // have nowhere to go.
  answerRows({"k1", "k2", "k3", "k4"}, 120);
  test::await(cubit->refresh());
  test::await(cubit->goToPage(2));
  ASSERT_EQ(state().pageNumber, 2);
  // One more keyword is selected than will be deleted. Whether "k4" stays selected shows that only
  // the keywords asked for are dropped.
  for (const char* uuid : {"k1", "k2", "k3", "k4"}) cubit->toggleSelection(QString::fromLatin1(uuid));
  research->deleteAnswer = Failure{kUnansweredTimeout};
  // For the unreadable case the impact answer is left as the fake has it, and that case expects it
  // to count as not having been read.
  if (c.remaining) research->impactAnswer = Success{KeywordDeleteImpactBo{.keywords = *c.remaining}};
  std::optional<KeywordsState> settled;
  // Keeps the first state that carries a message. The reload that follows can change the
  // selection, so the state at the end would not show what was decided before it.
  QObject::connect(cubit.data(), &CubitBase::changed, cubit.data(), [&] {
    if (!settled && cubit->state().operationMessage) settled = cubit->state();
  });
  const int pages = research->keywordQueries.size();

  test::await(cubit->deleteSelected({"k1", "k2", "k3"}));
  // The order matters: the impact is asked after the delete and for the same three keywords, as a
  // count taken earlier would say nothing about what went.
  EXPECT_EQ(research->writes.mid(research->writes.size() - 2),
            (QStringList{"delete k1,k2,k3", "impact k1,k2,k3"}));
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->operationStatus, c.status);
  EXPECT_EQ(settled->error.has_value(), c.errorShown);
  EXPECT_EQ(settled->operationMessage, c.message);
  EXPECT_EQ(settled->selectedIds, c.selectedAfter);
  ASSERT_EQ(research->keywordQueries.size(), pages + 1) << "the page is read again";
  EXPECT_EQ(research->keywordQueries.last().page, c.reloadedPage);
}

// The number gone is the three asked less those remaining: 3 - 0 = 3 in the first case and 3 - 1 =
// 2 in the third. Only a full removal drops the three from the selection. With 1 left the count
// does not say which one, so all four stay selected.
INSTANTIATE_TEST_SUITE_P(
    KeywordsBulk, KeywordsUnansweredDelete,
    ::testing::Values(
        UnansweredDelete{"allWent", 0, KeywordOperationStatus::loaded, false,
                         "El servidor no llegó a responder, pero se retiraron las 3 keywords.", 1, {"k4"}},
        UnansweredDelete{"noneWent", 3, KeywordOperationStatus::error, false,
                         "El servidor no llegó a responder y las 3 keywords siguen en la lista; puede que se "
                         "retiren en unos segundos.",
                         2, {"k1", "k2", "k3", "k4"}},
        UnansweredDelete{"someWent", 1, KeywordOperationStatus::error, false,
                         "El servidor no llegó a responder: se retiraron 2 de las 3 keywords y 1 sigue en la lista.",
                         2, {"k1", "k2", "k3", "k4"}},
        UnansweredDelete{"unreadable", std::nullopt, KeywordOperationStatus::error, true,
                         "No se pudo comprobar si se retiraron las keywords: revisa la lista antes de volver a "
                         "intentarlo.",
                         2, {"k1", "k2", "k3", "k4"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The connection was never made, so nothing can have been deleted. The delete stays the last
// write, with no impact asked, and the rows are not read again.
TEST_F(KeywordsUnansweredWrites, aDeleteThatFailedOtherwiseAsksNothingMore) {
  cubit->toggleSelection(QStringLiteral("k1"));
  research->deleteAnswer = Failure{kNeverConnected};
  const int pages = research->keywordQueries.size();
  test::await(cubit->deleteSelected({"k1"}));
  EXPECT_EQ(research->writes.last(), QStringLiteral("delete k1"));
  EXPECT_EQ(state().error, kNeverConnected);
  EXPECT_EQ(research->keywordQueries.size(), pages);
}

// Calls keywordsAlreadyGone directly, first with one keyword and then with two, which covers the
// singular and the plural message.
TEST_F(KeywordsUnansweredWrites, keywordsAlreadyGoneAreSaidSoAndThePageIsReadAgain) {
  for (const auto& [asked, message] : std::initializer_list<std::pair<QStringList, QString>>{
           {{"k2"}, "La keyword seleccionada ya no se seguía."},
           {{"k1", "k3"}, "Las 2 keywords seleccionadas ya no se seguían."}}) {
    SCOPED_TRACE(message.toStdString());
    for (const QString& uuid : asked) cubit->toggleSelection(uuid);
    // Toggling selects "k4" in both rounds only because the reload at the end of the first round
    // leaves the selection empty. Were it still selected, this would take it out and the check on
    // the selection would fail.
    cubit->toggleSelection(QStringLiteral("k4"));
    std::optional<KeywordsState> said;
    const auto listening = QObject::connect(cubit.data(), &CubitBase::changed, cubit.data(), [&] {
      if (!said && cubit->state().operationMessage) said = cubit->state();
    });
    const int pages = research->keywordQueries.size();
    const qsizetype writes = research->writes.size();
    test::await(cubit->keywordsAlreadyGone(asked));
    // The listener refers to a variable of this round, so it has to be gone before the next round
    // begins.
    QObject::disconnect(listening);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->operationStatus, KeywordOperationStatus::loaded);
    EXPECT_EQ(said->operationMessage, message);
    EXPECT_EQ(said->selectedIds, (QStringList{"k4"})) << "the others stay selected until the page comes";
    EXPECT_EQ(research->keywordQueries.size(), pages + 1);
    EXPECT_EQ(research->writes.size(), writes) << "nothing is written";
  }
}

TEST_F(KeywordsUnansweredWrites, aTagOnRowsOrNotesClearedWithoutAnAnswerReadTheRowsAgain) {
  // Each write is kept as a function and not as a task, because it is run anew for each of the
  // three failures.
  struct RowsWrite {
    const char* name;
    std::function<Task<void>()> write;
  };
  const RowsWrite writes[] = {
      {"a tag on one keyword", [this] { return cubit->setTagOnKeyword("k1", "t1", true); }},
      {"a tag on the selection", [this] { return cubit->setTagOnSelection({"k1", "k2"}, "t1", false); }},
      {"notes cleared", [this] { return cubit->clearSelectedNotes({"k1", "k2"}); }},
  };
  for (const RowsWrite& write : writes) {
    // Three writes and three failures make nine rounds. Only the two failures that leave the
    // outcome open expect the rows to be read again.
    for (const auto& [failure, readAgain] :
         {std::pair{kUnansweredTimeout, true}, std::pair{kUnansweredCut, true}, std::pair{kNeverConnected, false}}) {
      // The transport text goes into the trace because two of the failures share a code and could
      // not be told apart by it.
      SCOPED_TRACE(std::string(write.name) + " " + failure.diagnostics()->transportType->toStdString());
      // Both answers fail in the same way, so the loop does not need to know which of the two
      // calls a given write makes.
      research->relationsAnswer = Failure{failure};
      research->clearNotesAnswer = Failure{failure};
      // The server's rows, as the write may have left them.
      QList<TrackedKeywordBo> server{test::keywordRow("k1").copyWith({.note = QStringLiteral("otra")}),
                                     test::keywordRow("k2")};
      research->keywordsAnswer = [server](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
        return Success{test::keywordPage(server, -1, q.page, q.pageSize)};
      };
      const int pages = research->keywordQueries.size();
      bool told = false;
      // Watches for the failure during the write, as the reload comes after it and the last state
      // alone would not prove the error was shown.
      const auto listening = QObject::connect(cubit.data(), &CubitBase::changed, cubit.data(),
                                              [&, failure = failure] { told |= state().error == failure; });
      test::await(write.write());
      QObject::disconnect(listening);
      EXPECT_TRUE(told);
      EXPECT_EQ(state().operationStatus, KeywordOperationStatus::error);
      EXPECT_EQ(research->keywordQueries.size(), pages + (readAgain ? 1 : 0));
      // The first row carries the note "otra", which the loaded rows did not have, so equality
      // proves the page shows the server's rows and not the earlier ones with a local change.
      if (readAgain) EXPECT_EQ(state().page->items, server);
      // Puts the four original rows back and reads them, so the next round starts from rows that
      // differ from its server rows. Its page count is taken after this read.
      answerRows({"k1", "k2", "k3", "k4"});
      test::await(cubit->refresh());
    }
  }
}

}  // namespace
}  // namespace qv
