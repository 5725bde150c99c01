// The loopback server core with raw sockets: limits enforced before a handler runs, one request
// in flight per connection, clients that leave early.
#include "core/clock.h"
#include "services/http/server/loopback_http_server.h"
#include "support/async_wait.h"
#include "support/blocking_http_client.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace std::chrono_literals;

namespace qv {
namespace {

// A client that writes raw bytes and keeps everything it receives.
class RawClient {
 public:
  explicit RawClient(quint16 port) {
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(test::pumpUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }));
  }

  void send(const QByteArray& bytes) {
    m_socket.write(bytes);
    m_socket.flush();
  }
  // Waits until `count` answers have arrived (counted by their status lines).
  bool waitForAnswers(int count) {
    return test::pumpUntil([&] { return m_received.count("HTTP/1.1 ") >= count; });
  }
  bool waitForClose() {
    return test::pumpUntil([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
  }
  void leave() { m_socket.abort(); }
  const QByteArray& received() const { return m_received; }

 private:
  QTcpSocket m_socket;
  QByteArray m_received;
};

class LoopbackHttpServerTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  std::shared_ptr<QStringList> handled = std::make_shared<QStringList>();
  HttpServerLimits limits{.maxHeaderBytes = 1024, .maxBodyBytes = 16};
  std::unique_ptr<LoopbackHttpServer> server = start();

  // Echoes method, path and body; "/slow" answers after 5 s on the virtual clock.
  std::unique_ptr<LoopbackHttpServer> start() {
    auto log = handled;
    Scheduler* scheduler = &clock;
    auto made = std::make_unique<LoopbackHttpServer>(
        [log, scheduler](HttpServerRequest request) -> Task<HttpServerResponse> {
          log->append(request.method + ' ' + request.target);
          EXPECT_TRUE(request.peerAddress.isLoopback());
          if (request.path == QLatin1String("/slow")) co_await scheduler->sleep(5s);
          co_return HttpServerResponse{.status = 200,
                                       .headers = {{"Content-Type", "text/plain"}},
                                       .body = request.method.toUtf8() + ' ' + request.path.toUtf8() + ' ' +
                                               request.body};
        },
        limits);
    EXPECT_TRUE(made->listen());
    return made;
  }
};

TEST_F(LoopbackHttpServerTest, aDeclaredBodyOverTheLimitIsRefusedWithoutReadingIt) {
  RawClient client(server->port());
  // Only the head is sent: an answer that waited for the body would never come.
  client.send("POST /mcp HTTP/1.1\r\nHost: x\r\nContent-Length: 10485760\r\n\r\n");
  ASSERT_TRUE(client.waitForAnswers(1));
  EXPECT_TRUE(client.received().startsWith("HTTP/1.1 413 Payload Too Large\r\n"));
  EXPECT_TRUE(client.received().contains("Connection: close\r\n"));
  EXPECT_TRUE(client.waitForClose());
  EXPECT_TRUE(handled->isEmpty());

  // A server may answer it its own way, knowing the request's head.
  server->setBodyTooLargeAnswer([](const HttpServerRequest& head) {
    EXPECT_EQ(head.path, QStringLiteral("/mcp"));
    EXPECT_EQ(head.contentLength, 17);
    EXPECT_TRUE(head.body.isEmpty());
    return HttpServerResponse{.status = 413, .body = R"({"error":{"code":-32013}})"};
  });
  RawClient second(server->port());
  second.send("POST /mcp HTTP/1.1\r\nHost: x\r\nContent-Length: 17\r\n\r\n");
  ASSERT_TRUE(second.waitForClose());
  EXPECT_TRUE(second.received().endsWith(R"({"error":{"code":-32013}})"));
  EXPECT_TRUE(handled->isEmpty());
}

TEST_F(LoopbackHttpServerTest, aBodyAtTheLimitIsReadAndOneByteMoreIsRefusedDeclaredOrNot) {
  RawClient exact(server->port());
  exact.send("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 16\r\n\r\n0123456789abcdef");
  ASSERT_TRUE(exact.waitForAnswers(1));
  EXPECT_TRUE(exact.received().endsWith("POST /a 0123456789abcdef"));

  RawClient chunked(server->port());
  chunked.send("POST /b HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
               "10\r\n0123456789abcdef\r\n1\r\nX\r\n0\r\n\r\n");
  ASSERT_TRUE(chunked.waitForAnswers(1));
  EXPECT_TRUE(chunked.received().startsWith("HTTP/1.1 413 "));
  EXPECT_EQ(*handled, QStringList{"POST /a"});
}

TEST_F(LoopbackHttpServerTest, oversizedHeadersAndMalformedRequestsAreRefused) {
  RawClient large(server->port());
  large.send("GET /a HTTP/1.1\r\nHost: x\r\nX-Filler: " + QByteArray(2000, 'f') + "\r\n\r\n");
  ASSERT_TRUE(large.waitForAnswers(1));
  EXPECT_TRUE(large.received().startsWith("HTTP/1.1 431 "));

  RawClient garbage(server->port());
  garbage.send("NOT HTTP AT ALL\r\n\r\n");
  ASSERT_TRUE(garbage.waitForAnswers(1));
  EXPECT_TRUE(garbage.received().startsWith("HTTP/1.1 400 "));
  EXPECT_TRUE(garbage.waitForClose());
  EXPECT_TRUE(handled->isEmpty());
}

TEST_F(LoopbackHttpServerTest, pipelinedRequestsAreAnsweredOneAtATimeInOrder) {
  RawClient client(server->port());
  client.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\nGET /fast HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(test::pumpUntil([&] { return !handled->isEmpty(); }));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(*handled, QStringList{"GET /slow"});  // the second waits for the first answer

  clock.advance(5s);
  ASSERT_TRUE(client.waitForAnswers(2));
  EXPECT_EQ(*handled, (QStringList{"GET /slow", "GET /fast"}));
  const QByteArray& text = client.received();
  EXPECT_LT(text.indexOf("GET /slow "), text.indexOf("GET /fast "));
}

TEST_F(LoopbackHttpServerTest, aClientLeavingBeforeItsAnswerIsForgotten) {
  {
    RawClient leaving(server->port());
    leaving.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(test::pumpUntil([&] { return !handled->isEmpty(); }));
    leaving.leave();
  }
  // The server notices the close and forgets the connection; the answer then finds none.
  ASSERT_TRUE(test::pumpUntil([&] { return server->findChildren<QTcpSocket*>().isEmpty(); }));
  clock.advance(5s);

  // Also when the server closes or goes away while an answer is prepared.
  RawClient waiting(server->port());
  waiting.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(test::pumpUntil([&] { return handled->size() == 2; }));
  server->close();
  EXPECT_TRUE(waiting.waitForClose());
  clock.advance(5s);

  server = start();
  RawClient later(server->port());
  later.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(test::pumpUntil([&] { return handled->size() == 3; }));
  server.reset();
  clock.advance(5s);

  server = start();
  RawClient fresh(server->port());
  fresh.send("GET /after HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(fresh.waitForAnswers(1));
  EXPECT_TRUE(fresh.received().endsWith("GET /after "));
}

TEST_F(LoopbackHttpServerTest, connectionsStayOpenUnlessTheClientAsksToClose) {
  RawClient client(server->port());
  client.send("GET /one HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(client.waitForAnswers(1));
  client.send("HEAD /two HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(client.waitForAnswers(2));
  // HEAD: the length of the body it would have had, and no body.
  EXPECT_TRUE(client.received().endsWith("Content-Length: 10\r\n\r\n"));
  client.send("GET /three HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(client.waitForClose());
  EXPECT_TRUE(client.received().endsWith("GET /three "));
  EXPECT_EQ(handled->size(), 3);
}

// Every timer on the clock is a connection's, or the "/slow" handler's: the count shows which
// one a connection holds once the server has caught up with what it was sent.
TEST_F(LoopbackHttpServerTest, slowRequestsAndIdleConnectionsAreClosedOnTheSchedulersTime) {
  limits.scheduler = &clock;
  limits.requestTimeout = 10s;
  limits.idleTimeout = 30s;
  server = start();

  RawClient idle(server->port());
  ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1; }));
  clock.advance(29s);
  EXPECT_EQ(clock.pendingTimers(), 1u);
  clock.advance(1s);
  EXPECT_TRUE(idle.waitForClose());
  EXPECT_TRUE(idle.received().isEmpty());

  // A kept-alive connection is idle again once answered; a handler at work stops both clocks.
  RawClient kept(server->port());
  kept.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(test::pumpUntil([&] { return handled->size() == 1; }));
  EXPECT_EQ(clock.pendingTimers(), 1u);  // the handler's sleep only
  clock.advance(5s);
  ASSERT_TRUE(kept.waitForAnswers(1));
  ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1; }));
  clock.advance(29s);
  kept.send("GET /again HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(kept.waitForAnswers(2));

  // The request clock runs from the first byte of a request, however it trickles in.
  RawClient trickling(server->port());
  trickling.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHo");
  ASSERT_TRUE(trickling.waitForAnswers(1));
  ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 2; }));  // with `kept`'s idle clock
  clock.advance(9s);
  trickling.send("st: x\r\n");
  clock.advance(1s);
  EXPECT_TRUE(trickling.waitForClose());
  EXPECT_EQ(trickling.received().count("HTTP/1.1 "), 1);
  EXPECT_FALSE(handled->contains(QStringLiteral("GET /b")));

  // Without a scheduler nothing is timed.
  limits.scheduler = nullptr;
  server = start();
  RawClient untimed(server->port());
  untimed.send("GET /c HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(untimed.waitForAnswers(1));
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// A client that reads the answer and the server's end of sending, and may go on sending after it.
class HalfClosedClient {
 public:
  explicit HalfClosedClient(quint16 port) : m_fd(test::connectLoopback(port)) {
    EXPECT_GE(m_fd, 0);
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
  }
  ~HalfClosedClient() { ::close(m_fd); }

  void send(const QByteArray& bytes) {
    EXPECT_EQ(::send(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL), bytes.size());
  }
  // Everything up to the server's end of sending.
  bool readToEnd() {
    return test::pumpUntil([&] {
      char buffer[4096];
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n > 0) m_received.append(buffer, n);
      return n == 0;
    });
  }
  const QByteArray& received() const { return m_received; }

 private:
  int m_fd;
  QByteArray m_received;
};

// After a refusal the connection reads and drops what the client still sends, so that the client
// gets to read the refusal; but only so much and so long. Lingering, it holds a place only until a
// new client needs it.
TEST_F(LoopbackHttpServerTest, aRefusedClientThatGoesOnSendingIsClosedPastTheLingerBounds) {
  limits.scheduler = &clock;
  limits.lingerBytes = 4096;
  limits.lingerTimeout = 2s;
  limits.maxConnections = 2;
  const auto serverSockets = [&] { return server->findChildren<QTcpSocket*>().size(); };

  struct Case {
    const char* name;
    qint64 sentAfter;  // body bytes sent after the refusal arrived
    Duration waited;   // on the clock, after that
    bool lingers;      // the bounds are not reached
  };
  const Case cases[] = {
      {"past the bytes", 4097, 0s, false},
      {"past the time", 0, 2s, false},
      {"within both bounds", 4096, 1999ms, true},  // last: its "/slow" answer leaves a timer behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server = start();
    HalfClosedClient client(server->port());
    client.send("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n");
    ASSERT_TRUE(client.readToEnd());
    EXPECT_TRUE(client.received().startsWith("HTTP/1.1 413 "));
    EXPECT_TRUE(client.received().contains("Connection: close\r\n"));
    ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1; }));  // the linger clock alone
    ASSERT_EQ(serverSockets(), 1);
    if (c.sentAfter > 0) client.send(QByteArray(c.sentAfter, 'x'));
    if (!c.lingers && c.waited == 0s) {
      EXPECT_TRUE(test::pumpUntil([&] { return serverSockets() == 0; }));
      continue;
    }
    test::settleEvents(10);
    clock.advance(c.waited);
    if (!c.lingers) {
      EXPECT_TRUE(test::pumpUntil([&] { return serverSockets() == 0; }));
      continue;
    }
    EXPECT_EQ(serverSockets(), 1);
    // One place taken by a request at work, the other by the lingering connection: a new client
    // takes the lingering one's place.
    RawClient busy(server->port());
    busy.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(test::pumpUntil([&] { return handled->contains(QStringLiteral("GET /slow")); }));
    RawClient next(server->port());
    next.send("GET /b HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(next.waitForAnswers(1));
    EXPECT_TRUE(test::pumpUntil([&] { return serverSockets() == 2; }));
  }
}

TEST_F(LoopbackHttpServerTest, listensOnLoopbackAddressesOnly) {
  LoopbackHttpServer other([](HttpServerRequest) -> Task<HttpServerResponse> { co_return HttpServerResponse{}; });
  EXPECT_FALSE(other.listen(QHostAddress::Any));
  EXPECT_EQ(other.serverError(), QAbstractSocket::UnsupportedSocketOperationError);
  EXPECT_FALSE(other.isListening());

  // The port in use is reported as the socket error.
  EXPECT_FALSE(other.listen(QHostAddress::LocalHost, server->port()));
  EXPECT_EQ(other.serverError(), QAbstractSocket::AddressInUseError);
}

}  // namespace
}  // namespace qv
