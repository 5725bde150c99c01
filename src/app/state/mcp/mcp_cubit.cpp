// Starting, stopping and configuring the workspace's MCP server, and counting its writes.
#include "state/mcp/mcp_cubit.h"

#include "services/mcp/local_mcp_server_service.h"
#include "services/settings/desktop_preferences_service.h"

#include <QPointer>

namespace qv {
namespace {

// A stored "enabled" without starting with the application would leave nothing running while the
// switch reads on, and turning on only the start with the application would then start the server
// at the next launch unasked: such a workspace reads (and `initialize` stores) the server off.
McpConfigurationBo storedMcpConfiguration(const DesktopPreferencesService& preferences, const QString& owner,
                                          bool available) {
  const bool startWithApp = preferences.readMcpStartWithApp(owner);
  return McpConfigurationBo{.enabled = available && startWithApp && preferences.readMcpEnabled(owner),
                            .port = preferences.readMcpPort(owner),
                            .startWithApp = startWithApp,
                            .requestsPerMinute = preferences.readMcpRequestsPerMinute(owner)};
}

McpState initialMcpState(const DesktopPreferencesService& preferences, const QString& owner, bool available) {
  return McpState{.configuration = storedMcpConfiguration(preferences, owner, available)};
}

}  // namespace

McpCubit::McpCubit(std::shared_ptr<LocalMcpServerService> server,
                   std::shared_ptr<DesktopPreferencesService> preferences, bool available, QString owner,
                   std::shared_ptr<UpdateGateService> gate, QObject* parent)
    : Cubit(initialMcpState(*preferences, owner, available), parent),
      m_server(std::move(server)),
      m_preferences(std::move(preferences)),
      m_available(available),
      m_owner(std::move(owner)),
      m_gate(std::move(gate)) {
  m_server->updateRateLimit(state().configuration.requestsPerMinute);
  m_mutations = connect(m_server.get(), &LocalMcpServerService::mutated, this, &McpCubit::mutated);
  m_counters = connect(m_server.get(), &LocalMcpServerService::countersChanged, this, &McpCubit::countersChanged);
  // Queued: the gate announces from inside clear(), in the middle of the update holder's check.
  if (m_gate)
    m_gateOpened = connect(m_gate.get(), &UpdateGateService::opened, this, &McpCubit::gateOpened, Qt::QueuedConnection);
}

McpCubit::~McpCubit() {
  if (!isClosed()) close();
}

McpState McpCubit::next(const Changes& changes) const {
  McpState result = state();
  if (changes.configuration) result.configuration = *changes.configuration;
  if (changes.status) result.status = *changes.status;
  if (changes.endpoint) {
    result.endpoint = changes.endpoint;
  } else if (changes.clearEndpoint) {
    result.endpoint.reset();
  }
  result.error = changes.error;
  if (changes.mutationSequence) result.mutationSequence = *changes.mutationSequence;
  result.diagnostics = m_server->diagnostics();
  result.auditCount = static_cast<int>(m_server->auditEntries().size());
  return result;
}

void McpCubit::mutated() {
  if (isClosed()) return;
  emit(next({.mutationSequence = state().mutationSequence + 1}));
}

void McpCubit::countersChanged() {
  if (isClosed()) return;
  // Keeps whatever error is shown: only the figures are news.
  emit(next({.error = state().error}));
}

void McpCubit::gateOpened() {
  if (isClosed() || !m_startHeldByGate || (m_gate && m_gate->blocked())) return;
  m_startHeldByGate = false;
  if (state().configuration.enabled) detach(start());
}

void McpCubit::close() {
  if (isClosed()) return;
  disconnect(m_mutations);
  disconnect(m_counters);
  disconnect(m_gateOpened);
  m_gate.reset();
  // The holder lets go of its services at once; the server lives on until its stop has run.
  detach([](std::shared_ptr<LocalMcpServerService> server) -> Task<void> {
    co_await server->stop();
  }(std::move(m_server)));
  m_preferences.reset();
  Cubit::close();
}

Task<void> McpCubit::initialize() {
  if (isClosed()) co_return;
  if (state().configuration.enabled) {
    co_await start();
  } else if (m_available && m_preferences->readMcpEnabled(m_owner)) {
    co_await m_preferences->saveMcpEnabled(m_owner, false);
  }
}

Task<void> McpCubit::start() {
  if (!m_available || isClosed()) co_return;
  const Generation::Ticket ticket = m_runs.next();
  m_startHeldByGate = false;
  const bool gateBlockedWhenAsked = m_gate && m_gate->blocked();
  emit(next({.status = McpServerStatusBo::starting}));

  QPointer<McpCubit> self(this);
  const auto server = m_server;
  const Result<QString> result = co_await server->start(state().configuration.port);
  if (!self || self->isClosed() || !self->m_runs.isCurrent(ticket)) co_return;
  if (result.isSuccess()) {
    emit(next({.status = McpServerStatusBo::running, .endpoint = result.value()}));
    co_return;
  }
  emit(next({.status = McpServerStatusBo::error, .error = result.error()}));
  // The server refuses every start while the gate blocks; any other failure (the port) is the
  // user's to act on.
  const bool gateRefused =
      m_gate && result.error().code() == AppErrorCode::permission && (gateBlockedWhenAsked || m_gate->blocked());
  if (!gateRefused) co_return;
  m_startHeldByGate = true;
  // Opened while the refusal was on its way: no announcement is coming any more.
  if (!m_gate->blocked()) QMetaObject::invokeMethod(this, &McpCubit::gateOpened, Qt::QueuedConnection);
}

Task<void> McpCubit::stop() {
  if (isClosed()) co_return;
  const Generation::Ticket ticket = m_runs.next();
  m_startHeldByGate = false;
  emit(next({.status = McpServerStatusBo::stopping}));

  QPointer<McpCubit> self(this);
  const auto server = m_server;
  const Result<void> result = co_await server->stop();
  if (!self || self->isClosed() || !self->m_runs.isCurrent(ticket)) co_return;
  if (result.isSuccess()) {
    emit(next({.status = McpServerStatusBo::stopped, .clearEndpoint = true}));
  } else {
    emit(next({.status = McpServerStatusBo::error, .error = result.error()}));
  }
}

Task<void> McpCubit::setEnabled(bool enabled) {
  if (!m_available || isClosed()) co_return;
  QPointer<McpCubit> self(this);
  const auto preferences = m_preferences;
  co_await preferences->saveMcpEnabled(m_owner, enabled);
  if (!self || self->isClosed()) co_return;
  McpConfigurationBo configuration = state().configuration;
  configuration.enabled = enabled;
  emit(next({.configuration = configuration,
             .status = enabled ? McpServerStatusBo::starting : McpServerStatusBo::stopping}));
  if (enabled) {
    co_await start();
  } else {
    co_await stop();
  }
}

Task<void> McpCubit::setPort(int port) {
  if (!m_available || isClosed() || port < kMinPort || port > kMaxPort || state().running()) co_return;
  QPointer<McpCubit> self(this);
  const auto preferences = m_preferences;
  co_await preferences->saveMcpPort(m_owner, port);
  if (!self || self->isClosed()) co_return;
  McpConfigurationBo configuration = state().configuration;
  configuration.port = port;
  emit(next({.configuration = configuration}));
}

Task<void> McpCubit::setStartWithApp(bool startWithApp) {
  if (!m_available || isClosed()) co_return;
  QPointer<McpCubit> self(this);
  const auto preferences = m_preferences;
  co_await preferences->saveMcpStartWithApp(m_owner, startWithApp);
  if (!self || self->isClosed()) co_return;
  McpConfigurationBo configuration = state().configuration;
  configuration.startWithApp = startWithApp;
  emit(next({.configuration = configuration}));
}

Task<void> McpCubit::setRequestsPerMinute(int requestsPerMinute) {
  if (!m_available || isClosed() || requestsPerMinute < kMinRequestsPerMinute ||
      requestsPerMinute > kMaxRequestsPerMinute)
    co_return;
  QPointer<McpCubit> self(this);
  const auto preferences = m_preferences;
  co_await preferences->saveMcpRequestsPerMinute(m_owner, requestsPerMinute);
  if (!self || self->isClosed()) co_return;
  // The server's window empties, so the new limit holds from now on.
  m_server->updateRateLimit(requestsPerMinute);
  McpConfigurationBo configuration = state().configuration;
  configuration.requestsPerMinute = requestsPerMinute;
  emit(next({.configuration = configuration}));
}

}  // namespace qv
