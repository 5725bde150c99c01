// A scripted HTTP backend on 127.0.0.1 for service tests: real sockets, real headers, real
// status codes. Routes are keyed by method and encoded path; every request is recorded.
//
//   test::FakeBackend backend(clock);                       // delays run on the virtual clock
//   backend.on("GET", "/api/v1/items/", FakeAnswer::json({{"count", 0}}));
//   backend.once("GET", "/api/v1/items/", FakeAnswer::empty(503).withHeader("Retry-After", "5"));
//   HttpClient client(network, HttpClientOptions::backend(backend.baseUrl()), clock);
//   …
//   EXPECT_EQ(backend.requests().size(), 2);
//
// Routes may capture the test fixture. A fixture whose teardown still runs the event loop calls
// stop() first (its TearDown, while the whole fixture exists): a request still in flight then
// meets a closed port instead of a route whose captures are gone.
#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "services/http/http_headers.h"
#include "services/http/server/loopback_http_server.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class QNetworkAccessManager;

#include <functional>
#include <memory>

namespace qv::test {

// A request as the backend received it.
struct FakeRequest {
  QString method;
  QString target;  // as sent: "/api/items/..%2Fx?tag=a"
  QString path;    // encoded, without the query
  QString query;   // encoded
  HttpHeaders headers;
  QByteArray body;

  // Decoded values of a query parameter, in order.
  QStringList queryValues(const QString& name) const;
  Json json() const;
};

struct FakeAnswer {
  int status = 200;
  HttpHeaders headers{};
  QByteArray body{};
  Duration delay{};
  bool closeConnection = false;

  static FakeAnswer json(const Json& body, int status = 200);
  static FakeAnswer text(const QByteArray& body, int status = 200);
  static FakeAnswer empty(int status);  // no body
  // Drops the connection without answering.
  static FakeAnswer dropConnection();

  FakeAnswer withHeader(const QString& name, const QString& value) &&;
  // Answers only after `delay` on the backend's scheduler.
  FakeAnswer after(Duration delay) &&;
};

class FakeBackend {
 public:
  using Responder = std::function<FakeAnswer(const FakeRequest&)>;

  // Delays run on `scheduler`: a VirtualClock, or the system scheduler for real time.
  explicit FakeBackend(Scheduler& scheduler = systemScheduler(), HttpServerLimits limits = {});
  ~FakeBackend();

  QString baseUrl() const;  // "http://127.0.0.1:<port>"
  quint16 port() const;

  // The standing answer of a route (replacing an earlier one).
  void on(const QString& method, const QString& path, FakeAnswer answer);
  void on(const QString& method, const QString& path, Responder responder);
  // One-time answers, used in order before the standing one.
  void once(const QString& method, const QString& path, FakeAnswer answer);

  // Stops listening, drops every open connection and forgets every route, so nothing a route
  // captured is called again. What was received stays readable.
  void stop();

  // Everything received, in arrival order; unknown routes are answered 404 and recorded too.
  const QList<FakeRequest>& requests() const { return m_state->requests; }
  QList<FakeRequest> requestsTo(const QString& method, const QString& path) const;

  LoopbackHttpServer& server() { return *m_server; }

 private:
  struct State {
    QMap<QString, Responder> standing;
    QMap<QString, QList<FakeAnswer>> queued;
    QList<FakeRequest> requests;
  };
  static QString routeKey(const QString& method, const QString& path);

  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::unique_ptr<LoopbackHttpServer> m_server;
};

// Runs the event loop until `count` calls on `network` wait for their answers, their requests sent
// in full (answersAwaited in services/http/http_exchange.h). A delayed answer counts from the
// backend's receipt of the request, the client's answer time-out from this: a test moving the
// clock they share waits for both, never for the backend alone.
bool untilAnswersAwaited(const QNetworkAccessManager& network, int count);

}  // namespace qv::test
