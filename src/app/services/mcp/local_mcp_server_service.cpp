/*
 * Serves JSON-RPC messages posted to a loopback HTTP listener and runs the tools they name. A
 * request passes admit, then mcpServerAnswerAdmitted parses it and dispatch picks the method; a
 * tool call goes on to McpReadTools in a detached coroutine that is awaited for a limited time.
 * Counters, request window, audit ring and listeners live in one McpServerState, which the service
 * and the running requests share, so an answer can finish after the service is gone. The
 * listeners' callbacks hold that state weakly, because the state owns the listeners. Changes to
 * the counters are announced through the service's signals while it still exists.
 */
#include "services/mcp/local_mcp_server_service.h"

#include "core/app_error_mapper.h"
#include "core/async_event.h"
#include "core/await_until.h"
#include "core/diagnostic_context.h"
#include "core/format_error.h"
#include "core/json.h"
#include "services/http/server/loopback_http_server.h"
#include "services/mcp/mcp_protocol_error.h"
#include "services/mcp/mcp_read_tools.h"
#include "services/mcp/mcp_tool_arguments.h"

#include <QHostAddress>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <vector>

namespace qv {

// Held by shared_ptr from the service and from each request being answered. The owner pointer
// turns null when the service is destroyed, so code that may run later has to test it before use.
struct McpServerState {
  QPointer<LocalMcpServerService> owner;
  McpReadTools tools;
  LocalMcpServerService::CallsAllowed callsAllowed;
  Clock* clock;
  Scheduler* scheduler;
  int requestsPerMinute;
  // Monotonic readings of the clock: moving the wall clock neither empties nor blocks the window.
  std::deque<Duration> window{};
  McpDiagnosticsBo counters{};
  std::deque<McpAuditEntryBo> audit{};
  // Holds listeners that are bound, and nothing else: start adds one only after listen succeeds.
  // An empty list therefore means stopped, which isListening and start rely on.
  std::vector<std::unique_ptr<LoopbackHttpServer>> servers{};
  quint16 port = 0;
  // Moves on at each stop, so a request that outlived its listeners leaves activeRequests alone.
  std::uint64_t run = 0;
};

namespace {

using namespace std::chrono_literals;

const QString kInvalidPortMessage = QStringLiteral("El puerto MCP no es válido.");
const QString kPortInUseMessage = QStringLiteral("El puerto MCP ya está en uso.");
const QString kCallsHeldMessage =
    QStringLiteral("No se puede iniciar el servidor MCP mientras se comprueba o se instala una actualización.");

DiagnosticContext contextOf(DiagnosticAction action) { return {DiagnosticArea::mcp, action}; }

QString endpointOf(int port) { return QStringLiteral("http://127.0.0.1:%1/mcp").arg(port); }

HttpServerResponse localMcpServerServiceAnswer(int status, QByteArray body = {}) {
  HttpServerResponse response{.status = status, .body = std::move(body)};
  response.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8"))
      .set(QStringLiteral("Cache-Control"), QStringLiteral("no-store"))
      .set(QStringLiteral("X-Content-Type-Options"), QStringLiteral("nosniff"));
  return response;
}

QByteArray errorBody(const Json& id, int code, const QString& message) {
  Json body;
  body["jsonrpc"] = "2.0";
  body["id"] = id;
  body["error"] = {{"code", code}, {"message", message.toStdString()}};
  return jsonText(body);
}

// Both spellings of ::1 are needed: a Host header keeps the brackets, while QUrl::host() returns
// the address without them.
bool isLoopbackHost(const QString& host) {
  const QString lower = host.toLower();
  return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("localhost") || lower == QLatin1String("::1") ||
         lower == QLatin1String("[::1]");
}

// Exactly one Host naming a loopback host and this server's port.
bool hostAccepted(const HttpHeaders& headers, quint16 port) {
  const QStringList hosts = headers.values(QStringLiteral("Host"));
  if (hosts.size() != 1) return false;
  const QString& host = hosts.front();
  // The last colon separates the port, since an IPv6 name has colons of its own: "[::1]:8080"
  // splits into "[::1]" and "8080". A Host without a port is refused, which fits a server whose
  // port is never below 1024 and so never a default one.
  const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
  if (colon < 0 || host.mid(colon + 1) != QString::number(port)) return false;
  const QString name = host.left(colon);
  // Without this line "::1:8080" would split into "::1" and "8080" and pass the name check below,
  // though an IPv6 address followed by a port needs brackets.
  if (name.contains(QLatin1Char(':')) && !name.startsWith(QLatin1Char('['))) return false;  // bare IPv6
  return isLoopbackHost(name);
}

// No Origin (not a browser), or a loopback one over http or https, any port. "null" is refused.
bool originAccepted(const HttpHeaders& headers) {
  const QStringList origins = headers.values(QStringLiteral("Origin"));
  if (origins.isEmpty()) return true;
  if (origins.size() != 1) return false;
  const QUrl origin(origins.front(), QUrl::StrictMode);
  if (!origin.isValid() || !origin.userInfo().isEmpty()) return false;
  const QString scheme = origin.scheme().toLower();
  // This is where "null" ends: it parses as a relative URL, so its scheme is empty.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return isLoopbackHost(origin.host());
}

bool isJsonContent(const HttpHeaders& headers) {
  // Parameters and letter case don't matter: "Application/JSON; charset=utf-8" is cut at the
  // semicolon and matches. An absent header becomes an empty text and fails.
  const QString type = headers.value(QStringLiteral("Content-Type")).value_or(QString());
  return type.section(QLatin1Char(';'), 0, 0).trimmed().compare(QLatin1String("application/json"),
                                                                 Qt::CaseInsensitive) == 0;
}

// Takes a place in the request window, or says the window is full. An instant leaves the window
// 60 s after it was taken.
bool takeRateLimit(McpServerState& state) {
  // Instants are appended in clock order, so the oldest is at the front and the loop can stop at
  // the first one still inside the minute.
  const Duration now = state.clock->elapsed();
  while (!state.window.empty() && state.window.front() <= now - 60s) state.window.pop_front();
  // A refused request isn't recorded, so retrying while the window is full doesn't lengthen the
  // wait. With a limit of 10 and ten instants held, the eleventh request is refused until the
  // oldest of them is 60 s old.
  if (static_cast<int>(state.window.size()) >= state.requestsPerMinute) return false;
  state.window.push_back(now);
  return true;
}

// The checks made before a body is read: who asks, where, in what form and how often. A refusal
// is the localMcpServerServiceAnswer to send; none means the request is counted and goes on.
std::optional<HttpServerResponse> admit(McpServerState& state, const HttpServerRequest& request) {
  // The rate limit is checked last, so requests refused for their origin, path or content type
  // take no place from the clients that are served.
  if (!request.peerAddress.isLoopback() || !hostAccepted(request.headers, state.port) ||
      !originAccepted(request.headers)) {
    state.counters.rejectedRequests += 1;
    return localMcpServerServiceAnswer(403);
  }
  // A wrong method or path is answered without touching any counter, unlike the other refusals
  // here.
  if (request.method != QLatin1String("POST") || request.path != QLatin1String("/mcp")) return localMcpServerServiceAnswer(404);
  if (!isJsonContent(request.headers)) {
    state.counters.rejectedRequests += 1;
    return localMcpServerServiceAnswer(415);
  }
  if (!takeRateLimit(state)) {
    state.counters.rejectedRequests += 1;
    state.counters.lastError = QStringLiteral("rate_limit");
    HttpServerResponse refused = localMcpServerServiceAnswer(429, errorBody(nullptr, mcp_codes::kRateLimited, QStringLiteral("Rate limit exceeded")));
    // Sixty seconds is the whole length of the window: after that wait every instant held now has
    // left it.
    refused.headers.set(QStringLiteral("Retry-After"), QStringLiteral("60"));
    return refused;
  }
  state.counters.totalRequests += 1;
  return std::nullopt;
}

HttpServerResponse bodyTooLarge(McpServerState& state, const HttpServerRequest& request) {
  // The ordinary checks go first, so a foreign Host gets its 403 and not a 413. A request that
  // passes them has taken a place in the window and is counted in totalRequests as well as in
  // rejectedRequests.
  if (auto refusal = admit(state, request)) return *refusal;
  state.counters.rejectedRequests += 1;
  state.counters.lastError = QStringLiteral("payload_too_large");
  return localMcpServerServiceAnswer(413, errorBody(nullptr, mcp_codes::kPayloadTooLarge, QStringLiteral("Payload too large")));
}

// A type of its own lets mcpServerAnswerAdmitted tell the expired wait from an error raised inside
// the tool.
class ToolCallTimedOut : public std::runtime_error {
 public:
  ToolCallTimedOut() : std::runtime_error("tool call timed out") {}
};

// Shared by the detached runCall and the coroutine waiting for it, so whichever ends last frees
// it. Result and failure may be read only after done is set.
struct PendingCall {
  std::shared_ptr<AsyncEvent> done = std::make_shared<AsyncEvent>();
  Json result;
  std::exception_ptr failure;
};

// Runs detached, with nobody to receive an exception, so a failure is stored for the waiter to
// rethrow. The event is set on both paths; otherwise a failed call would look like one that ran
// out of time.
Task<void> runCall(std::shared_ptr<PendingCall> pending, Task<Json> call) {
  try {
    pending->result = co_await std::move(call);
  } catch (...) {
    pending->failure = std::current_exception();
  }
  pending->done->set();
}

// The tool's work goes on when the wait ends: it may still audit itself and announce its write.
Task<Json> localMcpServerServiceCallTool(std::shared_ptr<McpServerState> state, Json params) {
  const std::optional<QString> name = mcp_arguments::textOrAbsent(params, "name");
  Json arguments = Json::object();
  if (const Json* given = mcp_arguments::find(params, "arguments")) {
    if (!given->is_object()) throw McpValueKindError(QStringLiteral("arguments must be an object"));
    arguments = *given;
  }
  // With no callback the answer is no. The gate is asked once, before the tool starts, and a
  // change during the call has no effect on it.
  const bool allowed = state->callsAllowed ? state->callsAllowed() : false;
  // The callbacks may fire long after the wait has ended, so they don't keep the state alive.
  // Locking it isn't enough: another request may still hold the state when the service is already
  // gone, hence the test of owner too.
  std::weak_ptr<McpServerState> weak = state;
  McpAuditCallback audit = [weak](QString tool, bool success, std::optional<QString> code) {
    if (auto alive = weak.lock(); alive && alive->owner) alive->owner->recordAudit(tool, success, code);
  };
  McpMutationCallback mutation = [weak](QString tool) {
    if (auto alive = weak.lock(); alive && alive->owner) alive->owner->recordMutation(tool);
  };
  auto pending = std::make_shared<PendingCall>();
  detach(runCall(pending, state->tools.call(name.value_or(QString()), std::move(arguments), allowed,
                                            std::move(audit), std::move(mutation))));
  Scheduler& scheduler = *state->scheduler;
  const WaitOutcome waited =
      co_await awaitUntil(pending->done, Deadline::in(scheduler, LocalMcpServerService::kToolCallLimit));
  // This has to come before pending is read: after a timeout runCall may still be going to write
  // its result or failure there.
  if (waited != WaitOutcome::happened) throw ToolCallTimedOut();
  if (pending->failure) std::rethrow_exception(pending->failure);
  co_return pending->result;
}

Task<Json> dispatch(std::shared_ptr<McpServerState> state, QString method, Json params) {
  if (method == QLatin1String("initialize")) {
    co_return Json{{"protocolVersion", "2025-06-18"},
                   {"capabilities", {{"tools", {{"listChanged", false}}}}},
                   {"serverInfo", {{"name", "quorvanta"}, {"version", "1.0.0"}}}};
  }
  // The null result normally goes unseen, because a notification has no id and its answer has an
  // empty body.
  if (method == QLatin1String("notifications/initialized")) co_return Json(nullptr);
  if (method == QLatin1String("ping")) co_return Json::object();
  if (method == QLatin1String("tools/list")) co_return Json{{"tools", McpReadTools::catalogue()}};
  if (method == QLatin1String("tools/call")) co_return co_await localMcpServerServiceCallTool(state, std::move(params));
  throw McpProtocolError(mcp_codes::kMethodNotFound, QStringLiteral("Method not found"));
}

// The state holder reads the counters when it is told they moved: after a refusal, when a request
// begins and once it has ended, so what it shows never counts a request that is over as active.
void mcpServerAnnounceCounters(const McpServerState& state) {
  if (state.owner) Q_EMIT state.owner->countersChanged();
}

// From here on the HTTP status is 200 even for failures, which travel as JSON-RPC errors in the
// body. Each catch fills code, message and lastError, and the single exit at the end records and
// answers them.
Task<HttpServerResponse> mcpServerAnswerAdmitted(std::shared_ptr<McpServerState> state, HttpServerRequest request) {
  Json id = nullptr;
  int code = 0;
  QString message;
  QString lastError;
  bool rejected = false;
  try {
    const Json envelope = parseJson(request.body);
    if (!envelope.is_object()) throw McpValueKindError(QStringLiteral("the message must be an object"));
    // The id is taken before method and params are examined, so an error in either of them is
    // answered under the request's own id.
    if (const Json* given = mcp_arguments::find(envelope, "id")) id = *given;
    const std::optional<QString> method = mcp_arguments::textOrAbsent(envelope, "method");
    Json params = Json::object();
    if (const Json* given = mcp_arguments::find(envelope, "params")) {
      if (!given->is_object()) throw McpValueKindError(QStringLiteral("params must be an object"));
      params = *given;
    }
    const Json result = co_await dispatch(state, method.value_or(QString()), std::move(params));
    // A missing id and a null one are treated alike: the method has run to its end, but a success
    // is answered with no body. A failure still gets an error body, with a null id.
    if (id.is_null()) co_return localMcpServerServiceAnswer(200);
    Json body;
    body["jsonrpc"] = "2.0";
    body["id"] = id;
    body["result"] = result;
    co_return localMcpServerServiceAnswer(200, jsonText(body));
  } catch (const JsonUnreadableError&) {
    // Answered as unreadable, not as a request: the id inside such a body is never looked at.
    id = nullptr;
    code = mcp_codes::kParseError;
    message = QStringLiteral("Parse error");
    lastError = QStringLiteral("parse_error");
  } catch (const McpProtocolError& error) {
    code = error.code();
    message = error.message();
    lastError = QString::number(code);
  } catch (const FormatError&) {
    code = mcp_codes::kInvalidParameters;
    message = QStringLiteral("Invalid parameters");
    lastError = QStringLiteral("invalid_parameters");
  } catch (const ToolCallTimedOut&) {
    code = mcp_codes::kTimedOut;
    message = QStringLiteral("Operation timed out");
    lastError = QStringLiteral("timeout");
    // The expired wait is the one failure handled here that adds to rejectedRequests; the others
    // just change lastError.
    rejected = true;
  } catch (...) {
    // McpValueKindError ends here, since it derives from neither McpProtocolError nor FormatError.
    code = mcp_codes::kInternalError;
    message = QStringLiteral("Internal error");
    lastError = QStringLiteral("internal");
  }
  if (rejected) state->counters.rejectedRequests += 1;
  state->counters.lastError = lastError;
  co_return localMcpServerServiceAnswer(200, errorBody(id, code, message));
}

Task<HttpServerResponse> handle(std::weak_ptr<McpServerState> weak, HttpServerRequest request) {
  // The lock lasts for the whole answer, so the state outlives the service if need be. Active
  // below keeps a raw pointer and depends on this variable being destroyed after it.
  std::shared_ptr<McpServerState> state = weak.lock();
  if (!state) co_return HttpServerResponse{.dropConnection = true};
  if (auto refusal = admit(*state, request)) {
    mcpServerAnnounceCounters(*state);
    co_return *refusal;
  }

  HttpServerResponse response;
  {
    const std::uint64_t run = state->run;
    state->counters.activeRequests += 1;
    struct Active {
      McpServerState* state;
      std::uint64_t run;
      ~Active() {
        // Suppose stop sets activeRequests to 0 and moves run from 3 to 4 while a request is being
        // answered. That request still holds 3, so it subtracts nothing and the count stays at 0
        // instead of falling to -1. Doing this in a destructor also covers an exception.
        if (state->run == run) state->counters.activeRequests -= 1;
      }
    } active{state.get(), run};
    mcpServerAnnounceCounters(*state);
    response = co_await mcpServerAnswerAdmitted(state, std::move(request));
  }
  mcpServerAnnounceCounters(*state);
  co_return response;
}

Failure startFailure(const AppError& error, std::exception_ptr cause = nullptr) {
  return diagnosticFailure(error, contextOf(DiagnosticAction::start), cause);
}

}  // namespace

// The clock and scheduler are kept as plain pointers and must outlive the state, which a request
// may hold longer than the service lives. The limit is clamped: 5 becomes 10 and 1000 becomes 600,
// whereas updateRateLimit ignores such values.
LocalMcpServerService::LocalMcpServerService(std::shared_ptr<LocalCacheService> cache, CallsAllowed callsAllowed,
                                             std::shared_ptr<MarketInsightsService> insights, QString ownerKey,
                                             std::shared_ptr<PortfolioService> portfolio, int requestsPerMinute,
                                             std::shared_ptr<PortfolioResearchService> research, Clock& clock,
                                             Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      m_state(std::make_shared<McpServerState>(McpServerState{
          .owner = this,
          .tools = McpReadTools(std::move(ownerKey), std::move(portfolio), std::move(research), std::move(insights),
                                std::move(cache)),
          .callsAllowed = std::move(callsAllowed),
          .clock = &clock,
          .scheduler = &scheduler,
          .requestsPerMinute = std::clamp(requestsPerMinute, kMinRequestsPerMinute, kMaxRequestsPerMinute),
      })) {}

// Requests still being answered keep the state, never the listeners.
LocalMcpServerService::~LocalMcpServerService() {
  for (const auto& server : m_state->servers) server->close();
  m_state->servers.clear();
}

HttpServerLimits LocalMcpServerService::connectionLimits(Clock& clock, Scheduler& scheduler) {
  return HttpServerLimits{.maxHeaderBytes = kMaxHeaderBytes,
                          .maxBodyBytes = kMaxBodyBytes,
                          .scheduler = &scheduler,
                          .requestTimeout = kRequestArrivalLimit,
                          .longestHead = kLongestRequestHead,
                          .idleTimeout = kIdleLimit,
                          .maxConnections = kMaxConnections,
                          .clock = &clock,
                          .minimumRate = kMinimumRate};
}

Task<Result<QString>> LocalMcpServerService::start(int port) {
  std::shared_ptr<McpServerState> state = m_state;
  // The gate is asked before anything else, so while calls are held even a server already
  // listening gets the permission failure here.
  if (!state->callsAllowed || !state->callsAllowed()) {
    co_return startFailure(AppError(AppErrorCode::permission, kCallsHeldMessage));
  }
  // The upper bound is also what makes the later cast to quint16 lossless.
  if (port < 1024 || port > 65535) co_return startFailure(AppError::validation(kInvalidPortMessage));
  if (!state->servers.empty()) co_return Success{endpointOf(port)};
  try {
    const HttpServerLimits limits = connectionLimits(*state->clock, *state->scheduler);
    // The state owns the listeners and the listeners own these lambdas; a strong pointer here
    // would be a cycle that keeps all of them alive.
    std::weak_ptr<McpServerState> weak = state;
    const auto makeServer = [&] {
      auto server = std::make_unique<LoopbackHttpServer>(
          [weak](HttpServerRequest request) { return handle(weak, std::move(request)); }, limits);
      server->setBodyTooLargeAnswer([weak](const HttpServerRequest& request) {
        if (auto alive = weak.lock()) {
          HttpServerResponse refused = bodyTooLarge(*alive, request);
          mcpServerAnnounceCounters(*alive);
          return refused;
        }
        return HttpServerResponse{.dropConnection = true};
      });
      return server;
    };
    // Set before listening, because hostAccepted compares the Host header with it from the first
    // request on.
    state->port = static_cast<quint16>(port);
    auto ipv4 = makeServer();
    if (!ipv4->listen(QHostAddress::LocalHost, state->port)) {
      // The socket's own words go along as the cause, while the failure itself carries the fixed
      // message.
      const std::string reason = ipv4->errorString().toStdString();
      co_return startFailure(AppError(AppErrorCode::conflict, kPortInUseMessage),
                             std::make_exception_ptr(std::runtime_error(reason)));
    }
    state->servers.push_back(std::move(ipv4));
    // ::1 is its own address family, so this bind never takes over IPv4; a busy or missing IPv6
    // loopback leaves the server on IPv4 alone.
    auto ipv6 = makeServer();
    if (ipv6->listen(QHostAddress::LocalHostIPv6, state->port)) state->servers.push_back(std::move(ipv6));
    state->counters.startedAt = state->clock->now();
    co_return Success{endpointOf(port)};
  } catch (...) {
    // An IPv4 listener may be in the list already when a later step throws. Left there, it would
    // make the next start believe the server is running.
    for (const auto& server : state->servers) server->close();
    state->servers.clear();
    co_return startFailure(AppError::genericFailure(), std::current_exception());
  }
}

Task<Result<void>> LocalMcpServerService::stop() {
  std::shared_ptr<McpServerState> state = m_state;
  try {
    for (const auto& server : state->servers) server->close();
    state->servers.clear();
    // An empty window gives the next start its full limit at once.
    state->window.clear();
    state->run += 1;
    state->counters.activeRequests = 0;
    state->counters.startedAt.reset();
    co_return Success{};
  } catch (...) {
    co_return diagnosticFailure(AppError::genericFailure(), contextOf(DiagnosticAction::stop), std::current_exception());
  }
}

bool LocalMcpServerService::isListening() const { return !m_state->servers.empty(); }

void LocalMcpServerService::updateRateLimit(int requestsPerMinute) {
  if (requestsPerMinute < kMinRequestsPerMinute || requestsPerMinute > kMaxRequestsPerMinute) return;
  m_state->requestsPerMinute = requestsPerMinute;
  m_state->window.clear();
}

int LocalMcpServerService::requestsPerMinute() const { return m_state->requestsPerMinute; }

McpDiagnosticsBo LocalMcpServerService::diagnostics() const { return m_state->counters; }

QList<McpAuditEntryBo> LocalMcpServerService::auditEntries() const {
  return QList<McpAuditEntryBo>(m_state->audit.begin(), m_state->audit.end());
}

void LocalMcpServerService::recordAudit(QString tool, bool success, std::optional<QString> errorCode) {
  m_state->audit.push_back(McpAuditEntryBo{std::move(tool), success, std::move(errorCode), m_state->clock->now()});
  while (static_cast<int>(m_state->audit.size()) > kAuditCapacity) m_state->audit.pop_front();
  mcpServerAnnounceCounters(*m_state);
}

void LocalMcpServerService::recordMutation(QString tool) {
  Q_EMIT mutated(McpMutationBo{std::move(tool), m_state->clock->now()});
}

}  // namespace qv
