// The recovery and e-mail-change request holder: input checks without a request, the backend's
// reply, and a reset that never interrupts a running request.
#include "state/auth/account_access_cubit.h"

#include "auth_state_fakes.h"

#include "support/async_wait.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each test gets a fresh fixture, so calls and state do not leak between tests. The cubit is built
// from the scripted service, which has to be declared before it because members are initialised in
// declaration order. Tests drive submit, then read the outcome from the cubit's state and the
// requests from the service's calls.
class AccountAccessCubitTest : public ::testing::Test {
 protected:
  std::shared_ptr<test::ScriptedAuthenticationService> auth = std::make_shared<test::ScriptedAuthenticationService>();
  AccountAccessCubit cubit{auth};
};

// A password of nullopt asks for recovery and one that is present asks for an e-mail change, so an
// empty string is a different input from no password.
struct InvalidCase {
  const char* email;
  std::optional<const char*> password;
};

TEST_F(AccountAccessCubitTest, InvalidInputIsRefusedWithoutARequest) {
  const InvalidCase cases[] = {{"ana@x", std::nullopt},    {"ana @x.com", std::nullopt}, {"", std::nullopt},
                               {"@x.com", std::nullopt},   {"ana@x.com", ""},            {"ana@@x.com", std::nullopt},
                               // Blanks beyond ASCII: no-break, em and ideographic spaces.
                               {"ana\u00A0lopez@x.com", std::nullopt}, {"ana@x\u2003y.com", std::nullopt},
                               {"ana@x.c\u3000m", std::nullopt}};
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(c.email);
    std::optional<QString> password;
    // The conversion is made just for a present password, so that nullopt reaches submit as
    // nullopt and not as an empty string.
    if (c.password) password = QString::fromUtf8(*c.password);
    test::await(cubit.submit(QString::fromUtf8(c.email), password));
    EXPECT_EQ(cubit.state().status, AccountAccessStatus::error);
    EXPECT_EQ(cubit.state().error->code(), AppErrorCode::validation);
    EXPECT_EQ(cubit.state().error->message(), QStringLiteral("Revisa los datos introducidos."));
    EXPECT_FALSE(cubit.state().error->retryable());
  }
  // One check after the loop is enough, because the calls add up over the cases and a single
  // request from any of them would remain in the list.
  EXPECT_TRUE(auth->calls.isEmpty());
}

// The address is trimmed and lowercased, while the password keeps its blanks; the brackets in the
// recorded call make them visible.
TEST_F(AccountAccessCubitTest, RecoveryAndChangeSendTheNormalisedEmail) {
  test::await(cubit.submit(QStringLiteral("  Ana@X.com "), std::nullopt));
  test::await(cubit.submit(QStringLiteral(" New@X.com"), QStringLiteral(" pw ")));
  EXPECT_EQ(auth->calls, (QStringList{QStringLiteral("recover ana@x.com"), QStringLiteral("change new@x.com [ pw ]")}));
  EXPECT_EQ(cubit.state().status, AccountAccessStatus::loaded);
  EXPECT_EQ(cubit.state().message, QStringLiteral("Te hemos enviado un enlace."));
}

TEST_F(AccountAccessCubitTest, AFailedRequestShowsTheServiceError) {
  const AppError offline(AppErrorCode::offline, QStringLiteral("Sin conexión."));
  auth->messageAnswer = Failure{offline};
  test::await(cubit.submit(QStringLiteral("ana@x.com"), std::nullopt));
  // Comparing the whole state also proves that no message is left beside the error.
  EXPECT_EQ(cubit.state(), (AccountAccessState{.status = AccountAccessStatus::error, .error = offline}));
}

TEST_F(AccountAccessCubitTest, WhileLoadingSubmitAndResetAreIgnored) {
  auth->gate.hold(true);
  auto running = cubit.submit(QStringLiteral("ana@x.com"), std::nullopt);
  EXPECT_EQ(cubit.state().status, AccountAccessStatus::loading);
  cubit.reset();
  // This await finishes although the gate is still held, so the second submit must return before
  // it reaches the service.
  test::await(cubit.submit(QStringLiteral("bob@x.com"), std::nullopt));
  EXPECT_EQ(cubit.state().status, AccountAccessStatus::loading);
  auth->gate.hold(false);
  test::await(std::move(running));
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("recover ana@x.com")});
  EXPECT_EQ(cubit.state().status, AccountAccessStatus::loaded);
  // The same reset that was ignored during loading now returns the state to its defaults.
  cubit.reset();
  EXPECT_EQ(cubit.state(), AccountAccessState{});
}

// The service does answer once the gate opens, but the cubit is closed by then, so its last state
// stays loading and does not become loaded.
TEST_F(AccountAccessCubitTest, AnAnswerAfterCloseIsDropped) {
  auth->gate.hold(true);
  auto running = cubit.submit(QStringLiteral("ana@x.com"), std::nullopt);
  cubit.close();
  auth->gate.hold(false);
  test::await(std::move(running));
  EXPECT_EQ(cubit.state().status, AccountAccessStatus::loading);
}

}  // namespace
}  // namespace qv
