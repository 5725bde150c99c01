// The academy service against scripted backends: what each operation sends and reads, how its
// failures come back, which media tickets are followed, and which PDF bodies are accepted.
#include "services/academy/django_academy_service.h"
#include "services/academy/protected_media_url.h"

#include "core/format_error.h"
#include "services/http/interceptor.h"
#include "services/observability/recording_sinks.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/streaming_backend.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using test::FakeAnswer;

// Only the uuid varies. The progress is an empty object, which the lesson mapping has to accept
// for the tests below to succeed.
Json academyServiceLessonJson(const QString& uuid) {
  return {{"uuid", uuid.toStdString()}, {"category_uuid", "c"}, {"category_title", "C"}, {"title", "T"},
          {"description", "D"}, {"kind", "pdf"}, {"published_at", "2024-05-01T00:00:00Z"}, {"duration_ms", 0},
          {"pages", 3}, {"file_version", "v1"}, {"progress", Json::object()}};
}

// Records how much of a successful body each call has held at most.
class HeldBytes final : public Interceptor {
 public:
  // Shared with the callbacks handed to requests, so a late progress report still has somewhere to
  // write. It is a running maximum that is not reset between calls.
  std::shared_ptr<qint64> most = std::make_shared<qint64>(0);

  Task<RequestStep> onRequest(HttpRequest request) override {
    // Takes the place of any progress callback the request already carried. The second argument is
    // ignored, since only the bytes received matter.
    request.onReceiveProgress = [most = most](qint64 received, qint64) { *most = std::max(*most, received); };
    co_return RequestStep::next(std::move(request));
  }
};

class AcademyServiceTest : public ::testing::Test {
 protected:
  // A service on `baseUrl`, with the interceptor that watches bodies.
  std::shared_ptr<DjangoAcademyService> serviceOn(const QString& baseUrl) {
    // Replaces the client member, so a later call leaves the fixture pointing at the newest
    // client. The `held` interceptor is the same object for each client and keeps counting across
    // them.
    client = std::make_shared<HttpClient>(std::make_shared<QNetworkAccessManager>(), HttpClientOptions::backend(baseUrl),
                                          clock);
    client->addInterceptor(held);
    auto api = std::make_shared<AcademyApiService>(client, std::make_shared<const ConsoleParseErrorLogger>(console));
    // The service gets the very client its API wrapper uses, so the interceptor sees every request
    // made through either.
    return std::make_shared<DjangoAcademyService>(api, client);
  }

  // Counts from the start of the test, not from the last call, so a zero after several steps
  // covers them all.
  int countOf(const QString& method) const {
    return int(std::count_if(backend.requests().begin(), backend.requests().end(),
                             [&](const test::FakeRequest& r) { return r.method == method; }));
  }

  // The service comes last because building it uses the members above. In particular `client` must
  // be declared before it: serviceOn assigns that member, and a later declaration would then
  // initialise it to null again.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  std::shared_ptr<HeldBytes> held = std::make_shared<HeldBytes>();
  std::shared_ptr<HttpClient> client;
  std::shared_ptr<DjangoAcademyService> service = serviceOn(backend.baseUrl());
};

TEST_F(AcademyServiceTest, eachOperationSendsItsRequestAndMapsTheAnswer) {
  // The counters differ from the number of items, so the test can tell that total is read from the
  // answer and not counted from the list.
  backend.on("GET", "/api/v1/desktop/academy/lessons/",
             FakeAnswer::json({{"items", Json::array({academyServiceLessonJson("l-1")})}, {"welcome", nullptr}, {"total", 41},
                               {"offset", 20}, {"limit", 20}}));
  backend.on("GET", "/api/v1/desktop/academy/lessons/a%2Fb/", FakeAnswer::json(academyServiceLessonJson("a/b")));
  backend.on("PUT", "/api/v1/desktop/academy/lessons/a%2Fb/progress/",
             FakeAnswer::json({{"position_ms", 900}, {"page", 2}, {"completed", false}, {"revision", 8}}));
  backend.on("GET", "/api/v1/desktop/academy/access/", FakeAnswer::json({{"enabled", true}, {"allowed", false}}));

  const auto catalogue = test::await(service->catalogue(QString(), 20));
  ASSERT_TRUE(catalogue.isSuccess());
  EXPECT_EQ(catalogue.value().items.size(), 1);
  EXPECT_FALSE(catalogue.value().welcome);
  EXPECT_EQ(catalogue.value().total, 41);
  // The raw query is compared here, which shows that an empty search text still produces its
  // parameter. The next check uses decoded values, because there the point is that spaces, & and =
  // survive the round trip.
  EXPECT_EQ(backend.requests().last().query, "q=&offset=20") << "an empty query is sent too";
  test::await(service->catalogue(QStringLiteral(" a&b=c "), 0));
  EXPECT_EQ(backend.requests().last().queryValues("q"), QStringList{" a&b=c "}) << "the text goes unchanged";

  // A uuid with a slash stays one segment.
  const auto lesson = test::await(service->lesson(QStringLiteral("a/b")));
  ASSERT_TRUE(lesson.isSuccess());
  EXPECT_EQ(lesson.value().uuid, "a/b");
  EXPECT_EQ(backend.requests().last().target, "/api/v1/desktop/academy/lessons/a%2Fb/");

  // The sent and answered progress differ on purpose: position 1000, completed and revision 7 go
  // out, while 900, not completed and 8 come back. The result must be the server's version.
  const auto saved = test::await(service->saveProgress(QStringLiteral("a/b"), QStringLiteral("v1"), {1000, 2, true, 7}));
  ASSERT_TRUE(saved.isSuccess());
  EXPECT_EQ(saved.value(), (AcademyProgressBo{900, 2, false, 8}));
  // The body is compared as text, so the order of its keys is checked as well as the values.
  EXPECT_EQ(backend.requests().last().body,
            R"({"file_version":"v1","position_ms":1000,"page":2,"completed":true,"revision":7})");

  const auto access = test::await(service->access());
  ASSERT_TRUE(access.isSuccess());
  EXPECT_EQ(access.value(), (AcademyAccessBo{true, false}));
}

TEST_F(AcademyServiceTest, failuresKeepTheCodesTheStateHolderResolvesAndUnreadableAnswersAreUnknown) {
  backend.on("GET", "/api/v1/desktop/academy/lessons/gone/", FakeAnswer::empty(404));
  // Status and error code agree here, whereas the 404 and 403 answers have no body and must be
  // resolved from the status alone.
  backend.on("PUT", "/api/v1/desktop/academy/lessons/x/progress/",
             FakeAnswer::json({{"error", {{"code", "conflict"}, {"message", "Otra versión."}, {"retryable", false}, {"details", Json::array()}}}},
                              409));
  backend.on("GET", "/api/v1/desktop/academy/lessons/locked/", FakeAnswer::empty(403));
  // The answer is valid JSON with status 200 but lacks "allowed", so it fails in the mapping and
  // not in the transport.
  backend.on("GET", "/api/v1/desktop/academy/access/", FakeAnswer::json({{"enabled", true}}));

  EXPECT_EQ(test::await(service->lesson(QStringLiteral("gone"))).error().code(), AppErrorCode::notFound);
  EXPECT_EQ(test::await(service->saveProgress(QStringLiteral("x"), QStringLiteral("v"), {})).error().code(),
            AppErrorCode::conflict);
  EXPECT_EQ(test::await(service->lesson(QStringLiteral("locked"))).error().code(), AppErrorCode::permission);

  const AppError unreadable = test::await(service->access()).error();
  EXPECT_EQ(unreadable.code(), AppErrorCode::unknown);
  EXPECT_EQ(unreadable.message(), "No hemos podido completar la operación. Inténtalo de nuevo.");
  ASSERT_TRUE(unreadable.diagnostics());
  EXPECT_EQ(unreadable.diagnostics()->exceptionType, "FormatError");
  // The expected context is the service's own failure context with the exception evidence added,
  // so a change to that context is followed without editing this test.
  EXPECT_EQ(unreadable.diagnostics()->context, DjangoAcademyService::failureContext().withExceptionEvidence());
  // The count covers the whole test: the three refused requests before this one must have logged
  // nothing.
  EXPECT_EQ(console->entries.size(), 1) << "the unreadable answer is logged";

  // A uuid no encoding can make harmless never reaches the backend.
  const qsizetype sent = backend.requests().size();
  // Percent-encoding leaves dots as they are, and a segment of two dots would climb to the parent
  // path. The call has to fail before anything is sent, hence the unchanged request count.
  EXPECT_EQ(test::await(service->lesson(QStringLiteral(".."))).error().code(), AppErrorCode::unknown);
  EXPECT_EQ(backend.requests().size(), sent);
}

TEST(ProtectedMediaUrl, onlyResourcesOnTheBackendsOwnOriginPass) {
  const QString base = QStringLiteral("https://api.quorvanta.test");
  struct Case {
    const char* ticket;
    const char* requested;  // null: refused
  };
  // The accepted cases show what is normalised: the host loses its capitals, a "." segment and the
  // fragment vanish, an explicit 443 counts as the same origin but stays in the result, and
  // escapes such as %2B and %20 are kept. The refused ones vary one thing at a time: an encoded
  // separator, another host, port or scheme, or a path that is outside the resources or climbs out
  // of them.
  const Case cases[] = {
      {"/api/v1/desktop/academy/resources/x/file", "https://api.quorvanta.test/api/v1/desktop/academy/resources/x/file"},
      {"https://api.quorvanta.test/api/v1/desktop/academy/resources/x/file?sig=a%2Bb",
       "https://api.quorvanta.test/api/v1/desktop/academy/resources/x/file?sig=a%2Bb"},
      {"https://API.quorvanta.test:443/api/v1/desktop/academy/resources/x",
       "https://api.quorvanta.test:443/api/v1/desktop/academy/resources/x"},
      {"/api/v1/desktop/academy/resources/x/./file#part",
       "https://api.quorvanta.test/api/v1/desktop/academy/resources/x/file"},
      {"/api/v1/desktop/academy/resources/x/file%20name.pdf",
       "https://api.quorvanta.test/api/v1/desktop/academy/resources/x/file%20name.pdf"},
      {"/api/v1/desktop/academy/resources/lesson-7/v2.mp4?token=a.b",
       "https://api.quorvanta.test/api/v1/desktop/academy/resources/lesson-7/v2.mp4?token=a.b"},
      // A server decodes before it routes: an encoded slash or backslash splits a segment anew.
      {"/api/v1/desktop/academy/resources/a%2Fb/file", nullptr},
      {"/api/v1/desktop/academy/resources/..%2F..%2Flessons%2F7", nullptr},
      {"/api/v1/desktop/academy/resources/..%2f..%2flessons%2f7", nullptr},
      {"/api/v1/desktop/academy/resources/..%5c..%5clessons%5c7", nullptr},
      {"/api/v1/desktop/academy/resources/x%5Cfile", nullptr},
      {"/api/v1/desktop/academy/resources/%2e%2e%2f%2e%2e%2flessons", nullptr},
      {"https://other.test/api/v1/desktop/academy/resources/x/file", nullptr},
      {"//other.test/api/v1/desktop/academy/resources/x/file", nullptr},
      {"https://api.quorvanta.test:8443/api/v1/desktop/academy/resources/x/file", nullptr},
      {"http://api.quorvanta.test/api/v1/desktop/academy/resources/x/file", nullptr},
      {"ftp://api.quorvanta.test/api/v1/desktop/academy/resources/x/file", nullptr},
      {"/api/v1/desktop/academy/resources", nullptr},
      {"/api/v1/desktop/academy/lessons/x", nullptr},
      {"/api/v1/desktop/academy/resources/../lessons/x", nullptr},
      {"/api/v1/desktop/academy/resources/%2e%2e/lessons/x", nullptr},
      {"/api/v1/desktop/academy/resources/.%2E/lessons/x", nullptr},
      {"https://api.quorvanta.test/api/v1/desktop/academy/resources/x/../../lessons/x", nullptr},
      {"/api/v1/desktop/academy/resources/..", nullptr},
      {"resources/x", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticket);
    if (c.requested) {
      // Compared fully encoded, since a prettier form could hide an escape that had been decoded
      // on the way.
      EXPECT_EQ(protectedMediaUrl(base, QString::fromLatin1(c.ticket)).toString(QUrl::FullyEncoded),
                QString::fromLatin1(c.requested));
    } else {
      try {
        const QUrl passed = protectedMediaUrl(base, QString::fromLatin1(c.ticket));
        // Reached only if nothing was thrown. It reports the URL that got through, which a plain
        // expectation of an exception would not show.
        ADD_FAILURE() << "passed as " << passed.toString().toStdString();
      } catch (const FormatError& error) {
        // The message is the same for each refusal and does not repeat the ticket.
        EXPECT_EQ(error.message(), "Invalid protected media origin");
      }
    }
  }
}

TEST_F(AcademyServiceTest, aRefusedTicketIsUnknownAndNothingIsFetched) {
  // A neighbouring port on the same host makes a different origin. For port 5000 this gives 4999,
  // and port 1 takes 2 because 0 would not be usable.
  const QString other = QStringLiteral("http://127.0.0.1:%1").arg(backend.port() == 1 ? 2 : backend.port() - 1);
  const QString tickets[] = {other + QStringLiteral("/api/v1/desktop/academy/resources/r/file"),
                             QStringLiteral("/api/v1/desktop/academy/resources/../lessons/x"),
                             QStringLiteral("/api/v1/desktop/academy/lessons/x")};
  for (const QString& ticket : tickets) {
    SCOPED_TRACE(ticket.toStdString());
    // Answers a single request, so each round of the loop receives its own ticket.
    backend.once("POST", "/api/v1/desktop/academy/resources/r/ticket/",
                 FakeAnswer::json({{"url", ticket.toStdString()}, {"expires_in", 60}}));
    const AppError error = test::await(service->pdf(QStringLiteral("r"))).error();
    EXPECT_EQ(error.code(), AppErrorCode::unknown);
    EXPECT_EQ(error.message(), "No hemos podido completar la operación. Inténtalo de nuevo.");
    // Asking for the ticket is a POST, so any GET would mean the refused address had been fetched.
    EXPECT_EQ(countOf("GET"), 0);
  }
}

TEST_F(AcademyServiceTest, mediaAnswersTheTicketResolvedOnTheBackend) {
  // The question mark in the id must travel as %3F, otherwise the rest of the path would be taken
  // for a query and this route would not match.
  backend.on("POST", "/api/v1/desktop/academy/resources/l%3F1/ticket/",
             FakeAnswer::json({{"url", "/api/v1/desktop/academy/resources/l1/stream?t=abc"}, {"expires_in", 60}}));
  const auto media = test::await(service->media(QStringLiteral("l?1")));
  ASSERT_TRUE(media.isSuccess());
  // The ticket held only a path. The result is completed with the backend's origin and keeps its
  // query.
  EXPECT_EQ(media.value(), QUrl(backend.baseUrl() + QStringLiteral("/api/v1/desktop/academy/resources/l1/stream?t=abc")));
  // A fresh ticket every time.
  test::await(service->media(QStringLiteral("l?1")));
  // The second call must ask again instead of reusing the first ticket.
  EXPECT_EQ(countOf("POST"), 2);
}

TEST_F(AcademyServiceTest, onlyBodiesStartingWithThePdfSignatureWithinTheCapAreAccepted) {
  backend.on("POST", "/api/v1/desktop/academy/resources/r/ticket/",
             FakeAnswer::json({{"url", "/api/v1/desktop/academy/resources/r/file"}, {"expires_in", 60}}));
  // Filled to the cap first. Replacing five bytes with five keeps the length, so this is the
  // largest body allowed and one more byte is too many.
  QByteArray atCap(DjangoAcademyService::kMaxPdfBytes, 'x');
  atCap.replace(0, 5, "%PDF-");
  struct Case {
    const char* name;
    QByteArray body;
    bool accepted;
  };
  // "%PDFx" is long enough but has the wrong fifth byte, "%PDF" is one byte short, and the HTML
  // case contains the signature, though not at the start.
  const Case cases[] = {
      {"exactly the signature", "%PDF-", true},
      {"a small document", "%PDF-1.7\n%%EOF", true},
      {"exactly the cap", atCap, true},
      {"one byte over the cap", atCap + "x", false},
      {"four bytes", "%PDF", false},
      {"empty", "", false},
      {"no hyphen", "%PDFx", false},
      {"HTML", "<html>%PDF-</html>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each body is labelled as a PDF, so acceptance can depend only on its bytes and length.
    backend.once("GET", "/api/v1/desktop/academy/resources/r/file",
                 FakeAnswer::text(c.body).withHeader("Content-Type", "application/pdf"));
    // The longer wait is for the bodies around the cap, which take much more time to pass than the
    // small ones.
    const auto pdf = test::await(service->pdf(QStringLiteral("r")), std::chrono::seconds(60));
    if (c.accepted) {
      ASSERT_TRUE(pdf.isSuccess());
      // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing a body as large as
      // the cap.
      EXPECT_TRUE(pdf.value() == c.body);
    } else {
      ASSERT_TRUE(pdf.isFailure());
      EXPECT_EQ(pdf.error().code(), AppErrorCode::unknown);
      EXPECT_EQ(pdf.error().diagnostics()->exceptionType, "FormatError");
    }
  }
}

// Runs the same service against a backend that sends its body piece by piece, under the test's
// control. The ordinary fake backend of the base fixture is still there but receives nothing.
class AcademyPdfStreamTest : public AcademyServiceTest {
 protected:
  static constexpr qint64 kMiB = 1024 * 1024;

  void SetUp() override {
    // The base fixture has already built a service on its own backend, before `stream` existed, so
    // it is swapped here.
    service = serviceOn(stream.baseUrl());
    stream.on("POST", "/api/v1/desktop/academy/resources/r/ticket/", 200,
              R"({"url": "/api/v1/desktop/academy/resources/r/file", "expires_in": 60})");
  }

  test::StreamingBackend stream;
};

TEST_F(AcademyPdfStreamTest, aBodyWithoutLengthIsCutOffOnceItPassesTheCap) {
  // The body starts with the right signature and declares no length, so the only ground for
  // refusing it is the number of bytes that have arrived.
  stream.stream("/api/v1/desktop/academy/resources/r/file", 30 * kMiB, "%PDF-");
  bool finished = false;
  std::optional<Result<QByteArray>> outcome;
  // The coroutine reaches the locals through the lambda's captures, so the lambda is a named
  // variable that must outlive the task.
  auto run = [&]() -> Task<void> {
    outcome.emplace(co_await service->pdf(QStringLiteral("r")));
    finished = true;
  };
  auto running = run();
  // Also stops waiting when the call ends early, so that a failure before streaming does not have
  // to run into the timeout.
  ASSERT_TRUE(test::pumpUntil([&] { return stream.streaming() || finished; }));

  // A megabyte at a time, each once the client holds everything sent before it.
  while (stream.release(kMiB)) {
    // Waiting for the client to catch up keeps the two sides in step. Otherwise much of the body
    // could sit in socket buffers, and written() would say little about when the client stopped.
    // The other two conditions end the wait once the client has given up.
    ASSERT_TRUE(test::pumpUntil([&] { return *held->most >= stream.written() || finished || stream.clientLeft(); }));
    if (finished) break;
  }
  // The result and the closed connection can arrive in either order, so both are awaited before
  // the figures are read.
  ASSERT_TRUE(test::pumpUntil([&] { return finished && stream.clientLeft(); }));

  ASSERT_TRUE(outcome->isFailure());
  EXPECT_EQ(outcome->error().code(), AppErrorCode::unknown);
  EXPECT_EQ(outcome->error().diagnostics()->exceptionType, "FormatError");
  EXPECT_LT(stream.written(), 30 * kMiB) << "the client hung up before the end";
  EXPECT_LE(*held->most, DjangoAcademyService::kMaxPdfBytes) << "nothing past the cap was kept";
  // The lower bound rules out a client that gives up far too early: it must have come within one
  // released piece of the cap.
  EXPECT_GE(*held->most, DjangoAcademyService::kMaxPdfBytes - kMiB);
}

TEST_F(AcademyPdfStreamTest, aDeclaredLengthOverTheCapIsRefusedBeforeAnyOfTheBody) {
  // The fourth argument declares the length, so the headers alone tell the client that the body is
  // too large.
  stream.stream("/api/v1/desktop/academy/resources/r/file", 30 * kMiB, "%PDF-", 30 * kMiB);
  const auto pdf = test::await(service->pdf(QStringLiteral("r")));
  ASSERT_TRUE(pdf.isFailure());
  EXPECT_EQ(pdf.error().code(), AppErrorCode::unknown);
  // No piece is released in this test, so the call can finish only if the refusal comes from the
  // headers. A client that waited for the body would hang until the wait ran out.
  EXPECT_EQ(stream.written(), 0);
  EXPECT_TRUE(test::pumpUntil([&] { return stream.clientLeft(); }));
}

}  // namespace
}  // namespace qv
