// The HTTP client against a real loopback server: statuses, redirects, encoding, decoding,
// time-outs, cancellation and downloads.
#include "core/app_error_mapper.h"
#include "core/format_error.h"
#include "services/http/http_client_factory.h"
#include "services/http/http_path.h"
#include "services/http/response_decoding.h"
#include "http_test_support.h"
#include "support/reserved_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::FakeAnswer;
using test::failureOf;

// Exercises HttpClient over loopback connections: the fixture's backend gives prepared answers and
// records what it received, and the tests check both sides. Time-outs run on a virtual clock, so a
// test first waits until the call has reached the right phase and only then advances the time.
// Downloads have their own fixture, which starts with an older file at the target to show what
// survives a failure. The last test checks how the factory configures and registers its clients.
class HttpClientTest : public test::HttpFixture {};

TEST_F(HttpClientTest, statusesFrom200To399SucceedAndOthersFailWithTheResponseKept) {
  struct Case {
    int status;
    bool succeeds;
  };
  // 399 and 400 mark the boundary. The 304 carries no Location and counts as an ordinary success.
  const Case cases[] = {{200, true}, {204, true}, {304, true}, {399, true}, {400, false}, {404, false}, {500, false}};
  for (const Case& c : cases) {
    const QString path = QStringLiteral("/status/%1").arg(c.status);
    backend.on("GET", path, FakeAnswer::json({{"status", c.status}}, c.status));
    if (c.succeeds) {
      const HttpResponse response = test::await(client.get(path));
      EXPECT_EQ(response.statusCode, c.status);
      EXPECT_EQ(response.url, QUrl(backend.baseUrl() + path));
    } else {
      const HttpFailure failure = failureOf(client.get(path));
      EXPECT_EQ(failure.kind(), HttpFailureKind::badResponse) << c.status;
      // Fatal, since the response is dereferenced next; a badResponse failure is expected to carry
      // one.
      ASSERT_TRUE(failure.response()) << c.status;
      EXPECT_EQ(failure.response()->statusCode, c.status);
      // The body of an error answer is kept for the error mapping.
      EXPECT_EQ(failure.response()->json(), Json({{"status", c.status}})) << c.status;
    }
  }
}

TEST_F(HttpClientTest, followsFiveRedirectsAndFailsOnTheSixth) {
  // "/hop/N" redirects to "/hop/N-1"; "/hop/0" answers.
  for (int n = 1; n <= 6; ++n) {
    // The Location is only a path, so the client has to resolve it against the address it has just
    // asked.
    backend.on("GET", QStringLiteral("/hop/%1").arg(n),
               FakeAnswer::empty(302).withHeader("Location", QStringLiteral("/hop/%1").arg(n - 1)));
  }
  backend.on("GET", "/hop/0", FakeAnswer::json({{"arrived", true}}));

  const HttpResponse five = test::await(client.get("/hop/5"));
  EXPECT_EQ(five.json(), Json({{"arrived", true}}));

  // From "/hop/6" the sixth redirect would lead to "/hop/0", which does answer, so only the
  // redirect limit can make this call fail.
  const HttpFailure six = failureOf(client.get("/hop/6"));
  EXPECT_EQ(six.kind(), HttpFailureKind::unknown);
  // The last 302 is not handed over as if it were the server's answer.
  EXPECT_FALSE(six.response());
}

TEST_F(HttpClientTest, credentialsNeverFollowARedirectToAnotherOrigin) {
  // A second server on the same host has another port, and that alone makes it another origin.
  test::FakeBackend elsewhere(clock);
  elsewhere.on("GET", "/media.pdf", FakeAnswer::text("pdf"));
  backend.on("GET", "/ticket/", FakeAnswer::empty(302).withHeader("Location", elsewhere.baseUrl() + "/media.pdf"));
  // The first hop stays on the same origin and the second leaves it. The header must survive the
  // first and be gone after the second, so both rules are seen in one call.
  backend.on("GET", "/moved/", FakeAnswer::empty(301).withHeader("Location", "/ticket/"));

  const HttpResponse answered =
      test::await(client.send({.path = "/moved/", .headers = {{"Authorization", "Bearer secret"}}}));
  EXPECT_EQ(answered.url, QUrl(elsewhere.baseUrl() + "/media.pdf")) << "the answer names where it came from";
  // The answer keeps the request as the caller made it, while its url names the last address
  // reached.
  EXPECT_EQ(answered.request.path, QStringLiteral("/moved/"));

  ASSERT_EQ(backend.requestsTo("GET", "/ticket/").size(), 1);
  EXPECT_EQ(backend.requestsTo("GET", "/ticket/").first().headers.value("Authorization"),
            QStringLiteral("Bearer secret"));
  ASSERT_EQ(elsewhere.requests().size(), 1);
  EXPECT_FALSE(elsewhere.requests().first().headers.contains("Authorization"));
}

TEST_F(HttpClientTest, aSeeOtherAfterAPostIsFollowedWithAGet) {
  backend.on("POST", "/jobs/", FakeAnswer::empty(303).withHeader("Location", "/jobs/7/"));
  // Only GET is registered for this path, so repeating the POST there would not find the answer.
  backend.on("GET", "/jobs/7/", FakeAnswer::json({{"id", 7}}));
  const HttpResponse response = test::await(client.post("/jobs/", Json{{"run", true}}));
  EXPECT_EQ(response.json(), Json({{"id", 7}}));
  ASSERT_EQ(backend.requests().size(), 2);
  // The JSON body of the POST must not travel along with the GET that follows it.
  EXPECT_TRUE(backend.requests()[1].body.isEmpty());
}

TEST_F(HttpClientTest, anOutsideIdStaysOneEncodedSegmentAndQueryValuesCannotAddParameters) {
  backend.on("GET", "/x", FakeAnswer::json({{"wrong", true}}));
  // The slash and the question mark of the id are encoded, giving "..%2Fx%3Fy". Left as they are,
  // the slash would start a new segment and the question mark would start the query.
  const QString path = encodedPath("/api/items/{}/", {QStringLiteral("../x?y")});
  backend.on("GET", path, FakeAnswer::json({{"item", true}}));

  // A value list gives one parameter per entry, so "tag" appears twice and "none" not at all.
  const HttpQuery query{{"q", {"a+b c&d=e"}}, {"tag", {"x", "y"}}, {"none", {}}};
  const HttpResponse response = test::await(client.get(path, query));

  EXPECT_EQ(response.json(), Json({{"item", true}}));
  ASSERT_EQ(backend.requests().size(), 1);
  const test::FakeRequest& received = backend.requests().first();
  EXPECT_EQ(received.path, QStringLiteral("/api/items/..%2Fx%3Fy/"));
  // The plus is sent as %2B because many servers read a bare plus in a query as a space; the
  // ampersand and the equals sign are encoded so that the value cannot open a second parameter.
  EXPECT_EQ(received.query, QStringLiteral("q=a%2Bb%20c%26d%3De&tag=x&tag=y"));
  EXPECT_EQ(received.queryValues("q"), QStringList{"a+b c&d=e"});
  EXPECT_EQ(received.queryValues("tag"), (QStringList{"x", "y"}));
}

TEST(HttpPath, segmentsThatEncodingCannotMakeHarmlessAreRefused) {
  EXPECT_EQ(encodedPath("/a/{}/b/{}/", {"x/y", "7"}), QStringLiteral("/a/x%2Fy/b/7/"));
  // Encoding works on the UTF-8 bytes, so "ñ" becomes two escapes, and the percent sign is itself
  // escaped.
  EXPECT_EQ(pathSegment(QStringLiteral("ñ #%")), QStringLiteral("%C3%B1%20%23%25"));
  // Dots are left alone by percent-encoding, so "." and ".." would still act as path steps, and an
  // empty value would make the segment vanish. Refusing them is the only way out.
  for (const char* value : {"", ".", ".."}) {
    EXPECT_THROW(pathSegment(QString::fromLatin1(value)), FormatError) << value;
  }
  // Placeholders and values must match in number, in both directions. A mismatch is a mistake in
  // the calling code, hence logic_error and not the FormatError used for bad values.
  EXPECT_THROW(encodedPath("/a/{}/", {}), std::logic_error);
  EXPECT_THROW(encodedPath("/a/", {"x"}), std::logic_error);
}

TEST_F(HttpClientTest, sendsJsonAndAcceptsJsonUnlessTheCallerSaysOtherwise) {
  backend.on("POST", "/items/", FakeAnswer::json({{"id", 7}}, 201));
  backend.on("GET", "/plain/", FakeAnswer::text("ok"));

  // The extra map travels with the request inside the client only; the header and body checks
  // below make sure that nothing of it is sent.
  const HttpResponse created =
      test::await(client.send({.method = "POST", .path = "/items/", .body = Json{{"name", "uno"}},
                               .extra = {{QStringLiteral("private"), QStringLiteral("not on the wire")}}}));
  EXPECT_EQ(created.statusCode, 201);
  EXPECT_EQ(created.json(), Json({{"id", 7}}));

  test::await(client.send({.path = "/plain/", .headers = {{"Accept", "text/plain"}}}));

  ASSERT_EQ(backend.requests().size(), 2);
  const test::FakeRequest& post = backend.requests()[0];
  EXPECT_EQ(post.headers.value("Accept"), QStringLiteral("application/json"));
  EXPECT_EQ(post.headers.value("Content-Type"), QStringLiteral("application/json"));
  EXPECT_EQ(post.json(), Json({{"name", "uno"}}));
  for (const auto& field : post.headers.fields()) EXPECT_FALSE(field.second.contains("not on the wire"));
  // All values of the header are compared, so the caller's Accept must replace the default and not
  // be added beside it.
  EXPECT_EQ(backend.requests()[1].headers.values("Accept"), QStringList{"text/plain"});
}

TEST_F(HttpClientTest, bodiesAreDecodedByContentTypeWhateverTheirSize) {
  Json large = Json::array();
  // Each entry takes at least 17 bytes with its quotes, so a sixteenth of the threshold in entries
  // is enough to reach it. The assertion below keeps the test honest if the threshold or the text
  // changes.
  for (qsizetype i = 0; i < kWorkerDecodeThreshold / 16; ++i) large.push_back("padding-padding");
  ASSERT_GE(jsonText(large).size(), kWorkerDecodeThreshold);
  Json small = Json::array({"a"});
  backend.on("GET", "/large/", FakeAnswer::json(large));
  backend.on("GET", "/small/", FakeAnswer::json(small));
  backend.on("GET", "/text/", FakeAnswer::text("hola"));
  backend.on("GET", "/empty/", FakeAnswer::empty(200));
  backend.on("GET", "/bytes/", FakeAnswer::text("\x01\x02"));

  EXPECT_EQ(test::await(client.get("/large/")).json(), large);
  EXPECT_EQ(test::await(client.get("/small/")).json(), small);
  // Plain text is offered as a JSON string and an empty body as null, so json() can be called on
  // either without a parse error.
  EXPECT_EQ(test::await(client.get("/text/")).json(), Json("hola"));
  EXPECT_TRUE(test::await(client.get("/empty/")).json().is_null());
  // Asking for bytes skips the decoding: the raw body is kept and json() stays null.
  const HttpResponse bytes = test::await(client.send({.path = "/bytes/", .responseType = HttpResponseType::bytes}));
  EXPECT_EQ(bytes.bytes, QByteArray("\x01\x02"));
  EXPECT_TRUE(bytes.json().is_null());
}

TEST_F(HttpClientTest, malformedJsonFailsASuccessButStaysTextInAnErrorAnswer) {
  // Labels unparsable text as JSON, so that the decoder is chosen by the header and then fails on
  // the content.
  auto broken = [](int status) {
    FakeAnswer answer = FakeAnswer::text("{not json", status);
    answer.headers.set("Content-Type", "application/json");
    return answer;
  };
  backend.on("GET", "/ok/", broken(200));
  backend.on("GET", "/error/", broken(500));

  const HttpFailure unreadable = failureOf(client.get("/ok/"));
  EXPECT_EQ(unreadable.kind(), HttpFailureKind::unknown);
  // The parse error is kept as the cause, since the kind itself does not say what went wrong.
  EXPECT_THROW(std::rethrow_exception(unreadable.cause()), FormatError);

  const HttpFailure status = failureOf(client.get("/error/"));
  EXPECT_EQ(status.kind(), HttpFailureKind::badResponse);
  // In an error answer the status matters more than the broken body, so the text is kept and the
  // failure stays a badResponse.
  EXPECT_EQ(status.response()->json(), Json("{not json"));
}

TEST_F(HttpClientTest, aConnectionThatDoesNotStandInTimeIsAConnectionTimeout) {
  backend.on("GET", "/slow/", FakeAnswer::json({}));
  // The call is deliberately not awaited yet, so the time can run out while it is still
  // connecting.
  auto call = client.get("/slow/");
  // Nothing has reached the network yet: the event loop has not run.
  clock.advance(60s);
  EXPECT_EQ(failureOf(std::move(call)).kind(), HttpFailureKind::connectionTimeout);
}

TEST_F(HttpClientTest, aLateAnswerIsAReceiveTimeoutUnlessTheRequestWaitsLonger) {
  backend.on("GET", "/late/", FakeAnswer::json({{"late", true}}).after(100s));

  auto impatient = client.get("/late/");
  // The request must have arrived before the clock moves; otherwise the same 60 seconds would end
  // the call as a connection time-out, as in the test above.
  waitForRequests(1);
  clock.advance(60s);
  EXPECT_EQ(failureOf(std::move(impatient)).kind(), HttpFailureKind::receiveTimeout);

  // The answer comes after 100 seconds: too late for the first call, which has failed at 60, and
  // well within the 300 seconds this request allows for itself.
  auto patient = client.send({.path = "/late/", .receiveTimeout = 300s});
  // The count includes the first call, which the server also received.
  waitForRequests(2);
  clock.advance(100s);
  EXPECT_EQ(test::await(std::move(patient)).json(), Json({{"late", true}}));
}

TEST_F(HttpClientTest, anUploadTheServerStopsTakingIsASendTimeout) {
  QTcpServer stalled;
  ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost));
  QTcpSocket* peer = nullptr;
  QObject::connect(&stalled, &QTcpServer::newConnection, [&] {
    peer = stalled.nextPendingConnection();
    peer->setReadBufferSize(1);  // leaves the rest in the kernel, which soon stops the sender
  });
  HttpClient direct(network, HttpClientOptions::backend(QStringLiteral("http://127.0.0.1:%1").arg(stalled.serverPort())),
                    clock);

  // 64 MiB is far more than the socket buffers are expected to take, so the upload is still
  // unfinished when the peer stops reading.
  auto upload = direct.send({.method = "POST",
                             .path = "/upload/",
                             .headers = {{"Content-Type", "application/octet-stream"}},
                             .body = QByteArray(64 * 1024 * 1024, 'x')});
  // Both conditions are needed before the clock moves: the connection has been accepted and the
  // upload has begun, so the time runs against sending and not against connecting.
  ASSERT_TRUE(test::pumpUntil([&] { return peer && network->uploadsStarted == 1; }));
  clock.advance(60s);
  EXPECT_EQ(failureOf(std::move(upload)).kind(), HttpFailureKind::sendTimeout);
}

TEST_F(HttpClientTest, aCancelledCallFailsWithItsReasonAndACallCancelledBeforeIsNeverSent) {
  backend.on("GET", "/wait/", FakeAnswer::json({}).after(30s));

  CancelToken early;
  // Cancelled before the request exists, so the reason has to be found in the token when the call
  // is made.
  early.cancel(QStringLiteral("superseded"));
  const HttpFailure before = failureOf(client.send({.path = "/wait/", .cancelToken = early}));
  EXPECT_EQ(before.kind(), HttpFailureKind::cancel);
  EXPECT_EQ(before.reason(), QStringLiteral("superseded"));

  CancelToken late;
  auto call = client.send({.path = "/wait/", .cancelToken = late});
  // Once the server has the request, the cancellation meets a call that is waiting for its answer.
  waitForRequests(1);
  late.cancel(QStringLiteral("authentication_required"));
  const HttpFailure during = failureOf(std::move(call));
  EXPECT_EQ(during.kind(), HttpFailureKind::cancel);
  // The reason is more than a label: this one makes the mapper report an authentication error
  // instead of a plain cancellation.
  EXPECT_EQ(AppErrorMapper::mapObject(std::make_exception_ptr(during)).code(), AppErrorCode::authentication);

  // One request in total, the late one; the call cancelled beforehand did not reach the server.
  EXPECT_EQ(backend.requests().size(), 1);
}

TEST_F(HttpClientTest, aClosedPortAndADroppedConnectionAreConnectionErrorsThatMapToOffline) {
  // Kept alive for the whole test so that the port stays reserved while nothing answers on it.
  const test::ReservedPort closed;
  HttpClient nowhere(network, HttpClientOptions::backend(QStringLiteral("http://127.0.0.1:%1").arg(closed.port())),
                     clock);

  const HttpFailure refused = failureOf(nowhere.get("/anything/"));
  EXPECT_EQ(refused.kind(), HttpFailureKind::connectionError);
  // The mapped error is retryable and carries the message for the user, so being offline can be
  // offered as something to try again.
  const AppError offline = AppErrorMapper::fromObject(std::make_exception_ptr(refused));
  EXPECT_EQ(offline.code(), AppErrorCode::offline);
  EXPECT_EQ(offline.message(), QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo."));
  EXPECT_TRUE(offline.retryable());

  // Here the connection is made and then lost without an answer; it must give the same kind as a
  // refused one.
  backend.on("GET", "/gone/", FakeAnswer::dropConnection());
  EXPECT_EQ(failureOf(client.get("/gone/")).kind(), HttpFailureKind::connectionError);
}

// Gives each download test a folder of its own that already holds an older file at the target, so
// a failed download can be checked for leaving it unchanged.
class HttpDownloadTest : public test::HttpFixture {
 protected:
  // Must stay above target, whose initialiser asks it for a path. The folder and its content are
  // removed when the fixture goes.
  QTemporaryDir folder;
  QString target = folder.filePath(QStringLiteral("artifact.pkg"));
  const QByteArray oldRelease = "release 1, complete";

  void SetUp() override {
    // The file closes at the end of SetUp, which flushes the old content to disk before the test
    // body runs.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(oldRelease);
  }

  // A file that cannot be opened reads as empty, so a test that expects an empty file has to check
  // separately that it exists.
  static QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Hidden entries are listed too, so a partial file cannot go unnoticed because its name starts
  // with a dot.
  QStringList folderEntries() const {
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

// A server that promises 1000 bytes, sends the head and the first ten, then closes the
// connection or keeps it open without sending more.
class TruncatingServer {
 public:
  explicit TruncatingServer(bool close) {
    server.listen(QHostAddress::LocalHost);
    // The flag is captured by value because the connection arrives after the constructor has
    // returned.
    QObject::connect(&server, &QTcpServer::newConnection, [this, close] {
      QTcpSocket* peer = server.nextPendingConnection();
      peer->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
      // disconnectFromHost sends what is still queued before it closes, so the client does get the
      // ten bytes.
      if (close) peer->disconnectFromHost();
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/a.pkg").arg(server.serverPort()); }

 private:
  QTcpServer server;
};

TEST_F(HttpDownloadTest, aCompleteDownloadReplacesTheFileReportingProgress) {
  QByteArray artifact(300 * 1024, '\0');
  // The pattern repeats every 251 bytes, which does not line up with buffers of a power of two, so
  // a lost, repeated or swapped block changes the content.
  for (qsizetype i = 0; i < artifact.size(); ++i) artifact[i] = static_cast<char>(i % 251);
  FakeAnswer answer = FakeAnswer::text(artifact);
  answer.headers.set("Content-Type", "application/octet-stream");
  backend.on("GET", "/artifact.pkg", answer);

  QList<std::pair<qint64, qint64>> reports;
  const HttpResponse response = test::await(client.download(
      {.path = backend.baseUrl() + "/artifact.pkg"}, target,
      [&](qint64 received, qint64 total) { reports.append({received, total}); }));

  EXPECT_EQ(response.statusCode, 200);
  // The body went to the file, so the answer does not hold a second copy in memory.
  EXPECT_TRUE(response.bytes.isEmpty());
  EXPECT_EQ(fileText(target), artifact);
  EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("artifact.pkg")});
  ASSERT_FALSE(reports.isEmpty());
  // The last report is complete: 307,200 of 307,200 bytes. The loop below allows equal neighbours
  // but no step back.
  EXPECT_EQ(reports.last(), std::make_pair(artifact.size(), artifact.size()));
  for (qsizetype i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);

  // An empty body is still a complete download and replaces the previous artifact. Existence is
  // checked first because fileText returns the same for a missing file.
  backend.on("GET", "/empty.pkg", FakeAnswer::empty(200));
  test::await(client.download({.path = "/empty.pkg"}, target));
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(fileText(target), QByteArray());
}

TEST_F(HttpDownloadTest, aFailedDownloadLeavesTheFileAlreadyThereByteForByte) {
  // Run after each way of failing. The content shows that the target was not touched, the listing
  // that the partial file was removed.
  const auto expectOldReleaseKept = [&](const char* how) {
    EXPECT_EQ(fileText(target), oldRelease) << how;
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("artifact.pkg")}) << how << ": no partial file left";
  };

  backend.on("GET", "/missing.pkg", FakeAnswer::json({{"detail", "gone"}}, 404));
  const HttpFailure missing = failureOf(client.download({.path = "/missing.pkg"}, target));
  EXPECT_EQ(missing.kind(), HttpFailureKind::badResponse);
  // The body of the 404 is decoded into the failure and must not end up in the target.
  EXPECT_EQ(missing.response()->json(), Json({{"detail", "gone"}}));
  expectOldReleaseKept("error answer");

  TruncatingServer closing(true);
  // The Content-Length promises 1000 bytes, so a close after ten is a broken connection and not a
  // short success.
  const HttpFailure cut = failureOf(client.download({.path = closing.url()}, target));
  EXPECT_EQ(cut.kind(), HttpFailureKind::connectionError);
  expectOldReleaseKept("connection closed after 10 of 1000 bytes");

  TruncatingServer stalling(false);
  qint64 received = 0;
  auto stalled = client.download({.path = stalling.url()}, target, [&](qint64 bytes, qint64) { received = bytes; });
  // Waits until the ten bytes have been reported, so that the partial file exists and the clock
  // then runs against the silence that follows.
  ASSERT_TRUE(test::pumpUntil([&] { return received == 10; }));
  EXPECT_EQ(folderEntries().size(), 2) << "the bytes so far go to a partial file beside the target";
  EXPECT_EQ(fileText(target), oldRelease);
  clock.advance(60s);
  EXPECT_EQ(failureOf(std::move(stalled)).kind(), HttpFailureKind::receiveTimeout);
  expectOldReleaseKept("stalled");

  TruncatingServer waiting(false);
  CancelToken cancel;
  // Reset, because the 10 left by the stalled download would satisfy the wait below before this
  // one has received anything.
  received = 0;
  auto cancelled = client.download({.path = waiting.url(), .cancelToken = cancel}, target,
                                   [&](qint64 bytes, qint64) { received = bytes; });
  ASSERT_TRUE(test::pumpUntil([&] { return received == 10; }));
  cancel.cancel(QStringLiteral("user"));
  EXPECT_EQ(failureOf(std::move(cancelled)).kind(), HttpFailureKind::cancel);
  expectOldReleaseKept("cancelled");
}

TEST_F(HttpDownloadTest, aSymbolicLinkIsNeverWrittenThrough) {
  const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
  // Creates an empty file for the link to point to; any byte found in it later must have come
  // through the link.
  QFile(elsewhere).open(QIODevice::WriteOnly);
  const QString link = folder.filePath(QStringLiteral("link.pkg"));
  ASSERT_TRUE(QFile::link(elsewhere, link));
  backend.on("GET", "/artifact.pkg", FakeAnswer::text("payload"));

  EXPECT_EQ(failureOf(client.download({.path = "/artifact.pkg"}, link)).kind(), HttpFailureKind::unknown);
  EXPECT_TRUE(fileText(elsewhere).isEmpty());
  // The link is refused before the network is used, so the server sees no request at all.
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST(HttpClientFactory, registersTheThreeClientsOverOneManager) {
  ServiceLocator locator;
  // The surrounding spaces must not reach the base URL, as the options checked below show.
  HttpClientFactory factory(QStringLiteral("  https://api.example.test  "));
  const auto authentication = factory.registerAuthenticationClient(locator);
  const auto main = factory.registerMainClient(locator);
  const auto updates = factory.registerUpdatesClient(locator);

  EXPECT_EQ(locator.get<HttpClient>(kAuthenticationHttpClient), authentication);
  // The main client is registered without a name, so code that asks for a plain HttpClient gets
  // this one.
  EXPECT_EQ(locator.get<HttpClient>(), main);
  EXPECT_EQ(locator.get<HttpClient>(kUpdatesHttpClient), updates);
  EXPECT_NE(authentication, main);

  for (const auto& backendClient : {authentication, main}) {
    EXPECT_EQ(backendClient->options().baseUrl, QStringLiteral("https://api.example.test"));
    EXPECT_EQ(backendClient->options().receiveTimeout, Duration(60s));
  }
  // Without a base URL, requests of this client have to bring an absolute address.
  EXPECT_TRUE(updates->options().baseUrl.isEmpty());
  // Only the updates client waits this long for data; its limits for connecting and sending are
  // those of the other two.
  EXPECT_EQ(updates->options().receiveTimeout, Duration(300s));
  for (const auto& any : {authentication, main, updates}) {
    EXPECT_EQ(any->options().connectTimeout, Duration(60s));
    EXPECT_EQ(any->options().sendTimeout, Duration(60s));
    EXPECT_EQ(any->options().maxRedirects, 5);
    EXPECT_EQ(any->options().headers.value("Accept"), QStringLiteral("application/json"));
    // The factory leaves the interceptor lists empty, so whoever needs one has to add it after
    // registration.
    EXPECT_TRUE(any->interceptors().isEmpty());
  }
}

}  // namespace
}  // namespace qv
