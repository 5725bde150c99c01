// Authentication wire objects and what a sign-in answer turns into.
#include "entities/auth/auth_dtos.h"
#include "entities/auth/auth_response_dto_mapper.h"
#include "entities/auth/remembered_login_bo.h"
#include "entities/auth/session_profile_dto_mapper.h"

#include "support/qt_printers.h"

#include <QDebug>

#include <gtest/gtest.h>

#include <sstream>

namespace qv {
namespace {

// Runs the whole path from text to business object: parse, read into the wire object, then map. A
// FormatError from either of the last two steps reaches the caller, so one helper serves both the
// good and the failing answers.
AuthResultBo signInAnswer(const char* body) { return AuthResponseDtoMapper::toBo(AuthResponseDto::fromJson(parseJson(QByteArray(body)))); }

// The message and field of the FormatError `read` raises, or "no error".
template <typename Read>
QString formatErrorOf(Read read) {
  // Only FormatError is turned into text. Any other exception leaves the helper and fails the test
  // instead of passing for a format problem.
  try {
    read();
  } catch (const FormatError& error) {
    // A missing "access" key gives "access: Required key is missing.", while an error without a
    // field gives its bare message. An expected text with no prefix therefore also checks that the
    // field is empty.
    return error.field().isEmpty() ? error.message() : error.field() + QStringLiteral(": ") + error.message();
  }
  // Reached only when `read` returned normally, so a body that was wrongly accepted shows up as a
  // mismatch against the expected message.
  return QStringLiteral("no error");
}

TEST(AuthResponseMapping, aTwoFactorAnswerGivesAChallengeWithItsLifetimeInWholeSeconds) {
  struct Case {
    const char* body;
    std::chrono::seconds lifetime;
  };
  // A missing and a null expires_in both fall back to 600 seconds. A fraction is cut off, not
  // rounded: 300.9 gives 300, not 301.
  const Case cases[] = {
      {R"({"requires_two_factor":true,"challenge_token":"ch-1"})", std::chrono::seconds(600)},
      {R"({"requires_two_factor":true,"challenge_token":"ch-1","expires_in":null})", std::chrono::seconds(600)},
      {R"({"requires_two_factor":true,"challenge_token":"ch-1","expires_in":300.9})", std::chrono::seconds(300)},
      // Tokens in a challenge answer do not make it a session.
      {R"({"requires_two_factor":true,"challenge_token":"ch-1","expires_in":90,"access":"a","refresh":"r",
           "email":"e","trusted_device_token":"t"})",
       std::chrono::seconds(90)},
  };
  for (const auto& c : cases) {
    const AuthResultBo result = signInAnswer(c.body);
    EXPECT_FALSE(result.session()) << c.body;
    // The extra parentheses are needed because braces do not protect commas from the macro, which
    // would otherwise see more than two arguments.
    EXPECT_EQ(result.challenge(), (AuthChallengeBo{QStringLiteral("ch-1"), c.lifetime})) << c.body;
  }
}

TEST(AuthResponseMapping, aSessionAnswerNeedsAllFourValuesButAcceptsEmptyOnes) {
  const AuthResultBo result =
      signInAnswer(R"({"requires_two_factor":false,"access":"acc","refresh":"ref","email":"Ana@Example.com",
                       "trusted_device_token":""})");
  // A result holds either a challenge or a session. With the flag false the challenge must be
  // absent, the mirror of the check in the previous test.
  EXPECT_FALSE(result.challenge());
  // The email keeps its capitals as sent. The answer carries no profile, so the session starts
  // with the empty one, and a fresh sign-in counts as online.
  EXPECT_EQ(result.session(), (AuthSessionBo{.accessToken = QStringLiteral("acc"),
                                             .refreshToken = QStringLiteral("ref"),
                                             .email = QStringLiteral("Ana@Example.com"),
                                             .trustedDeviceToken = QString(),
                                             .profile = SessionProfileBo::empty(),
                                             .offline = false}));
}

TEST(AuthResponseMapping, incompleteAnswersFailWithTheirOwnMessage) {
  const QString incomplete = QStringLiteral("Incomplete authenticated session.");
  const QString noChallenge = QStringLiteral("Missing two-factor challenge token.");
  // Apart from the null row, each session row drops one of the four values in turn, so every one
  // of them is shown to be required. A null device token counts as missing.
  const std::pair<const char*, QString> cases[] = {
      {R"({"requires_two_factor":false,"access":"a","refresh":"r","email":"e"})", incomplete},
      {R"({"requires_two_factor":false,"access":"a","refresh":"r","email":"e","trusted_device_token":null})", incomplete},
      {R"({"requires_two_factor":false,"refresh":"r","email":"e","trusted_device_token":"t"})", incomplete},
      {R"({"requires_two_factor":false,"access":"a","email":"e","trusted_device_token":"t"})", incomplete},
      {R"({"requires_two_factor":false,"access":"a","refresh":"r","trusted_device_token":"t"})", incomplete},
      {R"({"requires_two_factor":true})", noChallenge},
      {R"({"requires_two_factor":true,"challenge_token":""})", noChallenge},
      // Without the flag the answer is not even read.
      {R"({"access":"a","refresh":"r","email":"e","trusted_device_token":"t"})",
       QStringLiteral("requires_two_factor: Required key is missing.")},
      {R"({"requires_two_factor":"false"})", QStringLiteral("requires_two_factor: Expected a boolean, found a string.")},
  };
  // The lambda takes `body` by reference, which is fine because formatErrorOf calls it before the
  // loop moves on. The mapped result is dropped, since only the error matters.
  for (const auto& [body, expected] : cases) EXPECT_EQ(formatErrorOf([&] { signInAnswer(body); }), expected) << body;
}

TEST(AuthWireObjects, requestsLeaveOutOnlyTheKeysThatMayBeOmitted) {
  // An unset optional must leave its key out entirely, not write null. Each request with an
  // optional value is therefore checked twice, once with nullopt and once with the value set.
  EXPECT_EQ(LoginRequestDto({"a@b.c", "pw", std::nullopt}).toJson(), parseJson(R"({"email":"a@b.c","password":"pw"})"));
  EXPECT_EQ(LoginRequestDto({"a@b.c", "pw", "dev"}).toJson(),
            parseJson(R"({"email":"a@b.c","password":"pw","trusted_device_token":"dev"})"));
  EXPECT_EQ(AccountAccessRequestDto({"a@b.c", std::nullopt}).toJson(), parseJson(R"({"email":"a@b.c"})"));
  EXPECT_EQ(AccountAccessRequestDto({"a@b.c", "pw"}).toJson(), parseJson(R"({"email":"a@b.c","password":"pw"})"));
  EXPECT_EQ(LogoutRequestDto({"ref", std::nullopt}).toJson(), parseJson(R"({"refresh":"ref"})"));
  EXPECT_EQ(LogoutRequestDto({"ref", "dev"}).toJson(), parseJson(R"({"refresh":"ref","trusted_device_token":"dev"})"));
  // This request and the next two are checked in one form only, with all their values given.
  EXPECT_EQ(ReloginRequestDto({"a@b.c", "pw", "dev"}).toJson(),
            parseJson(R"({"email":"a@b.c","password":"pw","trusted_device_token":"dev"})"));
  // The two passwords differ on purpose: swapped keys would show, and the writer is seen to pass
  // both on without comparing them.
  EXPECT_EQ(RegisterRequestDto({"a@b.c", "pw", "pw2"}).toJson(),
            parseJson(R"({"email":"a@b.c","password":"pw","password_confirmation":"pw2"})"));
  EXPECT_EQ(TwoFactorRequestDto({"ch", "123456"}).toJson(), parseJson(R"({"challenge_token":"ch","code":"123456"})"));
  // Other writers put null rather than leaving a key out.
  EXPECT_EQ((AuthResponseDto{.requiresTwoFactor = true, .challengeToken = "ch"}.toJson()),
            parseJson(R"({"requires_two_factor":true,"access":null,"refresh":null,"email":null,
                          "trusted_device_token":null,"challenge_token":"ch","expires_in":null})"));
}

TEST(AuthWireObjects, answersAreReadStrictlyWhereTheBackendMustAnswer) {
  const RefreshResponseDto refresh = RefreshResponseDto::fromJson(parseJson(R"({"access":"new"})"));
  EXPECT_EQ(refresh.access, QStringLiteral("new"));
  // A refresh answer may omit the new refresh token, which then reads as absent. The next check
  // shows that the access token has no such leeway.
  EXPECT_FALSE(refresh.refresh);
  EXPECT_EQ(formatErrorOf([] { RefreshResponseDto::fromJson(parseJson(R"({"refresh":"r"})")); }),
            QStringLiteral("access: Required key is missing."));

  // The version is a string here, not a number. Mapping keeps just the email, so the expected
  // profile is built from that alone.
  const char* profile = R"({"email":"ana@example.com","groups":["beta"],"permissions":[],"authorization_version":"3"})";
  EXPECT_EQ(SessionProfileDtoMapper::toBo(SessionProfileDto::fromJson(parseJson(QByteArray(profile)))),
            SessionProfileBo{QStringLiteral("ana@example.com")});
  // The groups are never used, yet an answer without them is not a profile.
  EXPECT_EQ(formatErrorOf([] {
              SessionProfileDto::fromJson(parseJson(R"({"email":"e","permissions":[],"authorization_version":"3"})"));
            }),
            QStringLiteral("groups: Required key is missing."));
  // A wrong list element is reported with its zero-based position, hence groups[0] for the first
  // one.
  EXPECT_EQ(formatErrorOf([] {
              SessionProfileDto::fromJson(parseJson(R"({"email":"e","groups":[1],"permissions":[],"authorization_version":"3"})"));
            }),
            QStringLiteral("groups[0]: Expected a string, found a number."));

  const auto start = TwitchStartResponseDto::fromJson(
      parseJson(R"({"authorization_url":"https://id.example/authorize","claim_token":"cl","expires_in":299.99})"));
  // Cut to whole seconds like the challenge lifetime: 299.99 becomes 299, not 300.
  EXPECT_EQ(start.expiresIn, 299);
  const auto claim = TwitchClaimResponseDto::fromJson(
      parseJson(R"({"status":"authenticated","session":{"requires_two_factor":false,"access":"a"}})"));
  // ASSERT stops the test here, because the next line dereferences the session. This session lacks
  // refresh, email and device token, yet it is read: completeness is checked on mapping, not on
  // reading.
  ASSERT_TRUE(claim.session);
  EXPECT_EQ(claim.session->access, QStringLiteral("a"));
  EXPECT_FALSE(TwitchClaimResponseDto::fromJson(parseJson(R"({"status":"pending","session":null})")).session);
  // An empty object is not treated like null: it is read as a session and fails on its first
  // required key, with the outer key put in front of the field path.
  EXPECT_EQ(formatErrorOf([] { TwitchClaimResponseDto::fromJson(parseJson(R"({"status":"x","session":{}})")); }),
            QStringLiteral("session.requires_two_factor: Required key is missing."));
  EXPECT_EQ(formatErrorOf([] { MessageResponseDto::fromJson(parseJson(R"(["Hecho"])")); }),
            QStringLiteral("Expected an object, found a list."));
}

TEST(AuthBusinessObjects, aRememberedLoginNeverShowsItsValues) {
  const RememberedLoginBo login{QStringLiteral("ana@example.com"), QStringLiteral("s3cret")};
  const QString expected = QStringLiteral("RememberedLoginBo([REDACTED])");
  EXPECT_EQ(login.toString(), expected);
  std::ostringstream stream;
  stream << login;
  EXPECT_EQ(QString::fromStdString(stream.str()), expected);
  QString debugText;
  // The temporary QDebug ends with this statement, so its text is complete before the comparison.
  // QDebug adds a space after an item by default, which is why the result is trimmed.
  QDebug(&debugText) << login;
  EXPECT_EQ(debugText.trimmed(), expected);
  // GoogleTest prints values when an assertion fails, so this route has to hide the login as well.
  EXPECT_EQ(::testing::PrintToString(login), expected.toStdString());
}

TEST(AuthBusinessObjects, copyWithSetsOfflineAndReplacesTheProfileOnlyWhenGiven) {
  const AuthSessionBo session{.accessToken = "a", .refreshToken = "r", .email = "e", .profile = {"old@example.com"}};
  // With no second argument the old profile stays, so going offline does not lose it.
  const AuthSessionBo offline = session.copyWith(true);
  EXPECT_TRUE(offline.offline);
  EXPECT_EQ(offline.profile.email, QStringLiteral("old@example.com"));
  const AuthSessionBo hydrated = offline.copyWith(false, SessionProfileBo{"new@example.com"});
  EXPECT_FALSE(hydrated.offline);
  EXPECT_EQ(hydrated.profile.email, QStringLiteral("new@example.com"));
  // The token has passed through two copies by now, which shows that copyWith carries over what it
  // is not asked to change.
  EXPECT_EQ(hydrated.accessToken, session.accessToken);
}

}  // namespace
}  // namespace qv
