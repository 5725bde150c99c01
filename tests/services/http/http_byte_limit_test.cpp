// A byte limit on what a call holds in memory: checked against Content-Length before the body and
// while a body without one arrives, aborting the transfer; downloads are not limited.
#include "http_test_support.h"
#include "support/streaming_backend.h"

#include <QTemporaryDir>

#include <algorithm>

namespace qv {
namespace {

using test::FakeAnswer;
using test::failureOf;

// Sends requests with maxResponseBytes set and watches, through the progress callback, how much
// body the client has taken in. Bodies of known length come from the fixture's backend, one
// without a length from a StreamingBackend that releases it in steps. The download test then
// reuses the same kind of request to show that the limit does not apply there.
class HttpByteLimitTest : public test::HttpFixture {
 protected:
  HttpRequest limited(const QString& path, qint64 limit) {
    return {.path = path,
            .responseType = HttpResponseType::bytes,
            .maxResponseBytes = limit,
            .onReceiveProgress = [this](qint64 received, qint64) { held = std::max(held, received); }};
  }
  // The highest count reported so far. The callback writes it through the fixture, so a request
  // made by limited must not outlive the test.
  qint64 held = 0;
};

TEST_F(HttpByteLimitTest, aBodyUpToTheLimitArrivesAndOneByteMoreIsRefusedByItsLength) {
  backend.on("GET", "/at", FakeAnswer::text(QByteArray(1000, 'a')));
  backend.on("GET", "/over", FakeAnswer::text(QByteArray(1001, 'a')));

  const HttpResponse at = test::await(client.send(limited("/at", 1000)));
  EXPECT_EQ(at.bytes.size(), 1000);
  EXPECT_EQ(held, 1000) << "progress is reported for a body held in memory";

  const HttpFailure over = failureOf(client.send(limited("/over", 1000)));
  // The kind alone is too general to recognise this failure; isResponseTooLarge tells it from
  // others, such as the one for the missing path below.
  EXPECT_EQ(over.kind(), HttpFailureKind::unknown);
  EXPECT_TRUE(isResponseTooLarge(over));
  EXPECT_FALSE(isResponseTooLarge(failureOf(client.get("/missing"))));
}

TEST_F(HttpByteLimitTest, aBodyWithoutLengthIsCutOffAsItPassesTheLimit) {
  constexpr qint64 kLimit = 256 * 1024;
  test::StreamingBackend stream;
  stream.stream("/endless", 4 * kLimit, "head");
  HttpClient streaming(network, HttpClientOptions::backend(stream.baseUrl()), clock);

  bool finished = false;
  std::exception_ptr error;
  // The coroutine reaches its captures through this lambda object, so the lambda is kept in a
  // named variable that outlives the running task.
  auto run = [&]() -> Task<void> {
    try {
      co_await streaming.send(limited("/endless", kLimit));
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  };
  auto running = run();
  ASSERT_TRUE(test::pumpUntil([&] { return stream.streaming(); }));
  // Each round releases 32 KiB and waits until the client has reported it, finished or left. Eight
  // rounds make up the 256 KiB limit, so the limit is approached gradually.
  while (stream.release(32 * 1024)) {
    ASSERT_TRUE(test::pumpUntil([&] { return held >= stream.written() || finished || stream.clientLeft(); }));
    if (finished) break;
  }
  ASSERT_TRUE(test::pumpUntil([&] { return finished && stream.clientLeft(); }));

  // Fatal, because rethrowing a null exception pointer is undefined.
  ASSERT_TRUE(error);
  try {
    std::rethrow_exception(error);
  } catch (const HttpFailure& failure) {
    EXPECT_TRUE(isResponseTooLarge(failure));
  }
  // Progress must not be reported beyond the limit, and the server must be cut off before it has
  // written its full 1 MiB.
  EXPECT_LE(held, kLimit);
  EXPECT_LT(stream.written(), 4 * kLimit);
}

TEST_F(HttpByteLimitTest, aDownloadGoesToItsFileWhateverTheLimit) {
  QTemporaryDir folder;
  backend.on("GET", "/file", FakeAnswer::text(QByteArray(5000, 'f')));
  // The limit of 10 is far below the 5000 bytes served, so the transfer could not succeed if it
  // applied.
  HttpRequest request = limited("/file", 10);
  const QString target = folder.filePath(QStringLiteral("file.bin"));
  test::await(client.download(request, target));
  EXPECT_EQ(QFileInfo(target).size(), 5000);
}

}  // namespace
}  // namespace qv
