// A small HTTP/1.1 server for the loopback interface only, with coroutine handlers: the local
// MCP server and the tests' fake backend are built on it. Requests are parsed by http_parser;
// the header and body limits are enforced before a handler sees anything, and each connection
// has at most one request in flight. Open connections are capped (HttpServerLimits::maxConnections),
// so clients can neither stop new requests from being taken nor use up the process's file
// descriptors: a new connection takes the place of an idle or lingering one (oldest first),
// or else of the request arriving or answer going out whose client is furthest behind the minimum
// rate (HttpServerLimits::minimumRate). A request being answered and a connection whose client
// keeps that rate sending or reading keep their places, so a slow but steady sender and a slow
// reader are served in full, while clients trickling a byte now and then give way, and a request
// must arrive within a time that grows with what it has sent. Each connection holds at most one
// answer, handed to its socket a slice at a time as the client takes it; a request sent behind it
// waits unread. A connection closed after its answer first reads and drops what the client still
// sends (bounded), so a refused client reads its refusal, not a reset.
//
//   LoopbackHttpServer server([](HttpServerRequest request) -> Task<HttpServerResponse> {
//     co_return HttpServerResponse{.status = 200, .body = "ok"};
//   });
//   server.listen();  // 127.0.0.1, a free port: server.port()
#pragma once

#include "core/task.h"
#include "services/http/server/http_server_request.h"
#include "services/http/server/http_server_response.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

namespace qv {

class HttpServerConnection;
struct HttpServerSetup;

class LoopbackHttpServer : public QObject {
  Q_OBJECT

 public:
  // Every request being answered keeps the handler alive, also past the server's end: it must
  // not refer to anything that may die before its task ends.
  using Handler = std::function<Task<HttpServerResponse>(HttpServerRequest)>;
  using BodyTooLargeAnswer = std::function<HttpServerResponse(const HttpServerRequest&)>;

  explicit LoopbackHttpServer(Handler handler, HttpServerLimits limits = {}, QObject* parent = nullptr);
  ~LoopbackHttpServer() override;

  // The answer to a body over the limit, given the request without its body (default: an empty
  // 413). Set it before listening.
  void setBodyTooLargeAnswer(BodyTooLargeAnswer answer);

  // Refuses any address that is not a loopback address. Port 0 picks a free one.
  bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
  bool isListening() const;
  QHostAddress address() const;
  quint16 port() const;
  QAbstractSocket::SocketError serverError() const;
  QString errorString() const;

  // Stops listening and drops every open connection; answers still being prepared are discarded.
  void close();

 private:
  void acceptPending();
  // Forgets connections that are gone; at the cap, closes the one that gives way first (see
  // HttpServerLimits::maxConnections). False when none may.
  bool makeRoom();

  std::shared_ptr<HttpServerSetup> m_setup;
  QTcpServer* m_listener;
  QObject* m_connections;  // parent of the open connections
  std::deque<QPointer<HttpServerConnection>> m_open;  // oldest first
  QAbstractSocket::SocketError m_error = QAbstractSocket::UnknownSocketError;
  QString m_errorString;
};

}  // namespace qv
