// The local MCP server over real loopback sockets: its answers to raw requests as one table, the
// rate window, the tool-call limit and the connection time-outs on the virtual clock, start and
// stop, the audit ring and the write announcements.
#include "services/mcp/local_mcp_server_service.h"

#include "services/http/http_test_support.h"
#include "services/http/server/http_server_response.h"
#include "services/insights/django_market_insights_service.h"
#include "services/mcp/mcp_read_tools.h"
#include "services/observability/recording_sinks.h"
#include "services/portfolio/django_portfolio_service.h"
#include "services/research/django_portfolio_research_service.h"
#include "support/async_wait.h"
#include "support/blocking_http_client.h"
#include "support/fake_backend.h"
#include "support/null_local_cache_service.h"
#include "support/portfolio_wire_json.h"
#include "support/reserved_port.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

// The tests talk to a listening server with hand-written HTTP bytes, which lets them send wrong
// hosts, false lengths and half requests. The fixture starts the server on a reserved port; its
// post helper builds a request, exchange sends it over a new connection, and call does both for a
// JSON message. Tool calls travel on from the server through the portfolio service and an HTTP
// client to a second loopback server, the fake backend. One virtual clock drives all of them, so a
// test must let the sockets settle before it advances the time. Counters belong to the server and
// add up within a test.
const QString kLocalMcpServerServiceOwner = QStringLiteral("ana@example.com");
const QString kLocalMcpServerServicePortfolio = QStringLiteral("/api/v1/desktop/portfolio/");

// One parsed answer. Status 0 means that none arrived, which is what the fixture's call gives in
// that case, so a status check fails instead of the test reading an empty optional.
struct Exchange {
  int status = 0;
  HttpHeaders headers;
  QByteArray body;
};

// One connection that sends raw bytes and reads whole answers (by their Content-Length).
class RawClient {
 public:
  // The handler is connected before the socket, so no early bytes are missed. It captures this, so
  // the object must stay at its address while the socket lives.
  explicit RawClient(quint16 port, const QHostAddress& address = QHostAddress::LocalHost) {
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
    m_socket.connectToHost(address, port);
    // False when the connection was not made before pumpUntil gave up; callers that depend on it
    // assert it.
    connected = test::pumpUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
  }
  // flush hands the bytes to the system at once instead of at the next turn of the event loop. The
  // server has not necessarily read them when this returns.
  void send(const QByteArray& bytes) {
    m_socket.write(bytes);
    m_socket.flush();
  }
  // Pumps events until a whole answer is in the buffer or the socket is closed. Gives none if the
  // connection ended, or the waiting did, without a complete answer.
  std::optional<Exchange> next() {
    std::optional<Exchange> answer;
    test::pumpUntil([&] { return (answer = take()).has_value() || m_socket.state() == QAbstractSocket::UnconnectedState; });
    // One more look at the buffer, for bytes that came in together with the close.
    return answer ? answer : take();
  }
  // Waits for the close and gives false if the connection is still open when the waiting ends,
  // whereas isOpen looks at the present state and pumps nothing.
  bool closed() {
    return test::pumpUntil([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
  }
  bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
  bool connected = false;

 private:
  // Cuts the first whole answer out of the buffer and leaves the buffer untouched until there is
  // one. With the blank line found at byte 100 and a Content-Length of 36, it waits for 100 + 4 +
  // 36 = 140 bytes.
  std::optional<Exchange> take() {
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    Exchange exchange;
    // Splitting at the line feed leaves a carriage return on the header lines, which trimmed()
    // removes below.
    const QList<QByteArray> lines = m_received.left(end).split('\n');
    // "HTTP/1.1 200 OK" gives 200; a line without a second word gives 0.
    exchange.status = lines.front().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      // The first colon ends the name, so a value that holds colons itself stays whole.
      const qsizetype colon = line.indexOf(':');
      exchange.headers.add(QString::fromUtf8(line.left(colon)), QString::fromUtf8(line.mid(colon + 1).trimmed()));
    }
    // An answer without the header is taken to have no body.
    const qsizetype length = exchange.headers.value(QStringLiteral("Content-Length")).value_or("0").toLongLong();
    if (m_received.size() < end + 4 + length) return std::nullopt;
    exchange.body = m_received.mid(end + 4, length);
    // Removes this answer alone, so that a following one on the same connection can be read by the
    // next call.
    m_received.remove(0, end + 4 + length);
    return exchange;
  }

  QTcpSocket m_socket;
  QByteArray m_received;
};

// The members are public because the rows of the request table are functions that take the fixture
// by const reference and read its port and post from outside.
class LocalMcpServerTest : public ::testing::Test {
 public:
  // Runs after all members are built, so each test begins with a listening server. GoogleTest's
  // ASSERT macros cannot be used in a constructor, hence EXPECT.
  LocalMcpServerTest() { EXPECT_TRUE(startOn(port)); }

  // True only if the start succeeded and the endpoint names this very port on 127.0.0.1.
  bool startOn(quint16 on) {
    const Result<QString> started = test::await(server.start(on));
    return started.isSuccess() && started.value() == QStringLiteral("http://127.0.0.1:%1/mcp").arg(on);
  }

  // A right Host line is written first and the caller's headers follow, so a caller that passes a
  // Host of its own sends two. Each header passed in must end with its own line break. The length
  // is counted from the body and therefore correct; tests that need a false one write the request
  // by hand.
  QByteArray post(const QByteArray& body, const QByteArray& headers = "Content-Type: application/json\r\n",
                  const QByteArray& target = "/mcp") const {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" + headers +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  }
  // Each call opens its own connection, which closes when the client goes out of scope on return.
  std::optional<Exchange> exchange(const QByteArray& request) {
    RawClient client(port);
    client.send(request);
    return client.next();
  }
  Exchange call(const Json& message) { return exchange(post(jsonText(message))).value_or(Exchange{}); }

  // The server comes last because it is built from the members above it; the port likewise needs
  // the reservation before it.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<ConsoleParseErrorLogger> parseErrors =
      std::make_shared<ConsoleParseErrorLogger>(std::make_shared<test::RecordingConsoleLogService>());
  std::shared_ptr<test::NullLocalCacheService> cache = std::make_shared<test::NullLocalCacheService>();
  // Shared with the function given to the server, so a test can change the value and have the next
  // request see it.
  std::shared_ptr<bool> allowed = std::make_shared<bool>(true);
  test::ReservedPort reserved;
  quint16 port = reserved.port();
  // Starts with the highest rate limit, 600 a minute, so that the long tables do not run into it;
  // tests of the rate window lower it to 10. The virtual clock fills both clock parameters at the
  // end, so connection limits and time stamps follow the same clock.
  LocalMcpServerService server{
      cache,
      [allowed = allowed] { return *allowed; },
      std::make_shared<DjangoMarketInsightsService>(std::make_shared<MarketInsightsApiService>(client, parseErrors), cache,
                                                    clock),
      kLocalMcpServerServiceOwner,
      std::make_shared<DjangoPortfolioService>(std::make_shared<PortfolioApiService>(client, parseErrors), cache, clock),
      600,
      std::make_shared<DjangoPortfolioResearchService>(std::make_shared<PortfolioResearchApiService>(client, parseErrors),
                                                       cache, clock),
      clock,
      clock};
};

// One raw request with the exact answer and the change in the server's counters that it must
// cause.
struct HandlerCase {
  const char* name;
  // A function rather than finished bytes, because the Host line needs the port, which is known
  // only once the fixture exists.
  std::function<QByteArray(const LocalMcpServerTest&)> request;
  int status;
  QByteArray body;  // exact; "*" for any non-empty body
  // How much totalRequests and, in the next field, rejectedRequests grow by this one request; they
  // are not running sums.
  int total;
  int rejected;
  std::optional<QString> lastError = std::nullopt;  // unchanged when none
};

class LocalMcpServerHandlerTest : public LocalMcpServerTest {};

TEST_F(LocalMcpServerHandlerTest, answersRawRequestsWithStatusHeadersBodyAndCounters) {
  using T = const LocalMcpServerTest&;
  // The returned functions hold copies of their arguments, since the temporaries passed in are
  // gone by the time a row runs.
  const auto withHeaders = [](QByteArray body, QByteArray headers) {
    return [=](T t) { return t.post(body, headers); };
  };
  const auto body = [](QByteArray text) { return [=](T t) { return t.post(text); }; };
  const QByteArray initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize"})";
  const QByteArray initialized =
      R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"quorvanta","version":"1.0.0"}}})";
  // These three errors carry a null id, for messages from which no id was taken.
  const QByteArray invalid = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32602,"message":"Invalid parameters"}})";
  const QByteArray internal = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error"}})";
  const QByteArray parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
  // Built with an explicit length, because a QByteArray made from a plain literal ends at the
  // first NUL.
  const QByteArray nul(1, '\0');
  const QByteArray json = "Content-Type: application/json\r\n";
  // The counters tell the stages apart. A wrong host, origin or content type is rejected without
  // counting as a request and has an empty body. An unknown path or an oversized head changes
  // neither counter. A body over the limit changes both. Errors inside a message are answered with
  // status 200 and count as requests, not as rejections. The tools/list message is 30 bytes long,
  // so the padding of 1048576 - 30 blanks makes a body of exactly 1 MiB, which is still accepted.
  const std::vector<HandlerCase> cases = {
      {"initialize", body(initialize), 200, initialized, 1, 0},
      {"a query string", [=](T t) { return t.post(initialize, json, "/mcp?x=1"); }, 200, initialized, 1, 0},
      {"a foreign host", withHeaders(initialize, "Host: evil.example.com\r\nContent-Type: application/json\r\n"), 403, "", 0, 1},
      {"a foreign origin", withHeaders(initialize, "Origin: http://evil.example.com\r\nContent-Type: application/json\r\n"), 403, "", 0, 1},
      {"a null origin", withHeaders(initialize, "Origin: null\r\nContent-Type: application/json\r\n"), 403, "", 0, 1},
      {"a look-alike origin", withHeaders(initialize, "Origin: http://localhost.evil.com\r\nContent-Type: application/json\r\n"), 403, "", 0, 1},
      {"a loopback origin", withHeaders(initialize, "Origin: http://127.0.0.1:6274\r\nContent-Type: application/json\r\n"), 200, initialized, 1, 0},
      {"an https localhost origin", withHeaders(initialize, "Origin: https://LocalHost\r\nContent-Type: application/json\r\n"), 200, initialized, 1, 0},
      {"plain text", withHeaders(initialize, "Content-Type: text/plain\r\n"), 415, "", 0, 1},
      {"no content type", withHeaders(initialize, ""), 415, "", 0, 1},
      {"json with a charset", withHeaders(initialize, "Content-Type: Application/JSON; charset=utf-8\r\n"), 200, initialized, 1, 0},
      {"GET /mcp", [](T t) { return "GET /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(t.port) + "\r\n\r\n"; }, 404, "", 0, 0},
      {"another path", [=](T t) { return t.post(initialize, json, "/mcp/"); }, 404, "", 0, 0},
      {"an empty body", body(""), 200, invalid, 1, 0, "invalid_parameters"},
      {"an unfinished object", body("{"), 200, invalid, 1, 0, "invalid_parameters"},
      {"malformed UTF-8", body("{\"id\":\"\xff\",\"method\":\"initialize\"}"), 200, invalid, 1, 0, "invalid_parameters"},
      {"an array", body("[]"), 200, internal, 1, 0, "internal"},
      {"a NUL after a whole message", body(initialize + nul + "garbage"), 200, parseError, 1, 0, "parse_error"},
      {"a NUL ending the body", body(initialize + nul), 200, parseError, 1, 0, "parse_error"},
      {"a NUL inside the message", body(R"({"jsonrpc":"2.0","id":1,"method":"init)" + nul + R"(ialize"})"), 200, parseError, 1, 0, "parse_error"},
      {"a notification", body(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"), 200, "", 1, 0},
      {"ping", body(R"({"jsonrpc":"2.0","id":"p-1","method":"ping"})"), 200, R"({"jsonrpc":"2.0","id":"p-1","result":{}})", 1, 0},
      {"initialized with an id", body(R"({"jsonrpc":"2.0","id":2,"method":"notifications/initialized"})"), 200, R"({"jsonrpc":"2.0","id":2,"result":null})", 1, 0},
      {"an unknown notification", body(R"({"jsonrpc":"2.0","method":"foo"})"), 200, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32601,"message":"Method not found"}})", 1, 0, "-32601"},
      {"no method", body(R"({"id":"a"})"), 200, R"({"jsonrpc":"2.0","id":"a","error":{"code":-32601,"message":"Method not found"}})", 1, 0, "-32601"},
      {"a string id", body(R"({"id":"a","method":"notifications/initialized"})"), 200, R"({"jsonrpc":"2.0","id":"a","result":null})", 1, 0},
      {"a number id", body(R"({"id":7,"method":"notifications/initialized"})"), 200, R"({"jsonrpc":"2.0","id":7,"result":null})", 1, 0},
      {"an object id", body(R"({"id":{"a":1},"method":"notifications/initialized"})"), 200, R"({"jsonrpc":"2.0","id":{"a":1},"result":null})", 1, 0},
      {"a method that is no text", body(R"({"id":3,"method":5})"), 200, R"({"jsonrpc":"2.0","id":3,"error":{"code":-32603,"message":"Internal error"}})", 1, 0, "internal"},
      {"params that are no object", body(R"({"id":3,"method":"initialize","params":[]})"), 200, R"({"jsonrpc":"2.0","id":3,"error":{"code":-32603,"message":"Internal error"}})", 1, 0, "internal"},
      {"a tool name that is no text", body(R"({"id":4,"method":"tools/call","params":{"name":5}})"), 200, R"({"jsonrpc":"2.0","id":4,"error":{"code":-32603,"message":"Internal error"}})", 1, 0, "internal"},
      {"arguments that are no object", body(R"({"id":4,"method":"tools/call","params":{"name":"list_apps","arguments":"x"}})"), 200, R"({"jsonrpc":"2.0","id":4,"error":{"code":-32603,"message":"Internal error"}})", 1, 0, "internal"},
      {"an unknown tool", body(R"({"id":5,"method":"tools/call","params":{"name":"nope"}})"), 200, R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"Unknown tool"}})", 1, 0, "-32601"},
      {"a refused argument", body(R"({"id":6,"method":"tools/call","params":{"name":"list_apps","arguments":{"limit":0}}})"), 200, R"({"jsonrpc":"2.0","id":6,"error":{"code":-32602,"message":"Invalid parameters"}})", 1, 0, "invalid_parameters"},
      {"a body at the limit", body(R"({"id":8,"method":"tools/list"})" + QByteArray(1048576 - 30, ' ')), 200, "*", 1, 0},
      {"a body one byte over", body(R"({"id":8,"method":"tools/list"})" + QByteArray(1048577 - 30, ' ')), 413, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32013,"message":"Payload too large"}})", 1, 1, "payload_too_large"},
      {"a declared length over", [](T t) {
         // Only the head is sent. The refusal must follow from the declared 2,000,000 bytes
         // without waiting for a body that does not come.
         return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(t.port) +
                "\r\nContent-Type: application/json\r\nContent-Length: 2000000\r\n\r\n";
       }, 413, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32013,"message":"Payload too large"}})", 1, 1, "payload_too_large"},
      {"a declared length over from a foreign host", [](T) {
         // The host is checked before the length: the answer is a bare 403, not the 413 with its
         // JSON error.
         return QByteArray("POST /mcp HTTP/1.1\r\nHost: evil.example.com\r\nContent-Type: application/json\r\nContent-Length: 2000000\r\n\r\n");
       }, 403, "", 0, 1},
      {"headers over 16 KiB", withHeaders(initialize, "X-Filler: " + QByteArray(16 * 1024, 'f') + "\r\nContent-Type: application/json\r\n"), 431, "", 0, 0},
  };
  for (const HandlerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The server serves the whole table, so each row is measured against the counters as they
    // stood before it.
    const McpDiagnosticsBo before = server.diagnostics();
    const std::optional<Exchange> answer = exchange(c.request(*this));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    if (c.body == "*") {
      EXPECT_FALSE(answer->body.isEmpty());
    } else {
      EXPECT_EQ(answer->body.toStdString(), c.body.toStdString());
    }
    // The refusals with 403, 404, 413 and 415 must carry these headers just like an ordinary
    // answer; the row with oversized headers is left out of the check.
    if (c.status != 431) {
      EXPECT_EQ(answer->headers.value("Content-Type"), QString("application/json; charset=utf-8"));
      EXPECT_EQ(answer->headers.value("Cache-Control"), QString("no-store"));
      EXPECT_EQ(answer->headers.value("X-Content-Type-Options"), QString("nosniff"));
    }
    const McpDiagnosticsBo after = server.diagnostics();
    EXPECT_EQ(after.totalRequests - before.totalRequests, c.total);
    EXPECT_EQ(after.rejectedRequests - before.rejectedRequests, c.rejected);
    // A request without an error leaves the last one standing: the notification that follows the
    // NUL rows still finds "parse_error" here.
    EXPECT_EQ(after.lastError, c.lastError ? c.lastError : before.lastError);
    EXPECT_EQ(after.activeRequests, 0);
  }
  // The row at the size limit checks only that some body came back, so the listing itself is
  // compared here.
  const Exchange listed = call({{"jsonrpc", "2.0"}, {"id", 9}, {"method", "tools/list"}});
  EXPECT_EQ(parseJson(listed.body)["result"]["tools"], McpReadTools::catalogue());
}

// A body of a few hundred KiB nested far past the reader's limit, in each place a client fills.
TEST_F(LocalMcpServerTest, deeplyNestedBodiesAreParseErrorsAndTheServerGoesOnServing) {
  // nested(3) gives [[[]]]. The brackets balance, so depth is the one thing wrong with the text.
  const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
  const std::vector<std::pair<const char*, std::function<QByteArray(const QByteArray&)>>> places = {
      {"id", [](const QByteArray& deep) { return R"({"jsonrpc":"2.0","id":)" + deep + R"(,"method":"ping"})"; }},
      {"params", [](const QByteArray& deep) { return R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":)" + deep + "}"; }},
      {"a tool argument", [](const QByteArray& deep) {
         return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_apps","arguments":{"limit":)" + deep +
                "}}}";
       }},
  };
  const QByteArray parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
  // The deepest case is 1,000,000 bytes of brackets, still below the limit of 1,048,576, so it
  // reaches the parser instead of being refused for its size.
  for (const int depth : {1000, 50000, 500000}) {
    for (const auto& [place, message] : places) {
      SCOPED_TRACE(std::string(place) + " nested " + std::to_string(depth));
      const std::optional<Exchange> answer = exchange(post(message(nested(depth))));
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 200);
      // The id is null even where the message gives 1, because a message that fails to parse
      // yields no id.
      EXPECT_EQ(answer->body.toStdString(), parseError.toStdString());
      EXPECT_EQ(server.diagnostics().lastError, QString("parse_error"));
      // A further request over a new connection shows that the server survived the one before.
      const Exchange next = call({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "ping"}});
      EXPECT_EQ(next.body.toStdString(), R"({"jsonrpc":"2.0","id":2,"result":{}})");
    }
  }
  EXPECT_EQ(server.diagnostics().activeRequests, 0);
}

// Held connections take turns: idle ones, and ones that stopped part-way through the request line,
// the header or the body. The cap of open connections is far below three hundred; idle places give
// way first, then those whose clients have been silent longest, so a new client is served without
// waiting for the arrival limit.
TEST_F(LocalMcpServerTest, aRequestIsAnsweredWhileThreeHundredIdleOrHalfSentConnectionsAreHeld) {
  const QByteArray ping = post(R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
  // Nothing at all; ten bytes, which end within the request line after "POST /mcp "; the head
  // without its closing blank line; and everything but the last ten bytes of the body.
  const qsizetype cuts[] = {0, 10, ping.indexOf("\r\n\r\n"), ping.size() - 10};
  // Held by pointer because a client cannot be moved: it contains a socket, and its handler refers
  // to its address.
  std::vector<std::unique_ptr<RawClient>> held;
  std::vector<qsizetype> sent;
  for (int i = 0; i < 300; ++i) {
    held.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(held.back()->connected) << i;
    // The four cuts take turns, which gives 75 connections of each kind.
    sent.push_back(cuts[i % std::size(cuts)]);
    if (sent.back() > 0) held.back()->send(ping.left(sent.back()));
  }
  // A moment later: those that sent nothing are idle now.
  clock.advance(LocalMcpServerService::connectionLimits(clock, clock).movingWithin);
  const Exchange listed = call({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}});
  EXPECT_EQ(listed.status, 200);
  EXPECT_EQ(parseJson(listed.body)["result"]["tools"], McpReadTools::catalogue());
  // The oldest gave way. While they arrived, all at one moment, those that sent part of a request
  // were furthest behind the minimum rate, the least sent first, and a connection that had sent
  // nothing yet was taken for a request about to arrive: the newest that sent its first bytes or
  // its head alone gave way, and the newest that sent all but the end of its body is still held
  // open and finishes its request.
  EXPECT_TRUE(held.front()->closed());
  // The last three are numbers 297, 298 and 299, whose cuts are ten bytes, the head alone, and all
  // but ten bytes. The first two must be closed; the third completes its request and is answered.
  for (std::size_t i = held.size() - 3; i < held.size(); ++i) {
    SCOPED_TRACE(i);
    if (sent[i] < ping.size() - 10) {
      EXPECT_TRUE(held[i]->closed());
      continue;
    }
    held[i]->send(ping.mid(sent[i]));
    const std::optional<Exchange> newest = held[i]->next();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->body.toStdString(), R"({"jsonrpc":"2.0","id":3,"result":{}})");
  }
}

// A client that sends its whole body before it reads (as simple clients do) must read the refusal:
// closing at once while it still sends would reset it first.
TEST_F(LocalMcpServerTest, aBodyOverTheLimitIsRefusedWith413EveryTimeToAClientStillSendingIt) {
  // One byte more than the server accepts.
  const QByteArray over(LocalMcpServerService::kMaxBodyBytes + 1, ' ');
  const QByteArray head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                          "\r\nContent-Type: application/json\r\n";
  // The declared form can be refused from its head, while the chunked form names no total. The
  // size of its single chunk is written in hexadecimal, as chunked encoding requires: 1,048,577
  // bytes are 100001.
  const std::pair<const char*, QByteArray> requests[] = {
      {"declared", head + "Content-Length: " + QByteArray::number(over.size()) + "\r\n\r\n" + over},
      {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(over.size(), 16) + "\r\n" + over +
                      "\r\n0\r\n\r\n"},
  };
  const QByteArray refusal = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32013,"message":"Payload too large"}})";
  for (const auto& [name, request] : requests) {
    // Whether a reset overtakes the refusal depends on timing, so one good run would prove little.
    for (int run = 0; run < 20; ++run) {
      SCOPED_TRACE(std::string(name) + " run " + std::to_string(run));
      const test::BlockingExchange exchange = test::sendWholeThenRead(port, request);
      ASSERT_TRUE(exchange.connected);
      // A connection closed too early would show up here as a failed send, or below as a receive
      // error.
      EXPECT_TRUE(exchange.sentWhole) << "send failed: errno " << exchange.sendError;
      EXPECT_EQ(exchange.receiveError, 0);
      EXPECT_TRUE(exchange.received.startsWith("HTTP/1.1 413 ")) << exchange.received.left(40).toStdString();
      EXPECT_TRUE(exchange.received.endsWith(refusal)) << exchange.received.right(120).toStdString();
    }
  }
  // Two forms of twenty runs each.
  EXPECT_EQ(server.diagnostics().rejectedRequests, 40);
  EXPECT_EQ(server.diagnostics().activeRequests, 0);
}

TEST_F(LocalMcpServerTest, settingTheClockBackDoesNotBlockTheRateWindow) {
  server.updateRateLimit(10);
  const Json ping = {{"id", 1}, {"method", "ping"}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call(ping).status, 200);
  // setNow changes the time of day, while advance below lets time pass. The window must follow the
  // second: five requests before the change and five after it fill the limit of ten.
  clock.setNow(clock.now() - 1h);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call(ping).status, 200) << i;
  EXPECT_EQ(call(ping).status, 429);  // the window still counts the ten
  clock.setNow(clock.now() + 2h);
  EXPECT_EQ(call(ping).status, 429);  // nor does setting it forward empty the window
  // Sixty seconds that really pass free the places which an hour's jump of the time of day did
  // not.
  clock.advance(60s);
  EXPECT_EQ(call(ping).status, 200);
}

// The constructor moves a limit into the range from 10 to 600, unlike updateRateLimit, which
// ignores a value outside it.
TEST(LocalMcpServerLimit, aLimitOutOfRangeIsTakenAsTheNearestEnd) {
  const std::pair<int, int> cases[] = {{0, 10}, {-5, 10}, {9, 10}, {10, 10}, {60, 60}, {600, 600}, {100000, 600}};
  for (const auto& [given, used] : cases) {
    // The server is not started and handles no request, so the services can be null.
    LocalMcpServerService server(nullptr, {}, nullptr, kLocalMcpServerServiceOwner, nullptr, given, nullptr);
    EXPECT_EQ(server.requestsPerMinute(), used) << given;
  }
}

TEST_F(LocalMcpServerTest, hostsMustNameALoopbackHostAndThisPort) {
  const QByteArray message = R"({"id":1,"method":"initialize"})";
  // Writes the request by hand because the fixture's post puts in a right Host line of its own,
  // which would make the missing and the wrong host impossible to send alone.
  const auto withHost = [&](const QByteArray& host) {
    return "POST /mcp HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nContent-Length: " +
           QByteArray::number(message.size()) + "\r\n\r\n" + message;
  };
  const QByteArray p = QByteArray::number(port);
  // The port must be present and be the server's own, and an IPv6 address needs its brackets. The
  // comparison ignores case. A second Host line is refused even when the first is right.
  const std::vector<std::pair<QByteArray, int>> cases = {
      {"Host: localhost:" + p + "\r\n", 200}, {"Host: LOCALHOST:" + p + "\r\n", 200},
      {"Host: [::1]:" + p + "\r\n", 200},     {"Host: 127.0.0.1\r\n", 403},
      {"Host: 127.0.0.1:1\r\n", 403},         {"", 403},
      {"Host: ::1:" + p + "\r\n", 403},       {"Host: 127.0.0.1:" + p + "\r\nHost: evil.example.com\r\n", 403},
  };
  for (const auto& [host, status] : cases) {
    SCOPED_TRACE(host.toStdString());
    const std::optional<Exchange> answer = exchange(withHost(host));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, status);
  }
}

TEST_F(LocalMcpServerTest, theRateWindowRefusesTheEleventhRequestWithinSixtySeconds) {
  server.updateRateLimit(10);
  server.updateRateLimit(9);    // ignored
  server.updateRateLimit(601);  // ignored
  EXPECT_EQ(server.requestsPerMinute(), 10);
  const Json ping = {{"id", 1}, {"method", "notifications/initialized"}};
  // The accepted requests fall on seconds 0 to 9, and the clock stands at 10 when the loop ends.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(call(ping).status, 200);
    clock.advance(1s);
  }
  const Exchange refused = call(ping);
  EXPECT_EQ(refused.status, 429);
  // The header gives the length of the whole window, although the first place is free again 50 s
  // later.
  EXPECT_EQ(refused.headers.value("Retry-After"), QString("60"));
  EXPECT_EQ(refused.body, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32029,"message":"Rate limit exceeded"}})");
  EXPECT_EQ(server.diagnostics().lastError, QString("rate_limit"));
  EXPECT_EQ(server.diagnostics().rejectedRequests, 1);
  // The refused request does not count towards the total.
  EXPECT_EQ(server.diagnostics().totalRequests, 10);

  clock.advance(49s);  // 59 s after the first
  EXPECT_EQ(call(ping).status, 429);
  clock.advance(1s);  // 60 s after the first: its place is free again
  // Refused requests take no place in the window: nine accepted ones remain from seconds 1 to 9,
  // and this is the tenth. Had the refusals at seconds 10 and 59 counted, it would be refused too.
  // The next request finds the window full again.
  EXPECT_EQ(call(ping).status, 200);
  EXPECT_EQ(call(ping).status, 429);

  // Setting the same limit again still clears the window, even though the value does not change.
  server.updateRateLimit(10);  // empties the window
  EXPECT_EQ(call(ping).status, 200);
}

TEST_F(LocalMcpServerTest, aToolCallUnansweredForTwentySecondsTimesOutAndItsWorkFinishesLater) {
  // The backend answers after 30 s, ten seconds later than the server lets a tool call wait.
  backend.on("POST", kLocalMcpServerServicePortfolio + "apps/", FakeAnswer::json(test::trackedAppJson("t-9", 4)).after(30s));
  std::vector<McpMutationBo> announced;
  QObject::connect(&server, &LocalMcpServerService::mutated, [&](const McpMutationBo& m) { announced.push_back(m); });

  RawClient assistant(port);
  assistant.send(post(jsonText({{"jsonrpc", "2.0"},
                                {"id", 3},
                                {"method", "tools/call"},
                                {"params",
                                 {{"name", "add_app"},
                                  {"arguments", {{"store_app_id", "1004"}, {"storefront", "us"}, {"idempotency_key", "key-0001"}}}}}})));
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 1; }));
  // Both waits come before the clock moves, so that the request is on its way and its answer
  // awaited when the 20 s begin to pass.
  ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
  EXPECT_EQ(server.diagnostics().activeRequests, 1);

  clock.advance(19s);
  clock.advance(1s);
  const std::optional<Exchange> answer = assistant.next();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"jsonrpc":"2.0","id":3,"error":{"code":-32008,"message":"Operation timed out"}})");
  EXPECT_EQ(server.diagnostics().lastError, QString("timeout"));
  EXPECT_EQ(server.diagnostics().rejectedRequests, 1);
  // The call stops counting as active when it times out, although its work goes on.
  EXPECT_EQ(server.diagnostics().activeRequests, 0);
  // The write has not finished yet, so there is nothing to announce.
  EXPECT_TRUE(announced.empty());

  // Brings the clock to 30 s, when the backend's answer is due. The time-out ended the client's
  // wait but did not cancel the write, so it is still announced and audited as a success, stamped
  // with the time it finished. A client that was told of a time-out may therefore find its change
  // made.
  clock.advance(10s);
  ASSERT_TRUE(test::pumpUntil([&] { return !announced.empty(); }));
  EXPECT_EQ(announced.front(), (McpMutationBo{"add_app", clock.now()}));
  ASSERT_EQ(server.auditEntries().size(), 1);
  EXPECT_EQ(server.auditEntries().front(), (McpAuditEntryBo{"add_app", true, std::nullopt, clock.now()}));
}

TEST_F(LocalMcpServerTest, whileCallsAreHeldToolCallsAreRefusedAndListingStillWorks) {
  *allowed = false;
  // The switch is read for each call, so turning it off after the start takes effect on a server
  // that is already running.
  const Exchange refused =
      call({{"id", 1}, {"method", "tools/call"}, {"params", {{"name", "list_apps"}, {"arguments", Json::object()}}}});
  EXPECT_EQ(refused.body, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32003,"message":"Permission denied"}})");
  EXPECT_EQ(server.diagnostics().lastError, QString("-32003"));
  EXPECT_EQ(call({{"id", 2}, {"method", "tools/list"}}).status, 200);
  // The refusal comes before the tool does any work, so the backend sees nothing.
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(LocalMcpServerTest, connectionsThatSendNothingOrTakeTooLongAreClosed) {
  RawClient quiet(port);
  ASSERT_TRUE(quiet.connected);
  // The pending timer shows that the server has accepted the connection and begun to count its
  // silence. Advancing sooner could pass the 10 s before the count starts.
  ASSERT_TRUE(test::pumpUntil([&] { return clock.pendingTimers() == 1; }));
  clock.advance(10s);
  EXPECT_TRUE(quiet.closed());

  // A request's head has 20 s and a second more for every 500 bytes of it: one trickling in a
  // byte every 0.3 s ends soon after its 20th second, though it has just sent a byte.
  RawClient slow(port);
  // The head is never finished: no blank line follows, and the bytes below only lengthen the X-Pad
  // value.
  slow.send("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nX-Pad: ");
  test::settleEvents(10);
  // Runs 66 times, up to 19.8 s. After each byte the events settle, so that the server has read it
  // before the clock moves on and the client does not look silent.
  for (Duration at = 300ms; at < 20s; at += 300ms) {
    clock.advance(300ms);
    slow.send("a");
    test::settleEvents(3);
  }
  EXPECT_TRUE(slow.isOpen());
  // Now at 20.4 s. With a port of five digits the head has 50 bytes and 66 more of padding; 116
  // bytes at 500 a second add about 0.23 s to the 20 s, so the limit has just passed.
  clock.advance(600ms);
  EXPECT_TRUE(slow.closed());
}

TEST_F(LocalMcpServerTest, startRefusesBadPortsBusyPortsAndHeldCalls) {
  // Values on both sides of the accepted range: below 1024, and above 65535, the highest port
  // there is. They are refused even though the server is already listening.
  for (const int bad : {80, 1023, 65536, 70000}) {
    const Result<QString> refused = test::await(server.start(bad));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.error().code(), AppErrorCode::validation);
    EXPECT_EQ(refused.error().message(), QString("El puerto MCP no es válido."));
  }
  // Listening already: the endpoint again, nothing bound anew.
  EXPECT_TRUE(startOn(port));
  EXPECT_TRUE(server.isListening());

  // A second server on the port that the fixture's server holds, so the conflict comes from a real
  // bind.
  LocalMcpServerService other(cache, [] { return true; }, nullptr, kLocalMcpServerServiceOwner, nullptr, 60, nullptr, clock, clock);
  const Result<QString> busy = test::await(other.start(port));
  ASSERT_TRUE(busy.isFailure());
  EXPECT_EQ(busy.error().code(), AppErrorCode::conflict);
  EXPECT_EQ(busy.error().message(), QString("El puerto MCP ya está en uso."));
  EXPECT_FALSE(other.isListening());

  LocalMcpServerService held(cache, [] { return false; }, nullptr, kLocalMcpServerServiceOwner, nullptr, 60, nullptr, clock, clock);
  // A free port, so that the withheld permission is the one reason left to refuse.
  const test::ReservedPort elsewhere;
  const Result<QString> refused = test::await(held.start(elsewhere.port()));
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.error().code(), AppErrorCode::permission);
  EXPECT_FALSE(held.isListening());
}

TEST_F(LocalMcpServerTest, aBusyIpv6LoopbackLeavesTheServerOnIpv4) {
  const test::ReservedPort reservedShared;
  const quint16 shared = reservedShared.port();
  QTcpServer holder;
  // Takes the IPv6 side of the port and leaves its IPv4 side free. Where there is no IPv6 loopback
  // the case cannot be set up, and the test is skipped.
  if (!holder.listen(QHostAddress::LocalHostIPv6, shared)) GTEST_SKIP() << "no IPv6 loopback here";
  // The fixture's server is already listening on its first port and has to stop before it can
  // start on another.
  ASSERT_TRUE(test::await(server.stop()).isSuccess());
  ASSERT_TRUE(startOn(shared));
  // The helpers connect to this port and write it into the Host line, which must name the port
  // being served.
  port = shared;
  EXPECT_EQ(call({{"id", 1}, {"method", "initialize"}}).status, 200);
}

TEST_F(LocalMcpServerTest, bothLoopbackAddressesAreServedOnOnePort) {
  QTcpServer probe;
  // Port 0 lets the system choose one; the listener only finds out whether this machine has an
  // IPv6 loopback.
  if (!probe.listen(QHostAddress::LocalHostIPv6, 0)) GTEST_SKIP() << "no IPv6 loopback here";
  RawClient overIpv6(port, QHostAddress::LocalHostIPv6);
  ASSERT_TRUE(overIpv6.connected);
  const QByteArray message = R"({"id":1,"method":"initialize"})";
  overIpv6.send("POST /mcp HTTP/1.1\r\nHost: [::1]:" + QByteArray::number(port) +
                "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(message.size()) +
                "\r\n\r\n" + message);
  const std::optional<Exchange> answer = overIpv6.next();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(LocalMcpServerTest, stopDropsConnectionsAndKeepsTheCountersAndTheAuditRing) {
  EXPECT_EQ(server.diagnostics().startedAt, clock.now());
  // Held back for 5 s so that the tool call is still running when the server stops.
  backend.on("GET", kLocalMcpServerServicePortfolio, FakeAnswer::json(test::overviewJson(Json::array(), Json::array(), Json::array())).after(5s));
  RawClient waiting(port);
  waiting.send(post(R"({"id":1,"method":"tools/call","params":{"name":"list_apps"}})"));
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 1; }));
  ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
  // Recorded directly, so that there is an entry to survive the stop; the unfinished list_apps
  // call has added none.
  server.recordAudit("add_app", false, QString("validation"));
  ASSERT_EQ(server.diagnostics().activeRequests, 1);

  ASSERT_TRUE(test::await(server.stop()).isSuccess());
  EXPECT_TRUE(waiting.closed());
  EXPECT_FALSE(server.isListening());
  // Stopping clears what describes the running server, its start time and active requests, and
  // keeps what describes its history, the total and the audit entries.
  const McpDiagnosticsBo stopped = server.diagnostics();
  EXPECT_EQ(stopped.activeRequests, 0);
  EXPECT_FALSE(stopped.startedAt);
  EXPECT_EQ(stopped.totalRequests, 1);
  EXPECT_EQ(server.auditEntries().size(), 1);

  // The request that outlived its listener leaves the count alone when it ends.
  clock.advance(5s);
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 1; }));
  // The late end of the old request must not lower the count again, which would take it from 0 to
  // -1.
  EXPECT_EQ(server.diagnostics().activeRequests, 0);
  EXPECT_TRUE(startOn(port));
  // Starting again continues the old total instead of beginning at zero.
  EXPECT_EQ(server.diagnostics().totalRequests, 1);
}

TEST_F(LocalMcpServerTest, theAuditRingKeepsTheLatestTwoHundred) {
  // One entry more than the ring holds, named "0" to "200", so the oldest, "0", is dropped and the
  // rest stay in order.
  for (int i = 0; i < 201; ++i) server.recordAudit(QString::number(i), true, std::nullopt);
  const QList<McpAuditEntryBo> entries = server.auditEntries();
  ASSERT_EQ(entries.size(), 200);
  EXPECT_EQ(entries.front().tool, QString("1"));
  EXPECT_EQ(entries.back().tool, QString("200"));
}

}  // namespace
}  // namespace qv
