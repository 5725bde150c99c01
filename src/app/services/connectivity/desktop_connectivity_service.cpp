/*
 * Keeps one reachability status, fed by markOnline() and markOffline() from outside and by HEAD
 * probes of its own. Changes go through setStatus(), which drops repeats and queues the signal.
 * Concurrent probe() calls join one run, which holds the service only through a guarded pointer,
 * because the service may be destroyed while the request waits. After dispose() the status no
 * longer changes, and probe() answers with it without sending anything.
 */
#include "services/connectivity/desktop_connectivity_service.h"

#include "core/type_name.h"

#include <QMetaObject>

#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace qv {
namespace {

// Lets probe(), which is not a coroutine itself, answer with a finished value.
Task<ConnectivityStatusBo> ready(ConnectivityStatusBo status) { co_return status; }

HttpClientOptions probeOptions() {
  HttpClientOptions options;
  options.connectTimeout = 4s;
  options.sendTimeout = 5s;
  options.receiveTimeout = 5s;
  // A bare request: not even the Accept header of the backend clients.
  options.headers = HttpHeaders();
  return options;
}

HttpRequest probeRequest(const QUrl& endpoint, const CancelToken& connection) {
  return HttpRequest{.method = QStringLiteral("HEAD"),
                     .path = endpoint.toString(QUrl::FullyEncoded),
                     .responseType = HttpResponseType::bytes,
                     .cancelToken = connection};
}

// Whole milliseconds, rounded towards zero: 1.9 ms is logged as 1.
std::int64_t millisecondsSince(const Clock& clock, Instant start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
}

}  // namespace

DesktopConnectivityService::DesktopConnectivityService(QUrl endpoint, std::shared_ptr<QNetworkAccessManager> network,
                                                       std::shared_ptr<ConsoleLogService> console, const Clock& clock,
                                                       Scheduler& scheduler, QObject* parent)
    : ConnectivityService(parent),
      m_endpoint(std::move(endpoint)),
      m_probes(std::move(network), probeOptions(), scheduler),
      m_console(std::move(console)),
      m_clock(&clock) {}

Task<ConnectivityStatusBo> DesktopConnectivityService::probe() {
  if (m_disposed) return ready(m_status);
  QPointer<DesktopConnectivityService> self(this);
  return m_probeInFlight.run([self] { return runProbe(self); });
}

void DesktopConnectivityService::markOnline() { setStatus(ConnectivityStatusBo::online); }

void DesktopConnectivityService::markOffline() { setStatus(ConnectivityStatusBo::offline); }

Task<void> DesktopConnectivityService::dispose() {
  // Set before the cancel, so that a probe ending because of it finds setStatus() already closed.
  m_disposed = true;
  // The member is emptied before cancel() runs, so nothing that the cancel sets off finds the old
  // token there.
  if (auto connection = std::exchange(m_probeConnection, std::nullopt)) connection->cancel();
  // A change still queued from before is then emitted to no listener.
  disconnect(this, &ConnectivityService::statusChanges, nullptr, nullptr);
  co_return;
}

void DesktopConnectivityService::setStatus(ConnectivityStatusBo status) {
  if (m_disposed || status == m_status) return;
  // Each queued emission carries its own copy of the status, so online followed at once by offline
  // is delivered as both, in that order.
  m_status = status;
  // Listeners hear of it after the call that changed the status has returned.
  QMetaObject::invokeMethod(
      this, [this, status] { Q_EMIT statusChanges(status); }, Qt::QueuedConnection);
}

Task<ConnectivityStatusBo> DesktopConnectivityService::runProbe(QPointer<DesktopConnectivityService> self) {
  if (!self) co_return ConnectivityStatusBo::unknown;
  CancelToken connection;
  self->m_probeConnection = connection;
  const Clock& clock = *self->m_clock;
  // Held by the coroutine itself, because the outcome is logged after the wait even when the
  // service is gone. The clock is only referenced and must outlive the probe.
  const std::shared_ptr<ConsoleLogService> console = self->m_console;
  const HttpRequest request = probeRequest(self->m_endpoint, connection);

  const Instant started = clock.now();
  Json fields = Json::object();
  // The same `fields` object is extended for the closing entry, so both log lines of a probe share
  // this id.
  fields["request_id"] = "probe-" + std::to_string(started.time_since_epoch().count());
  fields["method"] = "HEAD";
  fields["endpoint"] = self->m_endpoint.toString().toStdString();
  fields["client"] = "connectivity";
  console->debug(QStringLiteral("http_request"), fields);

  std::optional<int> status;
  QString errorType;
  try {
    // The call needs nothing of the service once started, which may be gone when it ends.
    Task<HttpResponse> sending = self->m_probes.send(request);
    const HttpResponse response = co_await std::move(sending);
    status = response.statusCode;
  } catch (const HttpFailure& failure) {
    // Any status is an answer of the backend; only a transport failure means unreachable.
    if (failure.kind() == HttpFailureKind::badResponse && failure.response()) {
      // An error status arrives as an exception but joins the answered path: a 503 is logged as a
      // response, not as an error.
      status = failure.response()->statusCode;
    } else {
      errorType = valueName(failure.kind());
    }
  } catch (...) {
    errorType = thrownTypeName(std::current_exception());
  }

  const std::int64_t durationMs = millisecondsSince(clock, started);
  if (status) {
    fields["status"] = *status;
    fields["duration_ms"] = durationMs;
    fields["body"] = nullptr;
    console->info(QStringLiteral("http_response"), fields);
  } else {
    fields["error_type"] = errorType.toStdString();
    fields["duration_ms"] = durationMs;
    console->error(QStringLiteral("http_error"), fields);
  }

  // Checked again because the service may have been destroyed during the wait; the outcome has
  // been logged by then.
  if (!self) co_return ConnectivityStatusBo::unknown;
  // Clears only this run's own token; dispose() may already have taken it out.
  if (self->m_probeConnection == connection) self->m_probeConnection.reset();
  if (!status) {
    self->markOffline();
  } else if (*status >= 500 || *status == 429) {
    // The backend answered, but with a server error or a rate limit, so it counts as neither
    // online nor offline. A 503 or 429 lands here, while a 404 or 401 counts as online below.
    self->setStatus(ConnectivityStatusBo::unknown);
  } else {
    self->setStatus(ConnectivityStatusBo::online);
  }
  // Returns the member rather than this run's finding: after dispose() the calls above change
  // nothing, and callers get the frozen status.
  co_return self->m_status;
}

}  // namespace qv
