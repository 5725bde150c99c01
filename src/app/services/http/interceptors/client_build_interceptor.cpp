/*
 * Holds a non-exempt request while a version check is running, then turns it away if the gate is
 * blocked. Requests let through, exempt ones included, get the four build headers. On the way
 * back, a failure that asks for an update closes the gate, so later non-exempt calls are refused
 * before they are sent. The gate service is the state the two steps share; the failure itself goes
 * on unchanged.
 */
#include "services/http/interceptors/client_build_interceptor.h"

#include "core/async_event.h"
#include "core/await_until.h"

namespace qv {
namespace {

HttpFailure updateRequired(const HttpRequest& request) {
  // Made here, never sent: the error mapping turns it into its update-required conflict.
  HttpResponse synthetic{.statusCode = 426, .request = request};
  return HttpFailure(HttpFailureKind::badResponse, request, std::move(synthetic), nullptr,
                     QStringLiteral("update gate closed"));
}

}  // namespace

ClientBuildInterceptor::ClientBuildInterceptor(std::shared_ptr<ClientBuildService> clientBuild,
                                               std::shared_ptr<UpdateGateService> gate, Scheduler& scheduler)
    : m_clientBuild(std::move(clientBuild)), m_gate(std::move(gate)), m_scheduler(&scheduler) {}

// Matches anywhere in the path, slashes included: "/api/v1/auth/login" is exempt, a path that
// merely ends in "/auth" is not.
bool ClientBuildInterceptor::isExempt(const HttpRequest& request) {
  return request.path.contains(QLatin1String("/versions/")) || request.path.contains(QLatin1String("/auth/")) ||
         request.path.contains(QLatin1String("/telemetry/"));
}

// A 426 is enough by itself. Otherwise each level of the body has its type checked before it is
// searched, so a body of another shape simply gives false.
bool ClientBuildInterceptor::asksForUpdate(const HttpFailure& failure) {
  if (!failure.response()) return false;
  if (failure.response()->statusCode == 426) return true;
  const Json& body = failure.response()->json();
  if (!body.is_object()) return false;
  const auto error = body.find("error");
  if (error == body.end() || !error->is_object()) return false;
  const auto details = error->find("details");
  if (details == error->end() || !details->is_array()) return false;
  for (const Json& detail : *details) {
    if (!detail.is_object()) continue;
    const auto code = detail.find("code");
    if (code != detail.end() && code->is_string() && code->get<std::string>() == "APP_UPDATE_REQUIRED") return true;
  }
  return false;
}

Task<RequestStep> ClientBuildInterceptor::onRequest(HttpRequest request) {
  const bool exempt = isExempt(request);
  if (!exempt) {
    if (std::shared_ptr<AsyncEvent> check = m_gate->pendingCheck(); check && !check->isSet()) {
      // A caller that gives up is not kept waiting for the check.
      Task<WaitOutcome> waiting =
          awaitUntil(std::move(check), Deadline::in(*m_scheduler, kCheckWait), request.cancelToken);
      const WaitOutcome waited = co_await std::move(waiting);
      // Just the time-out is settled here: a cancelled wait falls to the token check below, a
      // finished one to the gate.
      if (waited == WaitOutcome::timedOut) {
        co_return RequestStep::reject(HttpFailure(HttpFailureKind::connectionTimeout, request, std::nullopt, nullptr,
                                                  QStringLiteral("version check still running")));
      }
    }
    // Also catches a token cancelled earlier, with no check pending. Tested ahead of the gate, so
    // a cancelled call reports its cancellation and not a required update.
    if (request.cancelToken && request.cancelToken->isCancelled()) {
      co_return RequestStep::reject(HttpFailure::cancelled(request, request.cancelToken->reason()));
    }
    // Read after the wait, because the gate may have closed in the meantime.
    if (m_gate->blocked()) co_return RequestStep::reject(updateRequired(request));
  }

  const ClientBuildBo build = co_await m_clientBuild->read();
  request.headers.set(QStringLiteral("X-Quorvanta-Version"), build.version);
  request.headers.set(QStringLiteral("X-Quorvanta-Build"), QString::number(build.build));
  request.headers.set(QStringLiteral("X-Quorvanta-Platform"), build.platform);
  request.headers.set(QStringLiteral("X-Quorvanta-Architecture"), build.architecture);
  co_return RequestStep::next(std::move(request));
}

Task<ErrorStep> ClientBuildInterceptor::onError(HttpFailure failure) {
  if (asksForUpdate(failure)) m_gate->requireUpdate();
  co_return ErrorStep::next(std::move(failure));
}

}  // namespace qv
