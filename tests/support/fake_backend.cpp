/*
 * Turns each request the loopback server receives into a recorded FakeRequest and picks its
 * answer: a queued one first, then the route's standing responder, otherwise 404. The server's
 * handler and the backend share one State, which the handler holds only weakly. The chosen answer
 * passes by value into a coroutine that waits out its delay and builds the response. A route has
 * to be registered before its request arrives, because the choice is made on receipt.
 */
#include "support/fake_backend.h"

#include "services/http/http_exchange.h"
#include "support/async_wait.h"

#include <QUrlQuery>

#include <stdexcept>

namespace qv::test {
namespace {

// Only values: the server may be gone when the delay ends.
Task<HttpServerResponse> deliver(FakeAnswer answer, Scheduler* scheduler) {
  // An answer without a delay never touches the scheduler, so it arrives even when a test leaves
  // its virtual clock still.
  if (answer.delay > Duration::zero()) co_await scheduler->sleep(answer.delay);
  co_return HttpServerResponse{.status = answer.status,
                               .headers = answer.headers,
                               .body = answer.body,
                               .dropConnection = answer.closeConnection};
}

}  // namespace

QStringList FakeRequest::queryValues(const QString& name) const {
  return QUrlQuery(query).allQueryItemValues(name, QUrl::FullyDecoded);
}

Json FakeRequest::json() const { return parseJson(body); }

FakeAnswer FakeAnswer::json(const Json& body, int status) {
  FakeAnswer answer{.status = status, .body = jsonText(body)};
  answer.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  return answer;
}

FakeAnswer FakeAnswer::text(const QByteArray& body, int status) {
  FakeAnswer answer{.status = status, .body = body};
  answer.headers.set(QStringLiteral("Content-Type"), QStringLiteral("text/plain; charset=utf-8"));
  return answer;
}

FakeAnswer FakeAnswer::empty(int status) { return FakeAnswer{.status = status}; }

FakeAnswer FakeAnswer::dropConnection() { return FakeAnswer{.closeConnection = true}; }

// Callable only on a temporary or moved answer, which lets calls chain without copying; a named
// FakeAnswer needs std::move first.
FakeAnswer FakeAnswer::withHeader(const QString& name, const QString& value) && {
  headers.add(name, value);
  return std::move(*this);
}

FakeAnswer FakeAnswer::after(Duration wait) && {
  delay = wait;
  return std::move(*this);
}

FakeBackend::FakeBackend(Scheduler& scheduler, HttpServerLimits limits) {
  std::weak_ptr<State> state = m_state;
  Scheduler* delays = &scheduler;
  m_server = std::make_unique<LoopbackHttpServer>(
      [state, delays](HttpServerRequest received) -> Task<HttpServerResponse> {
        auto shared = state.lock();
        // The lock fails once the backend's State is gone; the request is then answered without
        // being recorded.
        if (!shared) return deliver(FakeAnswer::empty(503), delays);
        FakeRequest request{received.method, received.target, received.path,
                            received.query,  received.headers, received.body};
        // Recorded before the responder runs, so a responder that looks at requests() already
        // finds the current request there.
        shared->requests.append(request);
        const QString key = routeKey(request.method, request.path);
        FakeAnswer answer = FakeAnswer::empty(404);
        // takeFirst() can leave an empty list under the key, hence the isEmpty() check. With two
        // once() answers and one on() for a route, requests 1 and 2 use up the queue and request 3
        // gets the standing answer.
        if (auto queued = shared->queued.find(key); queued != shared->queued.end() && !queued->isEmpty()) {
          answer = queued->takeFirst();
        } else if (auto standing = shared->standing.find(key); standing != shared->standing.end()) {
          // The responder runs on receipt, before any delay its answer asks for.
          answer = (*standing)(request);
        }
        return deliver(std::move(answer), delays);
      },
      limits);
  if (!m_server->listen()) throw std::runtime_error("FakeBackend cannot listen on 127.0.0.1");
}

FakeBackend::~FakeBackend() = default;

void FakeBackend::stop() {
  // Closing comes before clearing, so no request can arrive at a listening server whose routes are
  // already gone.
  m_server->close();
  m_state->standing.clear();
  m_state->queued.clear();
}

QString FakeBackend::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()); }

quint16 FakeBackend::port() const { return m_server->port(); }

void FakeBackend::on(const QString& method, const QString& path, FakeAnswer answer) {
  // The lambda returns a fresh copy each time, so the same answer serves any number of requests.
  on(method, path, [answer](const FakeRequest&) { return answer; });
}

void FakeBackend::on(const QString& method, const QString& path, Responder responder) {
  m_state->standing.insert(routeKey(method, path), std::move(responder));
}

void FakeBackend::once(const QString& method, const QString& path, FakeAnswer answer) {
  m_state->queued[routeKey(method, path)].append(std::move(answer));
}

QList<FakeRequest> FakeBackend::requestsTo(const QString& method, const QString& path) const {
  QList<FakeRequest> found;
  for (const FakeRequest& request : m_state->requests) {
    // The method is compared exactly as received, without the upper-casing that routeKey()
    // applies.
    if (request.method == method && request.path == path) found << request;
  }
  return found;
}

// Upper-casing makes routes case-insensitive in the method only: "get" and "/items/" give "GET
// /items/".
QString FakeBackend::routeKey(const QString& method, const QString& path) { return method.toUpper() + ' ' + path; }

bool untilAnswersAwaited(const QNetworkAccessManager& network, int count) {
  // The count has to match exactly; more waiting calls than `count` do not end the wait.
  return pumpUntil([&] { return answersAwaited(network) == count; });
}

}  // namespace qv::test
