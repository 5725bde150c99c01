// The reporting state holder over a scripted reporting service: one report per occurrence and
// session generation, stable incident ids, the memo's limit, and the states screens see.
#include "state/reporting/reporting_cubit.h"

#include "core/async_event.h"
#include "core/close_waits.h"
#include "services/observability/recording_sinks.h"
#include "support/async_wait.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Each call is recorded before it waits at the gate or fails, so the lists count attempts, not
// successes. Report ids come from one counter that moves only on success: with no failures the
// returned id is also the number of reports made so far.
class FakeReportingService final : public ReportingService {
 public:
  // The failure settings are read after the gate, so a test may still change them while a call is
  // held. A scripted failure uses up one of `failReports` and leaves the id counter alone: after
  // one failure the next report still gets id 1.
  Task<Result<std::int64_t>> reportError(AppError error, QString supportCode) override {
    reported.append(error);
    codes.append(supportCode);
    co_await passGate();
    if (failReports > 0) {
      --failReports;
      co_return Failure{AppError(AppErrorCode::serviceUnavailable, QStringLiteral("caído"))};
    }
    if (throwOnReport) throw std::runtime_error("unexpected");
    co_return Success{++lastReportId};
  }

  // Unlike a report, this call does not use up `failReports`. A count left above zero fails each
  // added information until a report has consumed it.
  Task<Result<void>> addErrorInformation(std::int64_t reportId, QString text) override {
    informations.append({reportId, text});
    co_await passGate();
    if (failReports > 0) co_return Failure{AppError(AppErrorCode::validation, QStringLiteral("no"))};
    co_return Success{};
  }

  // The fixed id 500 lies far from the small counted report ids, so a state that mixed up the two
  // would show in a comparison.
  Task<Result<std::int64_t>> sendFeedback(QString text) override {
    feedback.append(text);
    co_await passGate();
    co_return Success{std::int64_t(500)};
  }

  // While set, calls wait until `open()`.
  void hold() { m_gate = std::make_shared<AsyncEvent>(); }
  // The member is emptied before the event is set, so a call made by a resumed coroutine finds no
  // gate and runs straight through. Opening when nothing is held does nothing.
  void open() {
    if (auto gate = std::exchange(m_gate, nullptr)) gate->set();
  }

  QList<AppError> reported;
  QStringList codes;
  QList<std::pair<std::int64_t, QString>> informations;
  QStringList feedback;
  int failReports = 0;
  bool throwOnReport = false;
  std::int64_t lastReportId = 0;

 private:
  // The local copy keeps the event alive for the waiting coroutine, because `open()` empties the
  // member and a later `hold()` puts another event in it.
  Task<void> passGate() {
    if (auto gate = m_gate) co_await gate->wait();
  }
  std::shared_ptr<AsyncEvent> m_gate;
};

AppError failure(AppErrorCode code = AppErrorCode::runtime) {
  return AppError(code, QStringLiteral("falló"));
}

// Members are built in the order declared, so the clock, service, console and generation exist
// before the cubit that uses them. The constructor body connects last, when `states` is there to
// be appended to.
struct ReportingCubitTest : ::testing::Test {
  ReportingCubitTest() {
    QObject::connect(cubit.get(), &CubitBase::changed, [this] { states.append(cubit->state()); });
  }

  // Runs one report to its end. Tests that need overlapping or held reports call the cubit
  // directly and keep the task.
  std::optional<std::int64_t> ensure(const AppError& error, const QString& code = QStringLiteral("QV-FL-GEN-10")) {
    return test::await(cubit->ensureErrorReported(error, code));
  }

  VirtualClock clock;
  std::shared_ptr<FakeReportingService> service = std::make_shared<FakeReportingService>();
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  int generation = 1;
  // The lambda reads the fixture's `generation` at each call, so assigning that number is all a
  // test does to begin another session.
  std::unique_ptr<ReportingCubit> cubit =
      std::make_unique<ReportingCubit>(service, console, [this] { return generation; }, clock);
  QList<ReportingState> states;
};

TEST_F(ReportingCubitTest, reportsAnOccurrenceOncePerSessionGeneration) {
  const AppError error = failure();
  EXPECT_EQ(ensure(error), 1);
  EXPECT_EQ(ensure(error), 1);
  // A copy counts as the same occurrence, while two calls of `failure()` give two occurrences even
  // with equal code and text. The tests below rely on that difference.
  const AppError copy = error;  // the same error object
  EXPECT_EQ(ensure(copy), 1);
  EXPECT_EQ(service->reported.size(), 1);

  generation = 2;
  EXPECT_EQ(ensure(error), 2) << "a new session reports again";
  EXPECT_EQ(service->reported.size(), 2);
}

TEST_F(ReportingCubitTest, concurrentCallersForOneOccurrenceShareTheReport) {
  // Holding the service keeps the first report unfinished when the second caller arrives, so the
  // two must share a pending report and not just a remembered id.
  service->hold();
  const AppError error = failure();
  auto first = cubit->ensureErrorReported(error, QStringLiteral("c"));
  auto second = cubit->ensureErrorReported(error, QStringLiteral("c"));
  service->open();
  EXPECT_EQ(test::await(std::move(first)), 1);
  EXPECT_EQ(test::await(std::move(second)), 1);
  EXPECT_EQ(service->reported.size(), 1);
}

TEST_F(ReportingCubitTest, sharesByIncidentIdAndByTheBackendsReportId) {
  // These are two separate error objects, so only the equal incident id can join them.
  const AppError withIncident(AppErrorFields{.code = AppErrorCode::conflict, .incidentId = QStringLiteral("inc-1")});
  const AppError sameIncident(AppErrorFields{.code = AppErrorCode::conflict, .incidentId = QStringLiteral("inc-1")});
  EXPECT_EQ(ensure(withIncident), ensure(sameIncident));

  // Here the incident ids differ, so the match must come from report id 77.
  const AppError serverA(AppErrorFields{.code = AppErrorCode::conflict, .reportId = 77, .incidentId = QStringLiteral("a")});
  const AppError serverB(AppErrorFields{.code = AppErrorCode::conflict, .reportId = 77, .incidentId = QStringLiteral("b")});
  EXPECT_EQ(ensure(serverA), ensure(serverB));
  // Two empty results would also compare equal above. One report for each pair, two in all, shows
  // that the ids really came from the service.
  EXPECT_EQ(service->reported.size(), 2);
}

TEST_F(ReportingCubitTest, givesEachOccurrenceAStableIncidentId) {
  const AppError a = failure();
  const AppError b = failure(AppErrorCode::offline);
  // A generated id is the clock's count, a sequence number and the code's name. The clock stands
  // still here, so only the sequence number and the code can tell the two errors apart; asking
  // again for `a` gives number 0 once more.
  const QString micros = QString::number(clock.now().time_since_epoch().count());
  EXPECT_EQ(cubit->incidentIdFor(a), micros + QStringLiteral("-0-runtime"));
  EXPECT_EQ(cubit->incidentIdFor(b), micros + QStringLiteral("-1-offline")) << "apart within one microsecond";
  EXPECT_EQ(cubit->incidentIdFor(a), micros + QStringLiteral("-0-runtime"));

  // The id is not generated when the error brings something to identify it: a request id is used
  // with the prefix `fl-`, and an incident id of its own is used unchanged.
  const AppError withRequest(AppErrorFields{
      .code = AppErrorCode::notFound,
      .diagnostics = ErrorDiagnostics{.exceptionType = QStringLiteral("HttpFailure"), .requestId = QStringLiteral("abc12345")}});
  EXPECT_EQ(cubit->incidentIdFor(withRequest), QStringLiteral("fl-abc12345"));
  const AppError own(AppErrorFields{.code = AppErrorCode::notFound, .incidentId = QStringLiteral("mine")});
  EXPECT_EQ(cubit->incidentIdFor(own), QStringLiteral("mine"));
}

TEST_F(ReportingCubitTest, aFailedReportIsTriedAgainForTheSameOccurrence) {
  service->failReports = 1;
  const AppError error = failure();
  const Instant firstSeen = clock.now();
  EXPECT_EQ(ensure(error, QStringLiteral("QV-FL-OVW-10")), std::nullopt);
  // Moving the clock makes a retry stamped with the current time differ from `firstSeen`, so the
  // check on both sent errors can tell them apart.
  clock.advance(5min);
  EXPECT_EQ(ensure(error, QStringLiteral("QV-FL-OVW-10")), 1);

  ASSERT_EQ(service->reported.size(), 2);
  for (const AppError& sent : service->reported) {
    EXPECT_EQ(sent.incidentId(), cubit->incidentIdFor(error));
    EXPECT_EQ(sent.occurredAt(), firstSeen) << "the occurrence keeps the time it was first seen";
  }
  EXPECT_EQ(service->codes, QStringList(2, QStringLiteral("QV-FL-OVW-10")));
}

TEST_F(ReportingCubitTest, forgetsTheOldestOccurrenceBeyondOneHundredTwentyEight) {
  QList<AppError> errors;
  // All 129 errors have the same code and text and differ only as objects, so each takes a place
  // of its own in the memo.
  for (int i = 0; i < 129; ++i) errors.append(failure());
  for (int i = 0; i < 128; ++i) ensure(errors[i]);
  ensure(errors[0]);
  EXPECT_EQ(service->reported.size(), 128) << "all 128 still remembered";

  // Error 128 pushes out error 0, although 0 was used last. Error 1 is then still known and the
  // count stays at 129; a memo ordered by last use would have dropped 1 and reached 130. Error 0
  // has to be reported again.
  ensure(errors[128]);
  ensure(errors[1]);
  EXPECT_EQ(service->reported.size(), 129) << "the 129th pushed out the oldest, not the one used last";
  ensure(errors[0]);
  EXPECT_EQ(service->reported.size(), 130);
}

TEST_F(ReportingCubitTest, logsEveryErrorButReportsNoExpectedInterruption) {
  ensure(failure(), QStringLiteral("QV-FL-GEN-10"));
  ASSERT_EQ(console->entries.size(), 1u);
  EXPECT_EQ(console->entries[0].event, QStringLiteral("application_error"));
  // Drops the states of the ordinary report above, so the last check sees only what the two
  // interruptions emit, which must be nothing.
  states.clear();

  const AppError signedOut(AppErrorCode::authentication, QStringLiteral("Inicia sesión."));
  const AppError limit(AppErrorFields{.code = AppErrorCode::permission,
                                      .details = {AppErrorDetail{.code = QStringLiteral("portfolio_limit")}}});
  EXPECT_EQ(ensure(signedOut), std::nullopt);
  EXPECT_EQ(ensure(limit), std::nullopt);
  EXPECT_EQ(console->entries[1].event, QStringLiteral("application_warning"));
  EXPECT_EQ(service->reported.size(), 1);
  EXPECT_TRUE(states.isEmpty());
}

TEST_F(ReportingCubitTest, showsLoadingThenTheOutcomeOfEachOperation) {
  ensure(failure());
  // The next report uses up this failure. It has to, because `addInformation` further down would
  // fail too while the count is above zero.
  service->failReports = 1;
  ensure(failure());
  test::await(cubit->sendFeedback(QStringLiteral("hola")));
  test::await(cubit->addInformation(7, QStringLiteral("detalle")));

  // Four operations with two states each: even indexes are loading, odd ones the outcome. Indexes
  // 0 and 1 are the good report, 2 and 3 the failed one, 4 and 5 the feedback, 6 and 7 the
  // information.
  ASSERT_EQ(states.size(), 8);
  EXPECT_EQ(states[0].status(), ReportingStatus::loading);
  EXPECT_EQ(states[1].status(), ReportingStatus::loaded);
  EXPECT_EQ(states[1].reportId(), 1);
  EXPECT_EQ(states[3].status(), ReportingStatus::error);
  EXPECT_EQ(states[3].error()->code(), AppErrorCode::serviceUnavailable);
  EXPECT_EQ(states[5].status(), ReportingStatus::loaded);
  EXPECT_EQ(states[5].feedbackId(), 500);
  EXPECT_EQ(states[5].reportId(), std::nullopt);
  EXPECT_EQ(states[6].status(), ReportingStatus::loading);
  EXPECT_EQ(states[6].reportId(), 7);
  EXPECT_EQ(states[7].status(), ReportingStatus::loaded);
  EXPECT_EQ(states[7].reportId(), 7);
  EXPECT_EQ(service->feedback, QStringList{"hola"});
  EXPECT_EQ(service->informations.first(), std::make_pair(std::int64_t(7), QStringLiteral("detalle")));
}

// What the user typed for a report or as feedback is kept nowhere else: a close of the window waits
// while it is on its way, and not for the error report itself, which the program made.
TEST_F(ReportingCubitTest, aCloseOfTheWindowWaitsWhileTextTheUserTypedIsOnItsWay) {
  service->hold();
  auto report = cubit->ensureErrorReported(failure(AppErrorCode::conflict), QStringLiteral("c"));
  // Checked while the report is still held at the gate; once it had finished, an idle answer would
  // prove nothing.
  EXPECT_TRUE(closeWaits().idle());
  service->open();
  test::await(std::move(report));
  for (const bool feedback : {true, false}) {
    SCOPED_TRACE(feedback ? "feedback" : "information");
    // Each round needs a new gate, since `open()` discards the one it sets.
    service->hold();
    auto sending = feedback ? cubit->sendFeedback(QStringLiteral("hola")) : cubit->addInformation(1, QStringLiteral("x"));
    EXPECT_FALSE(closeWaits().idle());
    EXPECT_EQ(closeWaits().reason().title, QStringLiteral("Enviando tu mensaje…"));
    service->open();
    test::await(std::move(sending));
    EXPECT_TRUE(closeWaits().idle());
  }
}

TEST_F(ReportingCubitTest, theSharedLoadingStateIsEmittedOnceForOverlappingReports) {
  service->hold();
  auto a = cubit->ensureErrorReported(failure(), QStringLiteral("c"));
  auto b = cubit->ensureErrorReported(failure(), QStringLiteral("c"));
  // The second report would show the same loading state again, so nothing is emitted for it. The
  // total of 3 below is that one loading state and an outcome for each report.
  EXPECT_EQ(states.size(), 1);
  service->open();
  test::await(std::move(a));
  test::await(std::move(b));
  EXPECT_EQ(states.size(), 3);
}

TEST_F(ReportingCubitTest, anUnexpectedExceptionOfTheServiceIsTheGenericFailure) {
  service->throwOnReport = true;
  // The caller gets an empty result, as after an ordinary failure; the exception does not reach
  // it, and the state holds the generic error, not the exception's text.
  EXPECT_EQ(ensure(failure()), std::nullopt);
  ASSERT_TRUE(cubit->state().error());
  EXPECT_EQ(*cubit->state().error(), AppError::genericFailure());
}

TEST_F(ReportingCubitTest, anOperationThatOutlivesItsSessionEmitsNothingMore) {
  service->hold();
  const AppError error = failure();
  auto report = cubit->ensureErrorReported(error, QStringLiteral("c"));
  auto feedback = cubit->sendFeedback(QStringLiteral("x"));
  // Both operations began in generation 1 and get their answers in generation 2. The answers are
  // dropped, so the state stays at the loading they had shown.
  generation = 2;
  service->open();
  EXPECT_EQ(test::await(std::move(report)), std::nullopt);
  test::await(std::move(feedback));
  EXPECT_EQ(cubit->state().status(), ReportingStatus::loading);

  generation = 1;
  // The service had already given out id 1 for the dropped answer. Getting 2 proves a second call
  // was made.
  EXPECT_EQ(ensure(error), 2) << "the unfinished report was not remembered";
}

TEST_F(ReportingCubitTest, doesNothingOnceClosedAndSurvivesBeingDeletedMidReport) {
  service->hold();
  auto pending = cubit->ensureErrorReported(failure(), QStringLiteral("c"));
  cubit->close();
  // These three awaits end although the gate is still held, because a closed cubit returns without
  // calling the service. The single recorded report is the pending one from before the close.
  EXPECT_EQ(test::await(cubit->ensureErrorReported(failure(), QStringLiteral("c"))), std::nullopt);
  test::await(cubit->sendFeedback(QStringLiteral("x")));
  test::await(cubit->addInformation(1, QStringLiteral("x")));
  EXPECT_EQ(service->reported.size(), 1);
  EXPECT_TRUE(service->feedback.isEmpty());
  EXPECT_TRUE(service->informations.isEmpty());

  // The cubit is destroyed before the gate opens, so the pending report resumes without its owner.
  // It must still finish, with an empty result, or its caller would wait for ever.
  cubit.reset();
  service->open();
  EXPECT_EQ(test::await(std::move(pending)), std::nullopt);
}

}  // namespace
}  // namespace qv
