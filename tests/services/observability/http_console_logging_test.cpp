// The logging attachment of an HTTP client: where its two interceptors sit in the chain, and that
// answers and failures pass them unchanged while the console hears of them.
#include "services/observability/http_console_logging.h"
#include "services/observability/request_pass_through.h"
#include "services/observability/response_logger.h"

#include "recording_sinks.h"
#include "services/http/http_test_support.h"

namespace qv {
namespace {

using test::FakeAnswer;

class HttpConsoleLoggingTest : public test::HttpFixture {
 protected:
  HttpConsoleLoggingTest() {
    client.addInterceptor(own);
    HttpConsoleLogging::attach(client, console);
  }

  std::shared_ptr<Interceptor> own = std::make_shared<Interceptor>();
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
};

TEST_F(HttpConsoleLoggingTest, wrapsTheInterceptorsAddedBeforeIt) {
  const auto& chain = client.interceptors();
  ASSERT_EQ(chain.size(), 3);
  EXPECT_NE(dynamic_cast<ResponseLogger*>(chain[0].get()), nullptr);
  EXPECT_EQ(chain[1], own);
  EXPECT_NE(dynamic_cast<RequestPassThrough*>(chain[2].get()), nullptr);
}

TEST_F(HttpConsoleLoggingTest, anAnswerPassesUnchangedAndIsLoggedToTheConsole) {
  backend.on("POST", "/api/v1/items/", FakeAnswer::json({{"id", 7}}, 201).withHeader("X-Correlation-ID", "c-1"));

  const HttpResponse response = test::await(client.post("/api/v1/items/", Json{{"name", "a"}}));

  EXPECT_EQ(response.statusCode, 201);
  EXPECT_EQ(response.json().dump(), R"({"id":7})");
  EXPECT_EQ(response.headers.value("X-Correlation-ID"), QStringLiteral("c-1"));
  EXPECT_EQ(backend.requests().at(0).json().dump(), R"({"name":"a"})");
  ASSERT_EQ(console->entries.size(), 1u);
  EXPECT_EQ(console->entries[0].level, AppLogLevel::debug);
  EXPECT_EQ(console->entries[0].event, QStringLiteral("http_response"));
  EXPECT_EQ(console->entries[0].data.dump(), R"({"method":"POST","statusCode":201})");
}

TEST_F(HttpConsoleLoggingTest, aFailurePassesUnchangedAndIsLoggedToTheConsole) {
  backend.on("GET", "/api/v1/items/", FakeAnswer::json({{"detail", "later"}}, 503));

  const HttpFailure failure = test::failureOf(client.get("/api/v1/items/"));

  EXPECT_EQ(failure.kind(), HttpFailureKind::badResponse);
  ASSERT_TRUE(failure.response().has_value());
  EXPECT_EQ(failure.response()->json().dump(), R"({"detail":"later"})");
  ASSERT_EQ(console->entries.size(), 1u);
  EXPECT_EQ(console->entries[0].level, AppLogLevel::warning);
  EXPECT_EQ(console->entries[0].event, QStringLiteral("http_error"));
  EXPECT_EQ(console->entries[0].data.dump(), R"({"method":"GET","statusCode":503,"type":"badResponse"})");
}

}  // namespace
}  // namespace qv
