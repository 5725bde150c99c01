// Which links open, how the feedback page is decorated, and how launcher failures come back.
#include "services/external/platform_external_link_service.h"

#include "support/async_wait.h"
#include "support/fake_package_info.h"
#include "support/fake_url_launcher.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Opens links through the service with a fake launcher that records the URLs handed to it, and a
// fake package info that supplies version and build. A link passes the host and scheme checks
// first, then the feedback page gets its extra query items, and only then is the launcher called.
// Tests read the recorded URLs to see what was launched, and the returned result to see how a
// refusal or launcher failure is reported. A launcher outcome has to be set before the link is
// opened.
const QString kExternalLinkKey = QStringLiteral("Ykjjl8b1hOgBi0oFe7FaO58L9I/AD1YlGYwYx+bA91E=");

class ExternalLinkTest : public ::testing::Test {
 protected:
  Result<void> open(const QString& url) { return test::await(service.open(QUrl(url))); }

  // Declared before the service because the service's initialiser uses it. Sharing the pointer
  // lets a test inspect and steer the same launcher the service calls.
  std::shared_ptr<test::FakeUrlLauncher> launcher = test::FakeUrlLauncher::create();
  PlatformExternalLinkService service{AppConfig::forWebHost(QStringLiteral("quorvanta.test"), kExternalLinkKey), launcher,
                                      std::make_shared<test::FakePackageInfo>(QStringLiteral("2.4.1"),
                                                                              QStringLiteral("317"))};
};

// Checks the diagnostic context that link failures share; only the condition differs between them.
// The ASSERT stops this helper before it dereferences a missing context, but it does not stop the
// calling test.
void expectContext(const AppError& error, DiagnosticCondition condition) {
  ASSERT_TRUE(error.diagnostics() && error.diagnostics()->context);
  const DiagnosticContext& context = *error.diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::externalLink);
  EXPECT_EQ(context.action, DiagnosticAction::open);
  EXPECT_EQ(context.phase, DiagnosticPhase::execution);
  EXPECT_EQ(context.condition, condition);
}

// Every parameter gets a new fixture, so the launcher's record starts empty and a count of one
// means this link alone.
class AllowedLink : public ExternalLinkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AllowedLink, opensUnchanged) {
  const QString url = QString::fromUtf8(GetParam());
  EXPECT_TRUE(open(url).isSuccess());
  ASSERT_EQ(launcher->opened().size(), 1);
  // Both sides are QUrl values, and QUrl lower-cases the host when parsing, so the mixed-case host
  // in the list compares equal.
  EXPECT_EQ(launcher->opened().first(), QUrl(url));
}

// Equality with the input also shows that no query items were added: "/support/other" shares a
// prefix with the feedback page but is opened as it is.
INSTANTIATE_TEST_SUITE_P(Hosts, AllowedLink,
                         ::testing::Values("https://quorvanta.test/documentation/",
                                           "https://quorvanta.test/help/?topic=csv",
                                           "https://QuorVanta.test/download/windows/",
                                           "https://quorvanta.test/support/other",  // not the feedback page
                                           "https://id.twitch.tv/oauth2/authorize?client_id=x",
                                           "https://apps.apple.com/es/app/id42"));

class RefusedLink : public ExternalLinkTest, public ::testing::WithParamInterface<const char*> {};

// A refusal is a validation error that is not retryable, since the same link would be refused
// again. The empty record shows the check runs before the launcher is reached.
TEST_P(RefusedLink, failsAsUnsafeAndOpensNothing) {
  const Result<void> result = open(QString::fromUtf8(GetParam()));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().code(), AppErrorCode::validation);
  EXPECT_EQ(result.error().message(), QStringLiteral("El enlace no es seguro."));
  EXPECT_FALSE(result.error().retryable());
  expectContext(result.error(), DiagnosticCondition::operationFailed);
  EXPECT_TRUE(launcher->opened().isEmpty());
}

// The allowed name counts only as the complete host: it is refused as the start of a longer host
// or inside a query. The bare twitch.tv is refused although id.twitch.tv is allowed, and an empty
// string fails like any other link.
INSTANTIATE_TEST_SUITE_P(Links, RefusedLink,
                         ::testing::Values("http://quorvanta.test/help/",  // allowed host, but not https
                                           "https://www.quorvanta.test/help/",  // hosts match exactly
                                           "https://quorvanta.test.evil.example/help/",
                                           "https://evil.example/?next=https://quorvanta.test/",
                                           "https://twitch.tv/", "file:///etc/passwd",
                                           "javascript:alert(1)", ""));

TEST_F(ExternalLinkTest, theFeedbackPageKeepsItsQueryAndGainsVersionBuildAndChannel) {
  ASSERT_TRUE(open(QStringLiteral("https://QUORVANTA.test/support/?a=1&version=0.1")).isSuccess());
  ASSERT_EQ(launcher->opened().size(), 1);
  const QUrl opened = launcher->opened().first();
  EXPECT_EQ(opened.path(), QStringLiteral("/support/"));
  const QUrlQuery query(opened);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("a")), QStringLiteral("1"));
  // Asks for all values because queryItemValue returns just the first. The incoming version=0.1
  // must be replaced, not joined by a second version item, while a=1 stays.
  EXPECT_EQ(query.allQueryItemValues(QStringLiteral("version")), QStringList{QStringLiteral("2.4.1")});
  EXPECT_EQ(query.queryItemValue(QStringLiteral("build")), QStringLiteral("317"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("channel")), QStringLiteral("pro"));
}

// A launcher that answers no gives an unknown error with the generic message, unlike the
// validation error of a refused link.
TEST_F(ExternalLinkTest, aLauncherThatCannotOpenGivesTheGenericFailure) {
  launcher->setOutcome(test::FakeUrlLauncher::Outcome::refused);
  const Result<void> result = open(QStringLiteral("https://quorvanta.test/help/"));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().message(), AppError::genericFailure().message());
  EXPECT_EQ(result.error().code(), AppErrorCode::unknown);
  expectContext(result.error(), DiagnosticCondition::operationFailed);
}

TEST_F(ExternalLinkTest, aLauncherThatThrowsGivesTheGenericFailureWithTheCause) {
  launcher->setOutcome(test::FakeUrlLauncher::Outcome::thrown);
  const Result<void> result = open(QStringLiteral("https://quorvanta.test/help/"));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().code(), AppErrorCode::unknown);
  // The condition is what separates a thrown exception from a plain refusal by the launcher; the
  // error code is the same for both. The exception's type is kept, with a dot in place of the C++
  // scope marks.
  expectContext(result.error(), DiagnosticCondition::exceptionCaptured);
  EXPECT_EQ(result.error().diagnostics()->exceptionType, QStringLiteral("std.runtime_error"));
}

}  // namespace
}  // namespace qv
