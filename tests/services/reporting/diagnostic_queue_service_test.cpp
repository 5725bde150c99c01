// The persistent error-report queue against a fake backend: batches, back-off and "Retry-After",
// reports the backend refuses for good, owners and sessions, limits, damaged stored values and
// the flush timer.
#include "services/reporting/diagnostic_queue_service.h"

#include "entities/reporting/diagnostic_queue_entry.h"
#include "reporting_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::kErrorsPath;
using test::kQueueKey;
using test::payload;

// Drives the persistent queue through whole passes and compares what it returned, what the backend
// received and what is left in the store. Tests put entries in by seeding the stored list or by
// enqueueing, run a pass with flush() or the fake clock's timer, then read the list back. The
// fixture's owner, session generation and clock are shared with the queue, so changing them in
// mid-call plays a sign-out or the passing of time. Opening the queue already starts a pass, which
// is why most tests seed first. Expected entries are built whole, so an unexpected change to any
// field shows.
Json queuedEntry(const QString& id, std::optional<QString> owner = QStringLiteral("42"), std::int64_t next = 0,
           int attempts = 0, bool blocked = false) {
  return DiagnosticQueueEntry{.id = id, .owner = owner, .report = std::nullopt, .payload = payload(id),
                              .attempts = attempts, .next = next, .blocked = blocked}
      .toJson();
}

// Awaits the call and turns its exception into text. A call that succeeds gives a marker text, so
// a test expecting a certain message fails on a missing exception as well.
QString failureMessage(Task<void> call) {
  try {
    test::await(std::move(call));
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
  return QStringLiteral("(no failure)");
}

struct QueueTest : test::ReportingFixture {
  // The stored entry with this id.
  Json storedEntry(const QString& id) const {
    // The same id can be stored for two owners; the first one in stored order is returned.
    for (const Json& e : stored()) {
      if (e["id"] == id.toStdString()) return e;
    }
    // A missing entry gives null, which equals no expected entry, so a report lost by mistake
    // fails the comparison.
    return Json();
  }
  QStringList storedIds() const {
    QStringList ids;
    for (const Json& e : stored()) ids << QString::fromStdString(e["id"].get<std::string>());
    return ids;
  }
};

// Six reports need two passes: the first takes r1 to r5, the second the remaining r6. The numbers
// in the results are the report ids the fake backend hands out, counting from 1.
TEST_F(QueueTest, sendsAtMostFiveReportsAPassInStoredOrderAndForgetsTheSentOnes) {
  DiagnosticQueueService& queue = openQueue();
  for (int i = 1; i <= 6; ++i) test::await(queue.enqueue(payload(QStringLiteral("r%1").arg(i)), generation));

  const SentReports first = test::await(queue.flush());
  EXPECT_EQ(first, (SentReports{{"r1", 1}, {"r2", 2}, {"r3", 3}, {"r4", 4}, {"r5", 5}}));
  EXPECT_EQ(storedIds(), QStringList{"r6"});
  EXPECT_EQ(test::await(queue.flush()), (SentReports{{"r6", 6}}));
  EXPECT_EQ(stored(), Json::array());

  const auto requests = backend.requestsTo(QStringLiteral("POST"), kErrorsPath);
  ASSERT_EQ(requests.size(), 6);
  EXPECT_EQ(requests[0].json(), payload(QStringLiteral("r1")).toJson());
  // Every send is pinned to the session it belongs to.
  EXPECT_EQ(*recorder->pins, QVariantList(6, QVariant(3)));
}

// Compares the raw text, since comparing parsed values would hide added whitespace. The entry has
// no "blocked" key while it is not blocked, an absent correlation id is written as null, and the
// additional information stays a JSON text inside a string.
TEST_F(QueueTest, storesEntriesCompactlyInTheirKeyOrder) {
  test::await(openQueue().enqueue(payload(QStringLiteral("r1")), generation, 77));
  EXPECT_EQ(store->getString(kQueueKey),
            QStringLiteral(R"([{"id":"r1","owner":"42","report":77,"payload":{"client_event_id":"r1","category":"unknown",)"
                           R"("support_code":"QV-FL-GEN-11","correlation_id":null,"message":"No hemos podido completar )"
                           R"(la operación.","additional_information":"{\"schema_version\":2}"},"attempts":0,"next":0}])"));
}

// An entry that already carries a report id is sent as a PATCH to that report instead of a new
// POST. The 204 answer has no body, so the 77 in the result comes from the stored entry.
TEST_F(QueueTest, aReportTheBackendHoldsIsCompletedWithOnlyItsDocument) {
  backend.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/desktop/reports/errors/77/"), FakeAnswer::empty(204));
  DiagnosticQueueService& queue = openQueue();
  test::await(queue.enqueue(payload(QStringLiteral("r1")), generation, 77));

  EXPECT_EQ(test::await(queue.flush()), (SentReports{{"r1", 77}}));
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests()[0].method, QStringLiteral("PATCH"));
  EXPECT_EQ(backend.requests()[0].json(), Json({{"additional_information", "{\"schema_version\":2}"}}));
  EXPECT_EQ(*recorder->pins, QVariantList{QVariant(3)});
}

// Id and owner together identify a report: the second r1 for owner 42 adds nothing, while r1 for
// owner 43 becomes a second entry.
TEST_F(QueueTest, theSameReportIsQueuedOncePerOwner) {
  DiagnosticQueueService& queue = openQueue();
  test::await(queue.enqueue(payload(QStringLiteral("r1")), generation));
  test::await(queue.enqueue(payload(QStringLiteral("r1")), generation));
  EXPECT_EQ(stored().size(), 1);

  owner = QStringLiteral("43");
  test::await(queue.enqueue(payload(QStringLiteral("r1")), generation));
  EXPECT_EQ(stored().size(), 2);
}

TEST_F(QueueTest, aFullQueueRefusesTheReportAndKeepsTheStoredText) {
  Json full = Json::array();
  // These entries are blocked and belong to another owner, so the pass that starts on opening
  // cannot send one and make room. The 128 stay in place and the next report is one too many; no
  // old entry is evicted for it.
  for (int i = 0; i < 128; ++i) full.push_back(queuedEntry(QStringLiteral("old%1").arg(i), QStringLiteral("7"), 0, 0, true));
  seed(full);
  const auto before = store->getString(kQueueKey);
  DiagnosticQueueService& queue = openQueue();

  EXPECT_EQ(failureMessage(queue.enqueue(payload(QStringLiteral("r129")), generation)), "Diagnostic queue full");
  EXPECT_EQ(store->getString(kQueueKey), before);

  // The byte limit counts as full too.
  seed(Json::array());
  ErrorReportCreateDto huge = payload(QStringLiteral("huge"));
  // This field alone fills the whole byte limit, so the keys and quotes around it push the stored
  // list over, although the list holds no other entry.
  huge.additionalInformation = QString(DiagnosticQueueService::kMaxBytes, QLatin1Char('x'));
  EXPECT_EQ(failureMessage(queue.enqueue(huge, generation)), "Diagnostic queue full");
  EXPECT_EQ(stored(), Json::array());
}

TEST_F(QueueTest, enqueueingForAnotherSessionOrIntoAClosedQueueFails) {
  DiagnosticQueueService& queue = openQueue();
  // A caller from an earlier session is turned away, so its report is not filed under whoever is
  // signed in now.
  EXPECT_EQ(failureMessage(queue.enqueue(payload(QStringLiteral("r1")), generation - 1)), "Session changed");
  // The generation passed in is still current when the call starts and goes stale during the owner
  // read, so it has to be compared again after that read.
  onOwnerRead = [this] { ++generation; };  // signed out while the owner was read
  EXPECT_EQ(failureMessage(queue.enqueue(payload(QStringLiteral("r1")), generation)), "Session changed");
  // Without this reset the hook could change the session again, and the last call should fail
  // because the queue is closed.
  onOwnerRead = nullptr;

  queue.dispose();
  EXPECT_EQ(failureMessage(queue.enqueue(payload(QStringLiteral("r1")), generation)), "Diagnostic queue closed");
  // Failed calls leave no trace: not even an empty list is written.
  EXPECT_FALSE(store->containsKey(kQueueKey));
}

TEST_F(QueueTest, aRefusedWriteFailsTheEnqueue) {
  DiagnosticQueueService& queue = openQueue();
  // Set after opening, so that the write under test is the one made by the enqueue. The caller has
  // to learn that the report was not kept.
  store->failWrites(test::FakePreferenceStore::WriteFailure::rejected);
  EXPECT_EQ(failureMessage(queue.enqueue(payload(QStringLiteral("r1")), generation)),
            "Diagnostic queue could not be persisted");
}

TEST_F(QueueTest, withoutATokenOrAfterTheSessionChangedNothingIsSent) {
  // The extra spaces and the missing optional payload keys are deliberate. Writing the parsed list
  // back would change this text, so equality shows that the pass did not rewrite it.
  const QString text = QStringLiteral(R"([ {"id":"r1","owner":"42","report":null,"payload":{"client_event_id":"r1",)"
                                      R"("category":"unknown","support_code":"QV-FL-GEN-11"},"attempts":0,"next":0} ])");
  test::await(store->setString(kQueueKey, text));
  owner.reset();
  DiagnosticQueueService& queue = openQueue();
  EXPECT_EQ(test::await(queue.flush()), SentReports{});
  EXPECT_EQ(store->getString(kQueueKey), text);

  owner = QStringLiteral("42");
  // The owner is known this time, but the session ends while it is being read; the pass must give
  // up before its first send.
  onOwnerRead = [this] { ++generation; };
  EXPECT_EQ(test::await(queue.flush()), SentReports{});
  EXPECT_TRUE(backend.requests().isEmpty());
  EXPECT_EQ(store->getString(kQueueKey), text);
}

// An entry without an owner is not adopted by the signed-in user. It stays stored next to the one
// of owner 7, and neither stops b from going out.
TEST_F(QueueTest, onlyTheSignedInOwnersReportsGoOut) {
  seed(Json::array({queuedEntry("a", QStringLiteral("7")), queuedEntry("b"), queuedEntry("c", std::nullopt)}));
  EXPECT_EQ(test::await(openQueue().flush()), (SentReports{{"b", 1}}));
  EXPECT_EQ(storedIds(), (QStringList{"a", "c"}));
}

TEST_F(QueueTest, aReportSentAsTheSessionEndsIsRemovedButNotAnswered) {
  seed(Json::array({queuedEntry("a"), queuedEntry("b")}));
  // The session ends while the request is under way. The backend has accepted report a, so it must
  // leave the store or it would be sent twice, but its id is not returned to the new session.
  // Report b is not tried and stays.
  backend.on(QStringLiteral("POST"), kErrorsPath, [this](const test::FakeRequest&) {
    ++generation;
    return FakeAnswer::json({{"report_id", 5}}, 201);
  });
  EXPECT_EQ(test::await(openQueue().flush()), SentReports{});
  EXPECT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(storedIds(), QStringList{"b"});
}

// What one answer does to the entry that was sent: blocked means it is kept but not tried again,
// otherwise it gets a later time and one more attempt.
struct FailureCase {
  const char* name;
  FakeAnswer answer;
  bool blocked;
  bool holdsOwner = false;  // the owner's other reports wait as long
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class QueueFailureTest : public QueueTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QueueFailureTest, refusedReportsAreBlockedAndEverythingElseRetriedAfterThirtySeconds) {
  seed(Json::array({queuedEntry("a"), queuedEntry("b")}));
  // Twice, because Qt sends a request again once when the connection drops before an answer.
  backend.once(QStringLiteral("POST"), kErrorsPath, GetParam().answer);
  backend.once(QStringLiteral("POST"), kErrorsPath, GetParam().answer);
  const std::int64_t failedAt = now();

  EXPECT_EQ(test::await(openQueue().flush()), SentReports{});
  EXPECT_EQ(backend.requests().size(), GetParam().answer.closeConnection ? 2 : 1) << "a pass stops at its first failed send";
  if (GetParam().blocked) {
    // Blocking sets only the flag; the attempt count and the time stay at 0.
    EXPECT_EQ(storedEntry("a"), queuedEntry("a", QStringLiteral("42"), 0, 0, true));
  } else {
    EXPECT_EQ(storedEntry("a"), queuedEntry("a", QStringLiteral("42"), failedAt + 30, 1));
  }
  // Report b was never sent, so its attempt count stays 0 even when throttling moves its time
  // along with that of a.
  EXPECT_EQ(storedEntry("b"), queuedEntry("b", QStringLiteral("42"), GetParam().holdsOwner ? failedAt + 30 : 0));
}

// The refusals 400, 404 and 422 block the report, while 401, 408, 429 and the 5xx answers are
// retried. A 201 counts as sent only with a usable report id, so an id of 0 or a plain text body
// is retried too. GoogleTest accepts only letters, digits and underscores in the generated names.
INSTANTIATE_TEST_SUITE_P(
    Statuses, QueueFailureTest,
    ::testing::Values(FailureCase{"invalid", FakeAnswer::json({{"error", "invalid"}}, 422), true},
                      FailureCase{"bad_request", FakeAnswer::empty(400), true},
                      FailureCase{"not_found", FakeAnswer::empty(404), true},
                      FailureCase{"unauthorised", FakeAnswer::empty(401), false},
                      FailureCase{"timeout", FakeAnswer::empty(408), false},
                      FailureCase{"throttled", FakeAnswer::empty(429), false, true},
                      FailureCase{"server_error", FakeAnswer::empty(500), false},
                      FailureCase{"unavailable", FakeAnswer::empty(503), false},
                      FailureCase{"connection_dropped", FakeAnswer::dropConnection(), false},
                      FailureCase{"no_acknowledgement", FakeAnswer::json({{"report_id", 0}}, 201), false},
                      FailureCase{"unreadable_answer", FakeAnswer::text("accepted", 201), false}),
    [](const auto& info) { return std::string(info.param.name); });

// One failed send: the attempts stored before it and the optional header, then the expected wait
// in seconds and the attempts stored after it.
struct BackOffCase {
  int attemptsBefore;
  const char* retryAfter;  // nullptr: no header
  std::int64_t delay;
  int attemptsAfter;
};

TEST_F(QueueTest, backsOffExponentiallyUpToAnHourAndHonoursALongerRetryAfterUpToADay) {
  // The wait is 30 s doubled per earlier attempt, cut at 3600: 6 attempts give 30 * 64 = 1920, 7
  // would give 3840 and become 3600. The stored count stops at 10. Retry-After is cut at 86400 and
  // wins only when longer: "100" loses to 120, while "7200" beats the hour. Text that is not a
  // number is ignored.
  const BackOffCase cases[] = {
      {0, nullptr, 30, 1},     {1, nullptr, 60, 2},      {2, nullptr, 120, 3},   {3, nullptr, 240, 4},
      {6, nullptr, 1920, 7},   {7, nullptr, 3600, 8},    {9, nullptr, 3600, 10}, {10, nullptr, 3600, 10},
      {0, "600", 600, 1},      {0, "200000", 86400, 1},  {0, "10", 30, 1},       {2, "100", 120, 3},
      {0, "soon", 30, 1},      {9, "7200", 7200, 10},
  };
  DiagnosticQueueService& queue = openQueue();
  for (const BackOffCase& c : cases) {
    // Replaces the stored list under a queue that is already open, which works because a pass
    // reads the store afresh.
    seed(Json::array({queuedEntry("a", QStringLiteral("42"), 0, c.attemptsBefore)}));
    FakeAnswer answer = FakeAnswer::empty(503);
    if (c.retryAfter) answer = std::move(answer).withHeader(QStringLiteral("retry-after"), QString::fromLatin1(c.retryAfter));
    backend.once(QStringLiteral("POST"), kErrorsPath, std::move(answer));

    test::await(queue.flush());
    EXPECT_EQ(storedEntry("a"), queuedEntry("a", QStringLiteral("42"), now() + c.delay, c.attemptsAfter))
        << "attempts " << c.attemptsBefore << ", Retry-After " << (c.retryAfter ? c.retryAfter : "none");
  }
}

TEST_F(QueueTest, aThrottledReportHoldsBackItsOwnersOtherReportsOnly) {
  const std::int64_t t = now();
  // The requested 100000 s are cut to a day, 86400 s. Report b is moved to that time, "later"
  // already waits longer and must not be brought forward, and the entry of owner 7 is left alone.
  seed(Json::array({queuedEntry("a"), queuedEntry("b"), queuedEntry("later", QStringLiteral("42"), t + 100'000),
                    queuedEntry("other", QStringLiteral("7"))}));
  backend.once(QStringLiteral("POST"), kErrorsPath,
               FakeAnswer::empty(429).withHeader(QStringLiteral("retry-after"), QStringLiteral("100000")));

  test::await(openQueue().flush());
  EXPECT_EQ(storedEntry("a"), queuedEntry("a", QStringLiteral("42"), t + 86'400, 1));
  EXPECT_EQ(storedEntry("b"), queuedEntry("b", QStringLiteral("42"), t + 86'400));
  EXPECT_EQ(storedEntry("later"), queuedEntry("later", QStringLiteral("42"), t + 100'000));
  EXPECT_EQ(storedEntry("other"), queuedEntry("other", QStringLiteral("7")));
}

// The answers are used up in order: a is accepted and b fails, which ends the pass. Report c was
// due as well but keeps its time and attempt count, and a is still reported as sent.
TEST_F(QueueTest, aFailureLeavesTheRestOfThePassForTheNextOne) {
  seed(Json::array({queuedEntry("a"), queuedEntry("b"), queuedEntry("c")}));
  backend.once(QStringLiteral("POST"), kErrorsPath, FakeAnswer::json({{"report_id", 10}}, 201));
  backend.once(QStringLiteral("POST"), kErrorsPath, FakeAnswer::empty(500));

  EXPECT_EQ(test::await(openQueue().flush()), (SentReports{{"a", 10}}));
  EXPECT_EQ(storedEntry("b")["attempts"], 1);
  EXPECT_EQ(storedEntry("c"), queuedEntry("c"));
}

TEST_F(QueueTest, theTimerRetriesWhenTheBackOffIsOver) {
  backend.on(QStringLiteral("POST"), kErrorsPath, FakeAnswer::empty(500));
  DiagnosticQueueService& queue = openQueue();
  test::await(queue.enqueue(payload(QStringLiteral("a")), generation));
  test::await(queue.flush());
  const auto attemptsStored = [this](int attempts) {
    // Passes started by the timer give the test no task to await, so it runs the event loop until
    // the stored count shows that the pass has finished.
    return test::pumpUntil([&] { return storedEntry("a")["attempts"] == attempts; });
  };
  ASSERT_TRUE(attemptsStored(1));

  // Due 30 s later: the next tick sends it; the one after finds it waiting 60 s.
  clock.advance(30s);
  ASSERT_TRUE(attemptsStored(2));
  clock.advance(30s);
  EXPECT_EQ(test::await(queue.flush()), SentReports{});
  EXPECT_EQ(backend.requests().size(), 2);
  // Now 90 s after the first failure: the second one came at 30 s and added 60 s. The third
  // failure adds 120 s, which is the next step of the clock.
  clock.advance(30s);
  ASSERT_TRUE(attemptsStored(3));

  // Takes the place of the standing 500 answer, so the fourth request is the first to succeed.
  backend.on(QStringLiteral("POST"), kErrorsPath, FakeAnswer::json({{"report_id", 9}}, 201));
  clock.advance(120s);
  ASSERT_TRUE(test::pumpUntil([&] { return stored() == Json::array(); }));
  EXPECT_EQ(backend.requests().size(), 4);
}

TEST_F(QueueTest, aNewReportWaitsBehindItsOwnersBackOff) {
  const std::int64_t t = now() + 600;
  // The refused entry has the later time on purpose. Blocked entries are not waiting for a retry,
  // so the new report must take its time from "old" and not t + 999.
  seed(Json::array({queuedEntry("old", QStringLiteral("42"), t, 2), queuedEntry("refused", QStringLiteral("42"), t + 999, 0, true)}));
  DiagnosticQueueService& queue = openQueue();
  test::await(queue.enqueue(payload(QStringLiteral("new")), generation));
  EXPECT_EQ(storedEntry("new")["next"], t);

  EXPECT_EQ(test::await(queue.flush()), SentReports{});
  // An entry is due at exactly its stored time, not a second after it.
  clock.setNow(Instant(std::chrono::seconds(t)));
  EXPECT_EQ(test::await(queue.flush()), (SentReports{{"old", 1}, {"new", 2}}));
  EXPECT_EQ(storedIds(), QStringList{"refused"}) << "blocked entries stay";
}

TEST_F(QueueTest, concurrentFlushesShareOnePass) {
  seed(Json::array({queuedEntry("a"), queuedEntry("b")}));
  DiagnosticQueueService& queue = openQueue();  // its first pass is already running
  // Joins the running pass and gets its full result. A separate pass would either send the reports
  // again or find nothing left to send.
  const SentReports first = test::await(queue.flush());
  EXPECT_EQ(first, (SentReports{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(backend.requests().size(), 2);
}

TEST_F(QueueTest, disposingStopsTheTimerAndKeepsTheReports) {
  DiagnosticQueueService& queue = openQueue();
  backend.on(QStringLiteral("POST"), kErrorsPath, FakeAnswer::empty(500));
  test::await(queue.enqueue(payload(QStringLiteral("a")), generation));
  queue.dispose();

  EXPECT_EQ(test::await(queue.flush()), SentReports{});
  // Far beyond the first retry times, so a timer that survived dispose() would have sent the
  // report by now. The entry stays in the store.
  clock.advance(10min);
  EXPECT_TRUE(backend.requests().isEmpty());
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_EQ(storedIds(), QStringList{"a"});
}

// The damage is written by a function and not given as text, because one case stores a number
// under the key instead of a string.
struct DamagedCase {
  const char* name;
  std::function<Task<bool>(PreferenceStore&)> write;
};

TEST_F(QueueTest, aDamagedStoredQueueIsLoggedAndReplacedSoReportingGoesOn) {
  const DamagedCase cases[] = {
      {"not JSON", [](PreferenceStore& s) { return s.setString(kQueueKey, QStringLiteral("[{\"id\":")); }},
      {"not a list", [](PreferenceStore& s) { return s.setString(kQueueKey, QStringLiteral(R"({"id":"a"})")); }},
      {"over the byte limit",
       [](PreferenceStore& s) { return s.setString(kQueueKey, QString(DiagnosticQueueService::kMaxBytes + 1, 'x')); }},
      {"not a text", [](PreferenceStore& s) { return s.setInt(kQueueKey, 12); }},
  };
  DiagnosticQueueService& queue = openQueue();
  for (const DamagedCase& c : cases) {
    test::await(c.write(*store));
    // A new capture for each case, started after the damage is written, so that the single warning
    // belongs to the flush of this case.
    test::LogCapture log;
    EXPECT_EQ(test::await(queue.flush()), SentReports{}) << c.name;
    EXPECT_EQ(log.warnings().size(), 1) << c.name;
    EXPECT_EQ(store->getString(kQueueKey), QStringLiteral("[]")) << c.name;

    // The list must be usable again, not just emptied. The same id can be queued in each round
    // because the previous one was sent and removed.
    test::await(queue.enqueue(payload(QStringLiteral("fresh")), generation));
    EXPECT_EQ(test::await(queue.flush()).size(), 1) << c.name;
  }
}

TEST_F(QueueTest, unreadableEntriesAreDroppedAndTheOthersStillGoOut) {
  Json badPayload = queuedEntry("bad");
  // Without its category the payload cannot be read, although the entry around it is intact; the
  // bare 7 is not an entry at all. Together they make the two in the warning.
  badPayload["payload"].erase("category");
  seed(Json::array({queuedEntry("a"), 7, badPayload, queuedEntry("b")}));
  // Must exist before the queue is opened, since the pass started by opening may be the one that
  // logs.
  test::LogCapture log;

  EXPECT_EQ(test::await(openQueue().flush()), (SentReports{{"a", 1}, {"b", 2}}));
  ASSERT_EQ(log.warnings().size(), 1);
  EXPECT_TRUE(log.warnings().first().contains(QStringLiteral("2 unreadable entries")));
  EXPECT_EQ(stored(), Json::array());
}

}  // namespace
}  // namespace qv
