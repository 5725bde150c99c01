// The start-up state holder: one run at a time, nothing after ready, the failure by stage with
// its user-facing error and report, and a retry that runs the loader again.
#include "bootstrap/bootstrap_cubit.h"

#include "bootstrap/bootstrap_initialization_failure.h"

#include "session_fixture.h"

#include "support/async_wait.h"
#include "support/call_gate.h"
#include "support/qt_printers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace qv {
namespace {

// What the loader does on its next runs: wait at the gate when held, then throw the next
// scripted failure, or answer a new session state holder.
struct LoaderScript {
  // A run waits here before it looks at failures, so a test that holds the gate keeps the load
  // suspended and the cubit running.
  test::CallGate gate;
  // Used up from the front, one per run. With one entry the first run throws and the second finds
  // the list empty and succeeds.
  std::vector<std::exception_ptr> failures;
  // Counted on entry, before the gate, so a run that is still held already shows up here.
  int runs = 0;
  test::SessionFixture session;
  // Read only when a load succeeds, so a test can swap in another service before it calls
  // initialize().
  std::shared_ptr<ObservabilityService> observability = test::RecordingObservabilityService::create();
};

// The script is passed by pointer and used again after the gate, so it must outlive the task.
Task<std::shared_ptr<GlobalCubit>> scriptedLoad(LoaderScript* script) {
  ++script->runs;
  co_await script->gate.pass();
  if (!script->failures.empty()) {
    // Copied out before the erase, which destroys the list's own entry. The next run then meets
    // the next failure, or none.
    const std::exception_ptr failure = script->failures.front();
    script->failures.erase(script->failures.begin());
    std::rethrow_exception(failure);
  }
  co_return script->session.makeCubit(script->observability);
}

// One call of the cubit's reporting callback, kept so that a test can check how often it was
// called and with what.
struct Report {
  QString source;
  std::exception_ptr error;
  StackTrace trace;
};

class BootstrapCubitTest : public ::testing::Test {
 protected:
  // Both callbacks capture the fixture. The script and the reports are declared before the cubit,
  // so they are built before it and destroyed after it.
  BootstrapCubitTest()
      : cubit([this] { return scriptedLoad(&script); },
              [this](const QString& source, std::exception_ptr error, const StackTrace& trace) {
                reports.push_back({source, error, trace});
              }) {
    // Only announced changes are recorded: the state the cubit is built with never appears in the
    // list.
    QObject::connect(&cubit, &CubitBase::changed, [this] { states.push_back(cubit.state().status); });
  }

  LoaderScript script;
  std::vector<Report> reports;
  BootstrapCubit cubit;
  std::vector<BootstrapStatus> states;
};

// The loader's gate is open but the restore's is held, which stops the run between the two and
// lets the test look at the moment when ready is already announced.
TEST_F(BootstrapCubitTest, aSuccessfulRunIsReadyAndThenRestoresTheStoredSession) {
  EXPECT_EQ(cubit.state(), BootstrapState{});
  script.session.auth->gate.hold(true);
  // The event loop does not turn before the next checks, so this call alone has to take the run
  // through the load and into the restore.
  detach(cubit.initialize());

  // Ready before the restore has answered: the root view shows its progress.
  EXPECT_EQ(cubit.state().status, BootstrapStatus::ready);
  ASSERT_TRUE(cubit.globalCubit());
  EXPECT_EQ(script.session.auth->calls, QStringList{QStringLiteral("restore")});
  // The run covers the restore as well, so it still counts as running although the status is
  // already ready.
  EXPECT_TRUE(cubit.isRunning());

  // No restore answer is scripted, so the fixture's default applies. It ends in unauthenticated,
  // which is a normal start with no error and no report.
  script.session.auth->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return !cubit.isRunning(); }));
  EXPECT_EQ(cubit.globalCubit()->state().status, GlobalStatus::unauthenticated);
  EXPECT_FALSE(cubit.state().error);
  EXPECT_TRUE(reports.empty());
}

TEST_F(BootstrapCubitTest, aRestoreThatThrowsAfterReadyIsALocalServicesFailure) {
  // Set before initialize(), because the loader hands the service to the session holder when it
  // builds it.
  script.observability = std::make_shared<test::ThrowingObservabilityService>();
  script.session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(test::sessionFor(QStringLiteral("ana@example.com")))};

  test::await(cubit.initialize());

  // Ready is announced first and then taken back, so listeners must be able to go from ready to
  // failure.
  EXPECT_EQ(states, (std::vector{BootstrapStatus::ready, BootstrapStatus::failure}));
  ASSERT_TRUE(cubit.state().error);
  EXPECT_EQ(cubit.state().error->supportCode(), QStringLiteral("QV-FL-STA-09"));
  // The failure also drops the session holder that the ready state had given out.
  EXPECT_FALSE(cubit.globalCubit());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].source, QStringLiteral("bootstrap_localServices"));
}

TEST_F(BootstrapCubitTest, aSecondInitializeWhileRunningOrReadyEmitsNothing) {
  script.gate.hold(true);
  script.failures.push_back(std::make_exception_ptr(std::runtime_error("keychain down")));
  // The first run stops at the held gate. The second call must return at once without waiting for
  // it, or the await below would never end.
  detach(cubit.initialize());
  test::await(cubit.initialize());  // while running
  EXPECT_EQ(script.runs, 1);

  script.gate.hold(false);  // the run fails
  ASSERT_TRUE(test::pumpUntil([&] { return !cubit.isRunning(); }));
  ASSERT_EQ(cubit.state().status, BootstrapStatus::failure);
  // The only scripted failure was used up by the first run, so this one builds a session.
  test::await(cubit.initialize());  // the retry succeeds
  ASSERT_EQ(cubit.state().status, BootstrapStatus::ready);
  // Copied before the third call, so the sequence checked at the end covers just the failed run
  // and its retry.
  const std::vector<BootstrapStatus> seen = states;

  QSignalSpy changes(&cubit, &CubitBase::changed);
  test::await(cubit.initialize());  // once ready
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(script.runs, 2);
  // The first run starts from the initial state, so only its failure is announced.
  EXPECT_EQ(seen, (std::vector{BootstrapStatus::failure, BootstrapStatus::initializing, BootstrapStatus::ready}));
}

// One thrown object and what must come of it: the report's source and the error that the screen
// shows.
struct FailureCase {
  const char* name;
  std::exception_ptr thrown;
  const char* source;
  AppErrorCode code;
  bool retryable;
  const char* supportCode;
  const char* message;
};

const char* const kConfigurationMessage =
    "Esta compilación de Quorvanta no contiene una configuración válida. Instala una versión oficial más reciente.";
const char* const kLocalServicesMessage = "Quorvanta no ha podido preparar los servicios locales. Inténtalo de nuevo.";

TEST_F(BootstrapCubitTest, aFailedRunShowsTheStagesErrorAfterReportingWhatWasThrown) {
  const StackTrace cause(QStringLiteral("#0 AppConfig.validate (src/app/config/app_config.cpp:40:5)\n"));
  // The first two cases name their stage. The third is a plain exception without one, and it must
  // be treated as a local services failure.
  const FailureCase cases[] = {
      {"configuration",
       std::make_exception_ptr(BootstrapInitializationFailure(BootstrapFailureStage::configuration, cause)),
       "bootstrap_configuration", AppErrorCode::validation, false, "QV-FL-CFG-02", kConfigurationMessage},
      {"local services",
       std::make_exception_ptr(BootstrapInitializationFailure(BootstrapFailureStage::localServices, cause)),
       "bootstrap_localServices", AppErrorCode::serviceUnavailable, true, "QV-FL-STA-09", kLocalServicesMessage},
      {"anything else", std::make_exception_ptr(std::logic_error("lookup failed")), "bootstrap_localServices",
       AppErrorCode::serviceUnavailable, true, "QV-FL-STA-09", kLocalServicesMessage},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own script and cubit, so no failure or report carries over. The script
    // and the list come before the cubit that refers to them.
    LoaderScript local;
    local.failures.push_back(c.thrown);
    std::vector<Report> seen;
    BootstrapCubit failing([&local] { return scriptedLoad(&local); },
                           [&seen](const QString& source, std::exception_ptr error, const StackTrace& trace) {
                             seen.push_back({source, error, trace});
                           });

    test::await(failing.initialize());

    const BootstrapState& state = failing.state();
    EXPECT_EQ(state.status, BootstrapStatus::failure);
    ASSERT_TRUE(state.error);
    EXPECT_EQ(state.error->code(), c.code);
    EXPECT_EQ(state.error->message(), QString::fromUtf8(c.message));
    EXPECT_EQ(state.error->retryable(), c.retryable);
    EXPECT_EQ(state.error->supportCode(), QString::fromLatin1(c.supportCode));
    // What was thrown goes to the report only: the error for the screen carries no details.
    EXPECT_TRUE(state.error->details().isEmpty());
    EXPECT_FALSE(failing.isRunning());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].source, QString::fromLatin1(c.source));
    EXPECT_EQ(seen[0].error, c.thrown);  // the thrown object itself, not the screen's error
    EXPECT_FALSE(seen[0].trace.isEmpty());
  }
}

TEST(BootstrapInitializationFailure, namesItsStageAndKeepsTheTraceOfWhatItReplaces) {
  const StackTrace cause(QStringLiteral("#0 LocalStore.open (src/app/services/storage/local_store.cpp:12:3)\n"));
  const BootstrapInitializationFailure failure(BootstrapFailureStage::localServices, cause);
  // The text is a fixed prefix followed by the stage's name, while sourceKey() puts "bootstrap_"
  // before the same kind of name.
  EXPECT_STREQ(failure.what(), "bootstrap_initialization_failure:localServices");
  EXPECT_EQ(failure.stackTrace(), cause);
  EXPECT_EQ(sourceKey(BootstrapFailureStage::configuration), QStringLiteral("bootstrap_configuration"));
}

}  // namespace
}  // namespace qv
