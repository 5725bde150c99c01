// The Twitch sign-in steps against a scripted backend: which authorisation pages may be opened,
// what a claim returns, and that a Twitch session later re-logs in through the Twitch route.
#include "auth_service_fixture.h"

#include "core/format_error.h"
#include "services/auth/twitch_auth_service.h"
#include "support/fake_external_link_service.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::authPath;
using test::FakeAnswer;
using test::str;

// The query is part of the expected link, so the page has to be opened with its client and state
// parameters intact.
const QString kAuthorizationUrl = QStringLiteral("https://id.twitch.tv/oauth2/authorize?client_id=abc&state=xyz");

Json startAnswer(const QString& url, const QString& claimToken = "cl-1") {
  return {{"authorization_url", str(url)}, {"claim_token", str(claimToken)}, {"expires_in", 600}};
}

class TwitchAuthServiceTest : public test::AuthServiceFixture {
 protected:
  // Declared before twitch, which is built from both members. Keeping the pointer lets the tests
  // script the link service and see what it was asked to open.
  std::shared_ptr<test::FakeExternalLinkService> links = test::FakeExternalLinkService::create();
  std::shared_ptr<AuthApiService> api = apiAt(backend.baseUrl());
  TwitchAuthService twitch{api, apiAt(backend.baseUrl()), service, links};
};

TEST_F(TwitchAuthServiceTest, startOpensTwitchsAuthorisationPageAndReturnsTheAttempt) {
  backend.on("POST", authPath("twitch/start/"), FakeAnswer::json(startAnswer(kAuthorizationUrl)));

  const Result<TwitchAttempt> attempt = test::await(twitch.start());

  ASSERT_TRUE(attempt.isSuccess());
  EXPECT_EQ(attempt.value(), TwitchAttempt{"cl-1"});
  EXPECT_EQ(links->requested(), QList<QUrl>{QUrl(kAuthorizationUrl)});
  const test::FakeRequest request = lastSent("POST", "twitch/start/");
  // Starting states both consents as true, with no parameter by which a caller could say
  // otherwise.
  EXPECT_EQ(request.json(), Json({{"accepted_terms", true}, {"accepted_email_contact", true}}));
  // There is no session yet at this step, so the request must go out without a bearer token.
  EXPECT_FALSE(request.headers.value("Authorization").has_value());
}

TEST_F(TwitchAuthServiceTest, anAuthorisationPageThatIsNotTwitchsOverHttpsIsNeverOpened) {
  struct Case {
    const char* name;
    QString url;
    QString claimToken;
  };
  // The host has to match exactly. A check for the ending would let "evil.id.twitch.tv" through,
  // and a check for the beginning "id.twitch.tv.example.com". The last case has a good link and
  // fails for its empty claim token alone, since the attempt could not be claimed without it.
  const Case cases[] = {
      {"http", "http://id.twitch.tv/oauth2/authorize", "cl-1"},
      {"another host", "https://login.example.com/oauth2/authorize", "cl-1"},
      {"a host ending like Twitch's", "https://id.twitch.tv.example.com/oauth2/authorize", "cl-1"},
      {"a host under Twitch's", "https://evil.id.twitch.tv/oauth2/authorize", "cl-1"},
      {"no scheme", "//id.twitch.tv/oauth2/authorize", "cl-1"},
      {"not a URL", "twitch", "cl-1"},
      {"empty claim token", kAuthorizationUrl, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same answer is used twice: first handed straight to the check, then sent as JSON through
    // start(), so the rule is tested both by itself and in the place where it protects the
    // browser.
    const TwitchStartResponseDto answer{c.url, c.claimToken, 600};
    try {
      TwitchAuthService::authorizationUrl(answer);
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& error) {
      EXPECT_EQ(error.message(), QStringLiteral("Invalid Twitch authorization response."));
    }

    // Across start() the exception does not escape. It becomes a failure with code unknown that
    // keeps the exception's type name and the Twitch start context.
    backend.once("POST", authPath("twitch/start/"), FakeAnswer::json(answer.toJson()));
    const Result<TwitchAttempt> attempt = test::await(twitch.start());
    ASSERT_TRUE(attempt.isFailure());
    EXPECT_EQ(attempt.error().code(), AppErrorCode::unknown);
    EXPECT_EQ(attempt.error().diagnostics()->exceptionType, QStringLiteral("FormatError"));
    const DiagnosticContext expected{.area = DiagnosticArea::twitch,
                                     .action = DiagnosticAction::start,
                                     .condition = DiagnosticCondition::exceptionCaptured,
                                     .variables = {{DiagnosticVariableName::link, false}}};
    EXPECT_EQ(attempt.error().diagnostics()->context, expected);
  }
  // Checked after the loop, so a single opened page in any of the cases fails the test.
  EXPECT_TRUE(links->requested().isEmpty());
}

TEST_F(TwitchAuthServiceTest, aBrowserThatCannotOpenEndsTheStartWithTheLinkFailure) {
  backend.on("POST", authPath("twitch/start/"), FakeAnswer::json(startAnswer(kAuthorizationUrl)));
  // The link service's own error has to come back equal, unlike the format error above, which is
  // reported as unknown.
  const AppError refused = AppError::validation(QStringLiteral("El enlace no es seguro."));
  links->answer(Failure{refused});

  const Result<TwitchAttempt> attempt = test::await(twitch.start());

  ASSERT_TRUE(attempt.isFailure());
  EXPECT_EQ(attempt.error(), refused);
}

TEST_F(TwitchAuthServiceTest, aClaimWithoutASessionReturnsItsStatusAndChangesNothing) {
  backend.on("POST", authPath("twitch/claim/"), FakeAnswer::json({{"status", "pending"}, {"session", nullptr}}));
  // Waiting for the user must not look like a sign-in: the generation is compared before and
  // after, and the keychain stays empty.
  const Generation::Ticket before = service->sessionGeneration();

  const Result<TwitchClaim> claim = test::await(twitch.claim({"cl-1"}, service->beginOperation()));

  ASSERT_TRUE(claim.isSuccess());
  EXPECT_EQ(claim.value(), (TwitchClaim{"pending", std::nullopt}));
  EXPECT_EQ(lastSent("POST", "twitch/claim/").json(), Json({{"claim_token", "cl-1"}}));
  EXPECT_FALSE(lastSent("POST", "twitch/claim/").headers.value("Authorization").has_value());
  EXPECT_EQ(service->sessionGeneration(), before);
  EXPECT_TRUE(keychain->items.isEmpty());
}

TEST_F(TwitchAuthServiceTest, aClaimWithASessionSignsInAndTheSessionLaterReLogsInThroughTwitch) {
  // A password sign-in was remembered before; a Twitch sign-in replaces it.
  test::await(storage->saveRememberedLogin({"old@example.com", "pw"}));
  const QString access = tokenValidFor(1h);
  // The status is "processing" and not a final one, yet the claim signs in. What counts is that a
  // session is present, and the status is only passed on.
  backend.on("POST", authPath("twitch/claim/"),
             FakeAnswer::json({{"status", "processing"},
                               {"session", test::sessionAnswer(access, "ref-t", "ana@example.com", "dev-t")}}));
  answerProfile();
  const Generation::Ticket before = service->sessionGeneration();

  const Result<TwitchClaim> claim = test::await(twitch.claim({"cl-1"}, service->beginOperation()));

  ASSERT_TRUE(claim.isSuccess());
  EXPECT_EQ(claim.value().status, QStringLiteral("processing"));
  ASSERT_TRUE(claim.value().session.has_value());
  EXPECT_EQ(claim.value().session->accessToken, access);
  EXPECT_EQ(claim.value().session->profile.email, QStringLiteral("ana@example.com"));
  // Exactly one step, so whoever holds the former ticket can tell that the session was replaced
  // once.
  EXPECT_EQ(service->sessionGeneration(), before + 1);
  // The remembered password has to go and the external mark has to come. Together they decide
  // which route a later renewal takes.
  EXPECT_FALSE(keychain->items.contains(test::kRememberedItem));
  EXPECT_TRUE(keychain->items.contains(test::kExternalItem));
  EXPECT_EQ(keychain->items.value(test::kAccessItem), access);

  // A refused refresh token forces the renewal on to logging in again. The new token is valid for
  // 2 h and the first for 1 h, so the two differ and the result shows which answer was used.
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::empty(401));
  const QString relogged = tokenValidFor(2h);
  backend.on("POST", authPath("twitch/relogin/"),
             FakeAnswer::json(test::sessionAnswer(relogged, "ref-t2", "ana@example.com", "dev-t")));
  const Result<AuthSessionBo> renewed = test::await(service->renewSession());
  ASSERT_TRUE(renewed.isSuccess());
  EXPECT_EQ(renewed.value().accessToken, relogged);
  // The trusted device token from the claim is all that is sent. It was stored at sign-in and is
  // read back here, so losing it would leave this route nothing to send.
  EXPECT_EQ(lastSent("POST", "twitch/relogin/").json(), Json({{"trusted_device_token", "dev-t"}}));
  EXPECT_EQ(sent("POST", "relogin/"), 0);
}

TEST_F(TwitchAuthServiceTest, aSessionTheAuthenticationServiceCannotAcceptEndsTheClaimWithItsError) {
  backend.on("POST", authPath("twitch/claim/"),
             FakeAnswer::json({{"status", "authenticated"}, {"session", test::sessionAnswer(tokenValidFor(1h), "ref-t")}}));
  answerProfile("eve@example.com");

  const Result<TwitchClaim> claim = test::await(twitch.claim({"cl-1"}, service->beginOperation()));

  ASSERT_TRUE(claim.isFailure());
  // The area is authentication and not Twitch: the error of the service that refused is handed on
  // without a new context around it.
  EXPECT_EQ(claim.error().diagnostics()->context->area, DiagnosticArea::authentication);
  EXPECT_EQ(claim.error().diagnostics()->context->action, DiagnosticAction::acceptExternalSession);
  EXPECT_FALSE(keychain->items.contains(test::kAccessItem));
}

TEST_F(TwitchAuthServiceTest, provideEmailSendsTheEmailAsGivenAndReportsWhetherThereWasOne) {
  backend.on("POST", authPath("twitch/email/"), FakeAnswer::json({{"status", "awaiting_email"}, {"session", nullptr}}));
  // Outer spaces and capitals are sent as typed. Nothing is normalised on this side.
  EXPECT_TRUE(test::await(twitch.provideEmail({"cl-1"}, " Ana@Example.com ")).isSuccess());
  EXPECT_EQ(lastSent("POST", "twitch/email/").json(), Json({{"claim_token", "cl-1"}, {"email", " Ana@Example.com "}}));

  // Registering the path again replaces the earlier answer, so this call gets the 400.
  backend.on("POST", authPath("twitch/email/"), FakeAnswer::json({{"detail", "invalid"}}, 400));
  const Result<void> empty = test::await(twitch.provideEmail({"cl-1"}, ""));
  ASSERT_TRUE(empty.isFailure());
  // An empty address is not stopped locally. It reaches the backend, whose refusal is what fails
  // the step.
  EXPECT_EQ(lastSent("POST", "twitch/email/").json(), Json({{"claim_token", "cl-1"}, {"email", ""}}));
  const DiagnosticContext& context = *empty.error().diagnostics()->context;
  EXPECT_EQ(context.action, DiagnosticAction::provideEmail);
  // The context records whether there was an address, not the address itself, so diagnostics carry
  // no personal data.
  EXPECT_EQ(context.variables, (QList<DiagnosticVariable>{{DiagnosticVariableName::usernamePresent, false}}));

  // An answer that is not a claim answer fails the step.
  backend.on("POST", authPath("twitch/email/"), FakeAnswer::json({{"detail", "ok"}}));
  // The HTTP status is a success here, but the body has no claim status, so it cannot be taken as
  // an accepted e-mail.
  EXPECT_TRUE(test::await(twitch.provideEmail({"cl-1"}, "ana@example.com")).isFailure());
}

}  // namespace
}  // namespace qv
