// The loopback server core with raw sockets: limits enforced before a handler runs, one request
// in flight per connection, clients that leave early, the connection cap.
#include "core/clock.h"
#include "services/http/server/loopback_http_server.h"
#include "services/mcp/local_mcp_server_service.h"
#include "support/async_wait.h"
#include "support/blocking_http_client.h"

#include <QHash>
#include <QSet>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
  bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
  // All that was sent has reached the server's side.
  bool isSent() const {
    int unacknowledged = 0;
    return m_socket.bytesToWrite() == 0 &&
           ::ioctl(static_cast<int>(m_socket.socketDescriptor()), TIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
  }
  quint16 localPort() const { return m_socket.localPort(); }
  const QByteArray& received() const { return m_received; }

 private:
  QTcpSocket m_socket;
  QByteArray m_received;
};

// An answer longer than the system's socket buffers take at once.
const QByteArray& longAnswer() {
  static const QByteArray bytes = [] {
    QByteArray made(16 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < made.size(); ++i) made[i] = static_cast<char>(i % 251);
    return made;
  }();
  return bytes;
}

// Whether the server has ended the connection on `fd`: its end of sending, or a reset.
bool endedByServer(int fd) {
  char byte = 0;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

quint16 localPortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Everything written on `fd` has reached the other side.
bool allSent(int fd) {
  int unacknowledged = 0;
  return ::ioctl(fd, TIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
}

bool sendNow(int fd, const QByteArray& bytes) {
  return ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT) == bytes.size();
}

class LoopbackHttpServerTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  std::shared_ptr<QStringList> handled = std::make_shared<QStringList>();
  HttpServerLimits limits{.maxHeaderBytes = 1024, .maxBodyBytes = 16, .clock = &clock};
  std::unique_ptr<LoopbackHttpServer> server = start();

  // Echoes method, path and body; "/slow" answers after 5 s on the virtual clock, "/long" with
  // longAnswer() (its first half for "/long?half").
  std::unique_ptr<LoopbackHttpServer> start() {
    auto log = handled;
    Scheduler* scheduler = &clock;
    auto made = std::make_unique<LoopbackHttpServer>(
        [log, scheduler](HttpServerRequest request) -> Task<HttpServerResponse> {
          log->append(request.method + ' ' + request.target);
          EXPECT_TRUE(request.peerAddress.isLoopback());
          if (request.path == QLatin1String("/slow")) co_await scheduler->sleep(5s);
          if (request.path == QLatin1String("/long")) {
            const QByteArray& body = longAnswer();
            co_return HttpServerResponse{.status = 200,
                                         .body = request.query == QLatin1String("half") ? body.first(body.size() / 2)
                                                                                          : body};
          }
          co_return HttpServerResponse{.status = 200,
                                       .headers = {{"Content-Type", "text/plain"}},
                                       .body = request.method.toUtf8() + ' ' + request.path.toUtf8() + ' ' +
                                               request.body};
        },
        limits);
    EXPECT_TRUE(made->listen());
    return made;
  }

  // The server's socket for the client at `port`; null when it holds none.
  QTcpSocket* serverSide(quint16 port) const {
    for (QTcpSocket* socket : server->findChildren<QTcpSocket*>()) {
      if (socket->state() == QAbstractSocket::ConnectedState && socket->peerPort() == port) return socket;
    }
    return nullptr;
  }
  // Sends `bytes` and waits until the server has read them; false when it closed the connection.
  bool sendTaken(RawClient& client, const QByteArray& bytes) {
    client.send(bytes);
    return test::pumpUntil([&] {
             if (!client.isOpen()) return true;
             return client.isSent() && readEverything(serverSide(client.localPort()));
           }) &&
           client.isOpen();
  }
  static bool readEverything(const QTcpSocket* socket) {
    int waiting = 0;
    return socket && socket->bytesAvailable() == 0 &&
           ::ioctl(static_cast<int>(socket->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting == 0;
  }
  // The server has accepted each of the connections on `fds` and read all that was sent on it, or
  // ended it.
  bool caughtUp(const std::vector<int>& fds) const {
    QHash<quint16, const QTcpSocket*> sockets;
    for (const QTcpSocket* socket : server->findChildren<QTcpSocket*>()) {
      if (socket->state() == QAbstractSocket::ConnectedState) sockets.insert(socket->peerPort(), socket);
    }
    return std::all_of(fds.begin(), fds.end(), [&](int fd) {
      return endedByServer(fd) || (allSent(fd) && readEverything(sockets.value(localPortOf(fd))));
    });
  }

  // The client ports of the connections the server holds open.
  QSet<quint16> held() const {
    QSet<quint16> ports;
    for (const QTcpSocket* socket : server->findChildren<QTcpSocket*>()) {
      if (socket->state() == QAbstractSocket::ConnectedState) ports.insert(socket->peerPort());
    }
    return ports;
  }
  bool holds(const QSet<quint16>& ports) {
    const bool settled = test::pumpUntil([&] { return held() == ports; });
    EXPECT_EQ(held(), ports);
    return settled;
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

  // Line ends before a request begin none: a client sending only those is idle all the same.
  RawClient blank(server->port());
  ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1; }));
  for (int i = 0; i < 2; ++i) {
    clock.advance(10s);
    ASSERT_TRUE(sendTaken(blank, "\r\n"));
  }
  clock.advance(10s);
  EXPECT_TRUE(blank.waitForClose());

  // Bytes that reached the server's system before the limit count, though its loop had not read
  // them when the limit came.
  RawClient late(server->port());
  ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1 && serverSide(late.localPort()); }));
  clock.advance(29s);
  late.send("GET /late HTTP/1.1\r\n");
  const auto waiting = [&] {
    int count = 0;
    return ::ioctl(static_cast<int>(serverSide(late.localPort())->socketDescriptor()), FIONREAD, &count) == 0 ? count : 0;
  };
  while (waiting() == 0) std::this_thread::yield();
  clock.advance(1s);
  ASSERT_TRUE(sendTaken(late, "Host: x\r\n\r\n"));
  ASSERT_TRUE(late.waitForAnswers(1));
  late.leave();
  ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 0; }));
  handled->clear();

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

  // Without a scheduler nothing is timed.
  limits.scheduler = nullptr;
  server = start();
  RawClient untimed(server->port());
  untimed.send("GET /c HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(untimed.waitForAnswers(1));
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// A client on a plain socket that reads only when told to: it may leave an answer waiting, read
// the server's end of sending, and go on sending after it.
class PassiveClient {
 public:
  explicit PassiveClient(quint16 port) : m_fd(test::connectLoopback(port)) {
    EXPECT_GE(m_fd, 0);
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
  }
  ~PassiveClient() { ::close(m_fd); }

  void send(const QByteArray& bytes) { EXPECT_TRUE(trySend(bytes)); }
  // False when the server has closed the connection.
  bool trySend(const QByteArray& bytes) {
    return ::send(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size();
  }
  // Until the first bytes of an answer wait to be read.
  bool waitForBytes() {
    return test::pumpUntil([&] { return waiting() > 0; });
  }
  // Bytes received and not read yet.
  int waiting() const {
    int count = 0;
    return ::ioctl(m_fd, FIONREAD, &count) == 0 ? count : 0;
  }
  // Everything up to the server's end of sending.
  bool readToEnd() {
    read([] { return false; });
    return m_ended;
  }
  // Until the server's end of sending or a reset.
  bool waitForClose() {
    read([] { return false; });
    return m_ended || m_failed;
  }
  // Until what was read is `enough`; false when the connection ends before.
  bool readUntil(const std::function<bool(const QByteArray& received)>& enough) {
    return read([&] { return enough(m_received); });
  }
  // Reads `count` bytes more and no more; false when the connection ends before.
  bool readMore(qsizetype count) {
    const qsizetype target = m_received.size() + count;
    return read([&] { return m_received.size() >= target; }, target);
  }
  quint16 localPort() const { return localPortOf(m_fd); }
  int descriptor() const { return m_fd; }
  const QByteArray& received() const { return m_received; }

 private:
  bool read(const std::function<bool()>& enough, qsizetype upTo = std::numeric_limits<qsizetype>::max()) {
    test::pumpUntil([&] {
      char buffer[64 * 1024];
      while (!enough() && !m_ended && !m_failed) {
        const auto wanted = static_cast<size_t>(std::min<qsizetype>(sizeof buffer, upTo - m_received.size()));
        const ssize_t n = ::recv(m_fd, buffer, wanted, 0);
        if (n > 0) {
          m_received.append(buffer, n);
        } else if (n == 0) {
          m_ended = true;
        } else if (errno != EINTR) {
          m_failed = errno != EAGAIN && errno != EWOULDBLOCK;
          break;
        }
      }
      return enough() || m_ended || m_failed;
    });
    return enough();
  }

  int m_fd;
  QByteArray m_received;
  bool m_ended = false;   // the server's end of sending
  bool m_failed = false;  // a reset
};

// Until none of `readers` receives anything more: the answers they leave unread wait behind the
// system's full buffers, and the server has seen as much.
bool untilStalled(const std::vector<const PassiveClient*>& readers) {
  const auto received = [&] {
    qint64 sum = 0;
    for (const PassiveClient* reader : readers) sum += reader->waiting() > 0 ? reader->waiting() : -1'000'000;
    return sum;
  };
  qint64 last = -1;
  int unchanged = 0;
  return test::pumpUntil([&] {
    const qint64 now = received();
    unchanged = now == last && now > 0 ? unchanged + 1 : 0;
    last = now;
    return unchanged >= 50;
  });
}

// A request must arrive whole within a bound that grows with what it sent, whatever its pace:
// its head within 20 s of its first byte, a second more for every 500 bytes, never past 40 s; its
// body within 20 s of the head, a second more for every 500 bytes; and nothing at all may arrive
// for 20 s. Each client sends its first bytes, then a part every `every`, until the server ends it
// or it has sent everything; the clock moves in steps of 0.1 s.
TEST_F(LoopbackHttpServerTest, aRequestMustArriveWithinABoundThatGrowsWithWhatItSent) {
  limits = LocalMcpServerService::connectionLimits(clock, clock);
  limits.maxHeaderBytes = 64 * 1024;
  limits.idleTimeout = 60s;
  struct Case {
    const char* name;
    QByteArray first;
    QByteArray part;
    Duration every;
    int parts;
    std::optional<std::pair<Duration, Duration>> endedWithin;  // after, up to; none: answered
  };
  const QByteArray head = "POST /a HTTP/1.1\r\nHost: x\r\nX-Pad: ";
  const auto body = [](int length) {
    return "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
  };
  const Case cases[] = {
      {"a header byte every 0.3 s", head, "a", 300ms, 1000, std::pair(20s, 20300ms)},
      {"a head at 400 bytes a second", head, QByteArray(40, 'a'), 100ms, 1000, std::pair(39500ms, 40s)},
      {"a body at 250 bytes a second", body(100000), QByteArray(25, 'b'), 100ms, 4000, std::pair(39500ms, 40s)},
      {"silent after half its body", body(20000) + QByteArray(10000, 'b'), {}, 100ms, 0, std::pair(19900ms, 20s)},
      {"a body at 600 bytes a second", body(36000), QByteArray(60, 'b'), 100ms, 600, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server = start();
    PassiveClient client(server->port());
    const std::vector<int> fds = {client.descriptor()};
    client.send(c.first);
    ASSERT_TRUE(test::pumpUntil([&] { return caughtUp(fds); }));
    Duration at{};
    for (int sent = 0; !endedByServer(fds.front()) && client.waiting() == 0 && at < 70s;) {
      clock.advance(100ms);
      at += 100ms;
      if (sent < c.parts && at % c.every == 0s && client.trySend(c.part)) {
        ++sent;
        ASSERT_TRUE(test::pumpUntil([&] { return caughtUp(fds); }));
      }
      if (sent == c.parts && c.parts > 0) ASSERT_TRUE(test::pumpUntil([&] { return client.waiting() > 0; }));
    }
    if (c.endedWithin) {
      EXPECT_TRUE(client.waitForClose());
      EXPECT_TRUE(client.received().isEmpty());
      EXPECT_GT(at, c.endedWithin->first);
      EXPECT_LE(at, c.endedWithin->second);
    } else {
      EXPECT_TRUE(client.readUntil([](const QByteArray& received) { return received.endsWith(QByteArray(60, 'b')); }));
      EXPECT_EQ(at, 60s);
    }
  }
}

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
    PassiveClient client(server->port());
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

// Who gives way at the cap, one arrival at a time, after two seconds in which a steady client
// sent its body at 1000 bytes a second and a trickler a header byte every 0.1 s. Every arrival
// asks for a slow answer and so keeps its place: the lingering and the idle go first, oldest
// first; then the transfer furthest behind the minimum rate: one that sent a larger part of its
// request at once and stopped, then the trickler, though its last byte came with the arrival; the
// steady sender only once it has stopped for `movingWithin`; a request being answered never, so
// the arrivals after them are refused.
TEST_F(LoopbackHttpServerTest, roomIsMadeFromIdleConnectionsFirstThenFromTheFurthestBehindTheRate) {
  limits.maxConnections = 7;
  limits.maxBodyBytes = 1024 * 1024;
  server = start();
  const QByteArray slow = "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n";
  RawClient steady(server->port());
  RawClient trickler(server->port());
  RawClient stopped(server->port());
  PassiveClient lingering(server->port());
  RawClient keptAlive(server->port());
  RawClient fresh(server->port());
  RawClient busy(server->port());

  ASSERT_TRUE(sendTaken(steady, "POST /d HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"));
  ASSERT_TRUE(sendTaken(trickler, "POST /t HTTP/1.1\r\nHost: x\r\nX-Pad: "));
  ASSERT_TRUE(sendTaken(stopped, "POST /a HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(400, 'p')));
  lingering.send("POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n");
  ASSERT_TRUE(lingering.readToEnd());  // refused, the server's end of sending shut
  keptAlive.send("GET /c HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(keptAlive.waitForAnswers(1));
  busy.send(slow);
  ASSERT_TRUE(test::pumpUntil([&] { return handled->size() == 2; }));
  for (int step = 0; step < 20; ++step) {
    clock.advance(100ms);
    ASSERT_TRUE(sendTaken(steady, QByteArray(100, 'b')));
    ASSERT_TRUE(sendTaken(trickler, "t"));
  }
  QSet<quint16> expected = {steady.localPort(),    trickler.localPort(), stopped.localPort(), lingering.localPort(),
                            keptAlive.localPort(), fresh.localPort(),    busy.localPort()};
  ASSERT_TRUE(holds(expected));

  std::vector<std::unique_ptr<RawClient>> arrived;
  const auto arrive = [&](quint16 givingWay) {
    arrived.push_back(std::make_unique<RawClient>(server->port()));
    arrived.back()->send(slow);
    ASSERT_TRUE(test::pumpUntil([&] { return handled->size() == 2 + static_cast<qsizetype>(arrived.size()); }));
    expected.remove(givingWay);
    expected.insert(arrived.back()->localPort());
    ASSERT_TRUE(holds(expected));
  };
  const auto refused = [&] {
    PassiveClient refused(server->port());
    EXPECT_TRUE(refused.waitForClose());
    EXPECT_TRUE(refused.received().isEmpty());
    EXPECT_TRUE(holds(expected));
  };
  for (const auto& [name, port] :
       {std::pair("lingering", lingering.localPort()), std::pair("kept alive", keptAlive.localPort()),
        std::pair("fresh", fresh.localPort()), std::pair("stopped", stopped.localPort()),
        std::pair("trickler", trickler.localPort())}) {
    SCOPED_TRACE(name);
    arrive(port);
  }
  {
    SCOPED_TRACE("the steady sender still moving");
    refused();
    clock.advance(limits.movingWithin);
    refused();
  }
  clock.advance(1us);
  {
    SCOPED_TRACE("steady");
    arrive(steady.localPort());
  }
  refused();
  clock.advance(5s);
  EXPECT_TRUE(busy.waitForAnswers(1));
  for (const auto& client : arrived) EXPECT_TRUE(client->waitForAnswers(1));
  EXPECT_EQ(handled->size(), 8);
}

// A 16 KiB body sent a byte every 0.5 ms, with the MCP server's limits, while a crowd of connections
// arrives at once between two of its bytes, each with part of a request: the crowd is taken in one
// turn of the loop and read after the sender's last byte, and still the sender is answered.
TEST_F(LoopbackHttpServerTest, aSlowSteadyRequestIsAnsweredWhileACrowdOfHalfSentConnectionsArrivesAtOnce) {
  limits = LocalMcpServerService::connectionLimits(clock, clock);
  const QByteArray other = "POST /other HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nbody";
  const qsizetype parts[] = {10, other.indexOf("\r\n") + 7, other.indexOf("\r\n\r\n") + 2, other.size() - 2};
  QByteArray body(16 * 1024, Qt::Uninitialized);
  for (qsizetype i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);

  for (const int crowd : {40, 300}) {
    SCOPED_TRACE(crowd);
    server = start();
    RawClient sender(server->port());
    ASSERT_TRUE(sendTaken(sender, "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 16384\r\n\r\n"));
    std::vector<int> arrived;
    for (qsizetype next = 0; next < body.size(); ++next) {
      clock.advance(500us);
      ASSERT_TRUE(sendTaken(sender, body.mid(next, 1))) << "closed after " << next << " body bytes";
      if (next != 4000) continue;
      for (int i = 0; i < crowd; ++i) {
        arrived.push_back(test::connectLoopback(server->port(), 2s));
        ASSERT_GE(arrived.back(), 0) << i;
        const QByteArray part = other.left(parts[i % std::size(parts)]);
        ::send(arrived.back(), part.constData(), static_cast<size_t>(part.size()), MSG_NOSIGNAL);
      }
    }
    ASSERT_TRUE(sender.waitForAnswers(1));
    EXPECT_TRUE(sender.received().startsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(sender.received().endsWith("POST /upload " + body));
    EXPECT_LE(held().size(), 32);
    for (const int fd : arrived) ::close(fd);
  }
}

// An answer longer than the system takes at once goes out in full while connections keep arriving
// at the cap, to a client that reads nothing until they all have (the clock does not move: it is
// still moving when they arrive).
TEST_F(LoopbackHttpServerTest, aLongAnswerIsSentInFullWhileConnectionsArriveAtTheCap) {
  limits.maxConnections = 8;
  const std::pair<const char*, QByteArray> requests[] = {
      {"kept alive", "GET /long HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"closing after it", "GET /long HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"},
  };
  for (const auto& [name, request] : requests) {
    SCOPED_TRACE(name);
    server = start();
    PassiveClient reader(server->port());
    reader.send(request);
    ASSERT_TRUE(reader.waitForBytes());  // answered, and the answer going out

    std::vector<std::unique_ptr<RawClient>> arrived;
    for (int i = 0; i < 300; ++i) {
      arrived.push_back(std::make_unique<RawClient>(server->port()));
      ASSERT_TRUE(arrived.back()->isOpen()) << i;
    }
    // Answered after every earlier arrival was taken.
    arrived.back()->send("GET /last HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(arrived.back()->waitForAnswers(1));
    EXPECT_TRUE(held().contains(reader.localPort()));

    ASSERT_TRUE(reader.readUntil([](const QByteArray& received) { return received.contains("\r\n\r\n"); }));
    const qsizetype headEnd = reader.received().indexOf("\r\n\r\n") + 4;
    const QByteArray head = reader.received().left(headEnd);
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(head.contains("Content-Length: " + QByteArray::number(longAnswer().size()) + "\r\n"));
    const qsizetype whole = headEnd + longAnswer().size();
    ASSERT_TRUE(reader.readUntil([&](const QByteArray& received) { return received.size() >= whole; }))
        << "read " << reader.received().size() - headEnd << " bytes of the body";
    EXPECT_EQ(reader.received().size(), whole);
    EXPECT_TRUE(reader.received().mid(headEnd) == longAnswer());
  }
}

// An answer read at a steady pace is never cut, however long it takes: not by the idle limit, which
// runs while the client takes nothing, nor by the linger limit after a closing answer, which runs
// once the client has taken all of it. A pause shorter than the idle limit is only a pause.
TEST_F(LoopbackHttpServerTest, anAnswerTakenAtASteadyPaceOrAfterAPauseArrivesWhole) {
  limits.scheduler = &clock;
  limits.requestTimeout = 10s;
  struct Case {
    const char* name;
    QByteArray request;
    qsizetype bodySize;
    Duration idle;
    Duration linger;
    Duration pause;  // before reading at 64 KiB per 20 ms
  };
  const qsizetype whole = longAnswer().size();
  const Case cases[] = {
      {"kept alive, an idle limit of 1 s", "GET /long HTTP/1.1\r\nHost: x\r\n\r\n", whole, 1s, 2s, 0s},
      {"closing, an idle limit of 1 s and a linger of 0.5 s",
       "GET /long HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", whole, 1s, 500ms, 0s},
      {"closing, read after a 3 s pause", "GET /long?half HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       whole / 2, 10s, 2s, 3s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    limits.idleTimeout = c.idle;
    limits.lingerTimeout = c.linger;
    server = start();
    PassiveClient reader(server->port());
    reader.send(c.request);
    ASSERT_TRUE(untilStalled({&reader}));
    clock.advance(c.pause);

    qsizetype total = std::numeric_limits<qsizetype>::max();
    while (reader.received().size() < total) {
      ASSERT_TRUE(reader.readMore(std::min<qsizetype>(64 * 1024, total - reader.received().size())))
          << "cut after " << reader.received().size() << " bytes";
      if (const qsizetype headEnd = reader.received().indexOf("\r\n\r\n"); headEnd >= 0) total = headEnd + 4 + c.bodySize;
      clock.advance(20ms);
    }
    EXPECT_TRUE(reader.received().startsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(reader.received().last(c.bodySize) == longAnswer().first(c.bodySize));
    if (c.request.contains("close")) {
      EXPECT_TRUE(reader.readToEnd());
      EXPECT_EQ(reader.received().size(), total);
    } else {
      reader.send("GET /after HTTP/1.1\r\nHost: x\r\n\r\n");
      EXPECT_TRUE(reader.readUntil([](const QByteArray& received) { return received.endsWith("GET /after "); }));
    }
  }
}

// Clients that ask for long answers and never read them, alone or asking again every 4 s, with the
// MCP server's limits: each holds one answer, no more than a slice of it in the socket's buffer,
// and what it asks meanwhile waits unread. Once stalled they give way to new clients, and the idle
// limit ends them.
TEST_F(LoopbackHttpServerTest, answersNeverTakenHoldOnePlaceEachUntilOthersNeedItOrTheIdleLimit) {
  limits = LocalMcpServerService::connectionLimits(clock, clock);
  const QByteArray ask = "GET /long HTTP/1.1\r\nHost: x\r\n\r\n";
  for (const bool askingAgain : {false, true}) {
    SCOPED_TRACE(askingAgain ? "asking again every 4 s" : "asking once");
    server = start();
    handled->clear();
    std::vector<std::unique_ptr<PassiveClient>> readers;
    for (int i = 0; i < 32; ++i) {
      readers.push_back(std::make_unique<PassiveClient>(server->port()));
      readers.back()->send(ask);
    }
    std::vector<const PassiveClient*> all;
    for (const auto& reader : readers) all.push_back(reader.get());
    ASSERT_TRUE(untilStalled(all));
    const auto sockets = server->findChildren<QTcpSocket*>();
    ASSERT_EQ(sockets.size(), 32);
    qint64 buffered = 0;
    for (const QTcpSocket* socket : sockets) {
      EXPECT_GT(socket->bytesToWrite(), 0);
      buffered += socket->bytesToWrite();
    }
    EXPECT_LE(buffered, 32 * 64 * 1024);

    for (int second = 1; second <= 14; ++second) {
      clock.advance(1s);
      if (askingAgain && second % 4 == 0) {
        for (const auto& reader : readers) reader->trySend(ask);
        test::settleEvents(10);
      }
      if (second == 2 || second == 14) {
        SCOPED_TRACE(second);
        RawClient client(server->port());
        client.send("GET /other HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(client.waitForAnswers(1));
        EXPECT_TRUE(client.received().startsWith("HTTP/1.1 200 "));
      }
    }
    EXPECT_TRUE(holds({}));
    EXPECT_EQ(handled->count(QStringLiteral("GET /long")), 32);
  }
}

// Local programs that hold places with requests that never end: each opens a connection, sends a
// request's first lines, then one more header byte every `period`, and opens a new connection as
// soon as it finds the server ended the last one.
class Tricklers {
 public:
  Tricklers(quint16 port, int count, Duration period) : m_port(port), m_period(period), m_all(count) {}
  ~Tricklers() {
    for (const One& one : m_all) {
      if (one.fd >= 0) ::close(one.fd);
    }
  }
  Tricklers(const Tricklers&) = delete;
  Tricklers& operator=(const Tricklers&) = delete;

  // What each does at `now`, all in one burst: those the server ended open anew, the others send
  // their next byte when it is due.
  void act(Duration now) {
    for (One& one : m_all) {
      if (one.fd >= 0 && endedByServer(one.fd)) end(one, now);
      if (one.fd < 0) {
        open(one, now);
      } else if (now - one.since >= m_period * (one.sent + 1)) {
        if (!sendNow(one.fd, "a")) end(one, now);
        ++one.sent;
      }
    }
  }
  std::vector<int> fds() const {
    std::vector<int> open;
    for (const One& one : m_all) {
      if (one.fd >= 0) open.push_back(one.fd);
    }
    return open;
  }
  int ended() const { return m_ended; }
  // The longest any connection was, or still is, held open.
  Duration longestHeld(Duration now) const {
    Duration longest = m_longest;
    for (const One& one : m_all) {
      if (one.fd >= 0) longest = std::max(longest, now - one.since);
    }
    return longest;
  }

 private:
  struct One {
    int fd = -1;
    Duration since{};
    int sent = 0;
  };
  void open(One& one, Duration now) {
    one.fd = test::connectLoopback(m_port, std::chrono::seconds(2));
    ASSERT_GE(one.fd, 0);
    ::fcntl(one.fd, F_SETFL, ::fcntl(one.fd, F_GETFL) | O_NONBLOCK);
    one.since = now;
    one.sent = 0;
    sendNow(one.fd, "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-Pad: ");
  }
  void end(One& one, Duration now) {
    m_longest = std::max(m_longest, now - one.since);
    ::close(one.fd);
    one.fd = -1;
    ++m_ended;
  }

  quint16 m_port;
  Duration m_period;
  std::vector<One> m_all;
  int m_ended = 0;
  Duration m_longest{};
};

// Tricklers hold every place, as many as the cap or more, all arriving at once, with the MCP
// server's limits: an honest client asking once a second from the 15th second on is answered
// before the clock moves, every time, and no trickler keeps a place past its request's time limit.
// The honest client connects, is taken in, and sends its request only after the tricklers' burst
// of that moment, among them the one it displaced opening anew.
TEST_F(LoopbackHttpServerTest, honestClientsAreAnsweredAtOnceWhileTricklersHoldEveryPlace) {
  limits = LocalMcpServerService::connectionLimits(clock, clock);
  const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
  const QByteArray ask =
      "POST /mcp HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  const std::pair<int, Duration> cases[] = {{32, 300ms}, {40, 300ms}, {32, 900ms}, {40, 900ms}};
  for (const auto& [count, period] : cases) {
    SCOPED_TRACE(std::to_string(count) + " tricklers, a byte every " + std::to_string(period.count()) + " us");
    server = start();
    Tricklers tricklers(server->port(), count, period);
    const Duration begin = clock.elapsed();
    int answered = 0;
    for (Duration at = 0s; at <= 30s; at += 100ms) {
      std::optional<PassiveClient> honest;
      std::vector<int> honestFd;
      if (at >= 15s && at % 1s == 0s) {
        honest.emplace(server->port());
        honestFd = {honest->descriptor()};
        ASSERT_TRUE(test::pumpUntil([&] { return caughtUp(honestFd); }));
      }
      tricklers.act(clock.elapsed() - begin);
      ASSERT_TRUE(test::pumpUntil([&] { return caughtUp(tricklers.fds()) && caughtUp(honestFd); }));
      if (honest) {
        honest->trySend(ask);
        SCOPED_TRACE("asked at " + std::to_string(at.count()) + " us");
        EXPECT_TRUE(honest->readUntil([&](const QByteArray& received) { return received.endsWith("POST /mcp " + body); }))
            << honest->received().left(40).toStdString();
        answered += honest->received().startsWith("HTTP/1.1 200 ") ? 1 : 0;
      }
      clock.advance(100ms);
    }
    EXPECT_EQ(answered, 16);
    EXPECT_GE(tricklers.ended(), count);
    EXPECT_LE(tricklers.longestHeld(clock.elapsed() - begin), 21s);
  }
}

// Clients connect, then send. A client taken in before its request arrives keeps its place while
// a crowd arrives at once at the cap, each with a request's first lines, as tricklers reopening as
// fast as they are cut do: nothing it sent counts against it yet, and it is answered once it sends.
TEST_F(LoopbackHttpServerTest, aClientTakenInBeforeItSendsKeepsItsPlaceWhileACrowdArrivesAtTheCap) {
  limits = LocalMcpServerService::connectionLimits(clock, clock);
  server = start();
  PassiveClient honest(server->port());
  ASSERT_TRUE(test::pumpUntil([&] { return caughtUp({honest.descriptor()}); }));
  std::vector<int> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(test::connectLoopback(server->port(), std::chrono::seconds(2)));
    ASSERT_GE(crowd.back(), 0) << i;
    sendNow(crowd.back(), "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-Pad: ");
  }
  ASSERT_TRUE(test::pumpUntil([&] { return caughtUp(crowd); }));
  honest.trySend("GET /mine HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(honest.readUntil([](const QByteArray& received) { return received.endsWith("GET /mine "); }));
  for (const int fd : crowd) ::close(fd);
}

// A long answer read at 16 KiB per 20 ms, while every second a crowd of half-sent connections
// arrives at the cap at once, with the MCP server's limits: the system tells what the client took
// only now and then, in large steps, and the reader keeps its place all the same.
TEST_F(LoopbackHttpServerTest, aLongAnswerReadSteadilyArrivesWholeWhileCrowdsArriveAtTheCap) {
  limits = LocalMcpServerService::connectionLimits(clock, clock);
  const QByteArray half = "POST /other HTTP/1.1\r\nHost: x\r\nContent-";
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closing after it" : "kept alive");
    server = start();
    PassiveClient reader(server->port());
    reader.send(closing ? "GET /long HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" : "GET /long HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(reader.waitForBytes());
    std::vector<int> crowd;
    const auto leave = [&] {
      for (const int fd : crowd) ::close(fd);
      crowd.clear();
    };
    qsizetype total = std::numeric_limits<qsizetype>::max();
    for (int reads = 1; reader.received().size() < total; ++reads) {
      ASSERT_TRUE(reader.readMore(std::min<qsizetype>(16 * 1024, total - reader.received().size())))
          << "cut after " << reader.received().size() << " bytes";
      if (const qsizetype headEnd = reader.received().indexOf("\r\n\r\n"); headEnd >= 0) {
        total = headEnd + 4 + longAnswer().size();
      }
      clock.advance(20ms);
      if (reads % 50 != 0) continue;
      leave();
      for (int i = 0; i < 40; ++i) {
        crowd.push_back(test::connectLoopback(server->port(), std::chrono::seconds(2)));
        ASSERT_GE(crowd.back(), 0) << i;
        ::fcntl(crowd.back(), F_SETFL, ::fcntl(crowd.back(), F_GETFL) | O_NONBLOCK);
        sendNow(crowd.back(), half);
      }
      ASSERT_TRUE(test::pumpUntil([&] { return caughtUp(crowd); }));
    }
    leave();
    EXPECT_TRUE(reader.received().last(longAnswer().size()) == longAnswer());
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
