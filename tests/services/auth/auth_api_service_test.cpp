// The authentication REST client against a scripted backend: what each endpoint sends and reads,
// and that failures reach the caller unchanged.
#include "services/auth/auth_api_service.h"

#include "core/format_error.h"
#include "services/http/http_failure.h"
#include "services/observability/recording_sinks.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

using test::FakeAnswer;

// The answer written back as JSON, or null for an endpoint without one.
template <typename T>
Task<Json> asJson(Task<T> call) {
  // A `Task<void>` gives no value to convert, so this branch returns a null Json, the same value
  // the endpoint table uses for "reads none". The choice must be made at compile time: `const T
  // answer` would not compile with T = void.
  if constexpr (std::is_void_v<T>) {
    co_await std::move(call);
    co_return Json();
  } else {
    // The answer goes through its type and back to JSON, so comparing it with the scripted answer
    // shows a field that was dropped, renamed or misread on the way in.
    const T answer = co_await std::move(call);
    co_return answer.toJson();
  }
}

class AuthApiServiceTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse. The clock has to exist before the
  // backend and the client that are given it, and the backend before the client, which needs its
  // base URL.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>(
      std::make_shared<QNetworkAccessManager>(), HttpClientOptions::backend(backend.baseUrl()), clock);
  // Shared with the logger inside `api`, so the test can read afterwards what the client logged.
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  AuthApiService api{client, std::make_shared<const ConsoleParseErrorLogger>(console)};

  // The console entries of unreadable answers.
  std::vector<Json> parseErrors() const {
    // Filters by event name, so other console entries do not count, and keeps the order of
    // logging, which the failure test compares as well.
    std::vector<Json> logged;
    for (const auto& entry : console->entries) {
      if (entry.event == QStringLiteral("response_parse_error")) logged.push_back(entry.data);
    }
    return logged;
  }

  // The exception `call` ended with (a logic_error when it succeeded).
  template <typename T>
  std::exception_ptr failureOf(Task<T> call) {
    // The exception is kept as a pointer so that the caller can rethrow it and check its type and
    // its fields. Success also yields an exception, so a call that wrongly succeeds lands in the
    // caller's catch-all branch instead of passing unnoticed. The result is never a null pointer,
    // which `std::rethrow_exception` would not accept.
    try {
      test::await(std::move(call));
    } catch (...) {
      return std::current_exception();
    }
    return std::make_exception_ptr(std::logic_error("the call succeeded"));
  }
};

// The keys without a value are written out as null because the comparison covers the whole object:
// `toJson()` of the answer has to give these nulls back too.
const Json kSessionAnswer = parseJson(R"({"requires_two_factor":false,"access":"acc","refresh":"ref",
    "email":"ana@example.com","trusted_device_token":"dev","challenge_token":null,"expires_in":null})");
const Json kChallengeAnswer = parseJson(R"({"requires_two_factor":true,"access":null,"refresh":null,
    "email":null,"trusted_device_token":null,"challenge_token":"ch","expires_in":300})");
const Json kMessageAnswer = parseJson(R"({"message":"Revisa tu correo."})");

// Runs one table of endpoints through the same steps: script an answer, make the call, compare
// what came back, then compare the single request that the backend received. A new endpoint needs
// a new row and no new code.
TEST_F(AuthApiServiceTest, eachEndpointSendsItsBodyAndHeaderAndReadsItsAnswer) {
  struct Endpoint {
    const char* name;
    const char* method;
    const char* path;
    // Wrapped by `asJson`, so calls with different answer types, and those with none, share one
    // signature.
    std::function<Task<Json>(AuthApiService&)> call;
    Json sent;  // null: no body
    // nullopt: the request must carry no Authorization header at all.
    std::optional<QString> authorization;
    Json answer;  // null: the endpoint reads none
  };
  // The complete header value, scheme included: the client is expected to send it as given,
  // without adding "Bearer" itself.
  const QString bearer = QStringLiteral("Bearer acc");
  // Optional arguments left as nullopt must be missing from the body, not sent as null: `login`
  // without a trusted device sends two keys, while `relogin` with "dev" sends three. `changeEmail`
  // appears twice to show that the token is optional and changes the header but not the body.
  const Endpoint endpoints[] = {
      {"login", "POST", "login/", [](AuthApiService& a) { return asJson(a.login({"ana@example.com", "pw", std::nullopt})); },
       parseJson(R"({"email":"ana@example.com","password":"pw"})"), std::nullopt, kChallengeAnswer},
      {"verifyTwoFactor", "POST", "login/verify/", [](AuthApiService& a) { return asJson(a.verifyTwoFactor({"ch", "123456"})); },
       parseJson(R"({"challenge_token":"ch","code":"123456"})"), std::nullopt, kSessionAnswer},
      {"resendTwoFactor", "POST", "login/resend/", [](AuthApiService& a) { return asJson(a.resendTwoFactor({"ch"})); },
       parseJson(R"({"challenge_token":"ch"})"), std::nullopt, kChallengeAnswer},
      {"register", "POST", "register/", [](AuthApiService& a) { return asJson(a.register_({"ana@example.com", "pw", "pw"})); },
       parseJson(R"({"email":"ana@example.com","password":"pw","password_confirmation":"pw"})"), std::nullopt, kMessageAnswer},
      {"recoverPassword", "POST", "password/recovery/",
       [](AuthApiService& a) { return asJson(a.recoverPassword({"ana@example.com", std::nullopt})); },
       parseJson(R"({"email":"ana@example.com"})"), std::nullopt, kMessageAnswer},
      {"changeEmail", "POST", "email/change/",
       [bearer](AuthApiService& a) { return asJson(a.changeEmail(bearer, {"new@example.com", "pw"})); },
       parseJson(R"({"email":"new@example.com","password":"pw"})"), bearer, kMessageAnswer},
      {"changeEmail without a token", "POST", "email/change/",
       [](AuthApiService& a) { return asJson(a.changeEmail(std::nullopt, {"new@example.com", "pw"})); },
       parseJson(R"({"email":"new@example.com","password":"pw"})"), std::nullopt, kMessageAnswer},
      {"refresh", "POST", "token/refresh/", [](AuthApiService& a) { return asJson(a.refresh({"ref"})); },
       parseJson(R"({"refresh":"ref"})"), std::nullopt, parseJson(R"({"access":"acc2","refresh":"ref2"})")},
      {"relogin", "POST", "relogin/", [](AuthApiService& a) { return asJson(a.relogin({"ana@example.com", "pw", "dev"})); },
       parseJson(R"({"email":"ana@example.com","password":"pw","trusted_device_token":"dev"})"), std::nullopt, kSessionAnswer},
      {"twitchRelogin", "POST", "twitch/relogin/", [](AuthApiService& a) { return asJson(a.twitchRelogin({"dev"})); },
       parseJson(R"({"trusted_device_token":"dev"})"), std::nullopt, kSessionAnswer},
      {"logout", "POST", "logout/", [](AuthApiService& a) { return asJson(a.logout({"ref", std::nullopt})); },
       parseJson(R"({"refresh":"ref"})"), std::nullopt, Json()},
      {"sessionMe", "GET", "session/me/", [bearer](AuthApiService& a) { return asJson(a.sessionMe(bearer)); }, Json(), bearer,
       parseJson(R"({"email":"ana@example.com","groups":["beta"],"permissions":["x"],"authorization_version":"4"})")},
      {"revokeTrustedDevice", "POST", "trusted-device/revoke/",
       [bearer](AuthApiService& a) { return asJson(a.revokeTrustedDevice(bearer, {"dev"})); },
       parseJson(R"({"trusted_device_token":"dev"})"), bearer, Json()},
      {"twitchStart", "POST", "twitch/start/", [](AuthApiService& a) { return asJson(a.twitchStart(true, false)); },
       parseJson(R"({"accepted_terms":true,"accepted_email_contact":false})"), std::nullopt,
       parseJson(R"({"authorization_url":"https://id.example/authorize?s=1","claim_token":"cl","expires_in":600})")},
      {"twitchClaim", "POST", "twitch/claim/", [bearer](AuthApiService& a) { return asJson(a.twitchClaim("cl", bearer)); },
       parseJson(R"({"claim_token":"cl"})"), bearer, Json{{"status", "authenticated"}, {"session", kSessionAnswer}}},
      {"twitchEmail", "POST", "twitch/email/", [](AuthApiService& a) { return asJson(a.twitchEmail("cl", "ana@example.com")); },
       parseJson(R"({"claim_token":"cl","email":"ana@example.com"})"), std::nullopt,
       parseJson(R"({"status":"email_required","session":null})")},
  };
  for (const auto& endpoint : endpoints) {
    SCOPED_TRACE(endpoint.name);
    const QString path = QStringLiteral("/api/v1/desktop/auth/") + QLatin1String(endpoint.path);
    // An endpoint that reads no answer gets one it could not read.
    backend.on(endpoint.method, path,
               endpoint.answer.is_null() ? FakeAnswer::json({{"detail", "ok"}}) : FakeAnswer::json(endpoint.answer));
    // The backend keeps the requests of earlier rows, so the count is taken anew before each call.
    const qsizetype before = backend.requests().size();

    EXPECT_EQ(test::await(endpoint.call(api)), endpoint.answer);

    // Exactly one more request: a repeated call would fail here. It is an ASSERT because `last()`
    // below must not be read from a list without this call's request.
    ASSERT_EQ(backend.requests().size(), before + 1);
    const test::FakeRequest& request = backend.requests().last();
    EXPECT_EQ(request.method, QLatin1String(endpoint.method));
    EXPECT_EQ(request.target, path);  // no query
    if (endpoint.sent.is_null()) {
      EXPECT_TRUE(request.body.isEmpty());
    } else {
      // Compared as parsed JSON, so the order of the keys and the spacing do not matter.
      EXPECT_EQ(request.json(), endpoint.sent);
      EXPECT_EQ(request.headers.value("Content-Type"), QStringLiteral("application/json"));
    }
    EXPECT_EQ(request.headers.value("Authorization"), endpoint.authorization);
  }
}

// Covers two kinds of failure: an error status, which arrives as `HttpFailure` with its response,
// and a success status whose body does not fit, which arrives as `FormatError` with a message
// saying where it broke.
TEST_F(AuthApiServiceTest, failuresReachTheCallerUnchanged) {
  const QString login = QStringLiteral("/api/v1/desktop/auth/login/");
  // Turns the exception into its text so that one comparison checks both type and message. Another
  // exception type gives a fixed text that matches no expected message.
  const auto formatMessage = [](const std::exception_ptr& thrown) -> std::string {
    try {
      std::rethrow_exception(thrown);
    } catch (const FormatError& error) {
      return error.what();
    } catch (...) {
      return "not a FormatError";
    }
  };

  backend.once("POST", login, FakeAnswer::json({{"error", {{"code", "authentication"}}}}, 401));
  try {
    std::rethrow_exception(failureOf(api.login({"ana@example.com", "bad", std::nullopt})));
  } catch (const HttpFailure& failure) {
    EXPECT_EQ(failure.kind(), HttpFailureKind::badResponse);
    // Stops here when there is no response, since the next lines dereference it.
    ASSERT_TRUE(failure.response());
    EXPECT_EQ(failure.response()->statusCode, 401);
    EXPECT_EQ(failure.response()->json()["error"]["code"], "authentication");
  } catch (...) {
    ADD_FAILURE() << "not an HttpFailure";
  }

  // An empty body on a 200 is read as JSON null, and a body that is not JSON, further down, as a
  // string. Both then fail as "not an object", with no separate error for the transport.
  backend.once("POST", login, FakeAnswer::empty(200));
  EXPECT_EQ(formatMessage(failureOf(api.login({"a", "b", std::nullopt}))), "Expected an object, found null.");
  backend.once("POST", login, FakeAnswer::json({{"access", "a"}}));
  EXPECT_EQ(formatMessage(failureOf(api.login({"a", "b", std::nullopt}))), "requires_two_factor: Required key is missing.");
  backend.once("POST", login, FakeAnswer::text("<html>maintenance</html>"));
  EXPECT_EQ(formatMessage(failureOf(api.login({"a", "b", std::nullopt}))), "Expected an object, found a string.");

  const QString me = QStringLiteral("/api/v1/desktop/auth/session/me/");
  // "groups" is left out on purpose. The message starts with the key, as it does for the login
  // answer without "requires_two_factor".
  backend.once("GET", me, FakeAnswer::json({{"email", "e"}, {"permissions", Json::array()}, {"authorization_version", "1"}}));
  EXPECT_EQ(formatMessage(failureOf(api.sessionMe(QStringLiteral("Bearer acc")))), "groups: Required key is missing.");

  // Every unreadable answer was logged before it reached the caller; the error answer was not.
  const Json unreadablePost = {{"method", "POST"}, {"error_type", "FormatError"}};
  const Json unreadableGet = {{"method", "GET"}, {"error_type", "FormatError"}};
  // Three unreadable logins and one unreadable profile, in the order they were made; the 401 adds
  // nothing. The entries are compared whole, so any further key in them, such as a piece of the
  // answer, would fail the test.
  EXPECT_EQ(parseErrors(), (std::vector<Json>{unreadablePost, unreadablePost, unreadablePost, unreadableGet}));

  const QString logout = QStringLiteral("/api/v1/desktop/auth/logout/");
  // An empty body is fine here, unlike for `login`, because `logout` reads no answer. A bad status
  // still has to throw, as the 500 below shows.
  backend.once("POST", logout, FakeAnswer::empty(204));
  test::await(api.logout({"ref", "dev"}));
  backend.once("POST", logout, FakeAnswer::json({{"detail", "fallo"}}, 500));
  try {
    std::rethrow_exception(failureOf(api.logout({"ref", std::nullopt})));
  } catch (const HttpFailure& failure) {
    // A failure without a response counts as status 0, so the check fails instead of dereferencing
    // nothing.
    EXPECT_EQ(failure.response() ? failure.response()->statusCode : 0, 500);
  } catch (...) {
    ADD_FAILURE() << "not an HttpFailure";
  }
}

}  // namespace
}  // namespace qv
