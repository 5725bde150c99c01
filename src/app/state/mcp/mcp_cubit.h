// The local MCP server of one workspace: the owner's server settings, starting the server with
// the application when asked, starting and stopping it from the settings page, and counting the
// writes it made so that the workspace reloads. In demo mode the server never starts and its
// settings cannot change. A start the update gate refused (the start-up version check was still
// running, or an update is required) shows the refusal and is made again as soon as the gate
// opens, unless the user stopped the server meanwhile; a gate that stays closed keeps it refused.
#pragma once

#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "services/mcp/local_mcp_server_service.h"
#include "services/update/update_gate_service.h"
#include "state/mcp/mcp_state.h"

#include <QMetaObject>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class DesktopPreferencesService;

class McpCubit final : public Cubit<McpState> {
  Q_OBJECT

 public:
  static constexpr int kMinPort = 1024;
  static constexpr int kMaxPort = 65535;
  static constexpr int kMinRequestsPerMinute = LocalMcpServerService::kMinRequestsPerMinute;
  static constexpr int kMaxRequestsPerMinute = LocalMcpServerService::kMaxRequestsPerMinute;

  // Reads the owner's four settings (enabled only when `available` and starting with the
  // application: "enabled" means the server runs or is meant to), hands the server the owner's
  // request limit and listens for its writes. `gate` is the update gate the server's start
  // depends on; without one a refused start is not made again by itself.
  McpCubit(std::shared_ptr<LocalMcpServerService> server, std::shared_ptr<DesktopPreferencesService> preferences,
           bool available, QString owner, std::shared_ptr<UpdateGateService> gate = nullptr,
           QObject* parent = nullptr);
  ~McpCubit() override;

  bool available() const { return m_available; }

  // Every operation completes once it has emitted its last state, and none fails.
  // Starts the server when the owner enabled it and asked for it to start with the application
  // (again after a failed start); a stored "enabled" without that is stored off, so the switch
  // and the next launch agree.
  Task<void> initialize();
  // Only when available. The latest of start and stop decides what is shown: an earlier one's
  // answer is dropped.
  Task<void> start();
  Task<void> stop();
  // Each stores the value and shows it; enabling starts the server, disabling stops it (the
  // state moves to starting or stopping with the stored value, so the switch never shows the old
  // place in between). Ignored
  // in demo mode, and for a port out of 1024..65535 or while the server runs, and for a limit
  // out of 10..600.
  Task<void> setEnabled(bool enabled);
  Task<void> setPort(int port);
  Task<void> setStartWithApp(bool startWithApp);
  Task<void> setRequestsPerMinute(int requestsPerMinute);

  // Stops listening for writes and for the gate, stops the server and lets go of the services.
  void close() override;

 private:
  struct Changes {
    std::optional<McpConfigurationBo> configuration = {};
    std::optional<McpServerStatusBo> status = {};
    std::optional<QString> endpoint = {};
    bool clearEndpoint = false;
    std::optional<AppError> error = {};
    std::optional<std::int64_t> mutationSequence = {};
  };
  // Every state comes from here: without an error the shown one goes, and the counters and the
  // audit size are read from the server anew.
  McpState next(const Changes& changes) const;
  void mutated();
  // The server's figures moved: shown as they are now.
  void countersChanged();
  // The gate opened: a start it refused is made now, if the server is still meant to run.
  void gateOpened();

  std::shared_ptr<LocalMcpServerService> m_server;
  std::shared_ptr<DesktopPreferencesService> m_preferences;
  bool m_available;
  QString m_owner;
  std::shared_ptr<UpdateGateService> m_gate;
  Generation m_runs;  // start and stop: the latest of them wins
  // The latest start was refused by the gate and nothing has replaced it since.
  bool m_startHeldByGate = false;
  QMetaObject::Connection m_mutations;
  QMetaObject::Connection m_counters;
  QMetaObject::Connection m_gateOpened;
};

}  // namespace qv
