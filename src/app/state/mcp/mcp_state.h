// What the MCP state holder shows: the owner's server settings, where the server is in its
// start and stop, its counters and how many writes it has made since the workspace was built.
#pragma once

#include "core/app_error.h"
#include "entities/mcp/mcp_configuration_bo.h"
#include "entities/mcp/mcp_server_bos.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct McpState {
  McpConfigurationBo configuration = {};
  McpServerStatusBo status = McpServerStatusBo::stopped;
  std::optional<QString> endpoint = {};  // as the running server reported it
  std::optional<AppError> error = {};    // of the last start or stop
  McpDiagnosticsBo diagnostics = {};
  int auditCount = 0;
  std::int64_t mutationSequence = 0;  // successful write tools since the holder was created

  bool running() const { return status == McpServerStatusBo::running; }

  bool operator==(const McpState&) const = default;
};

}  // namespace qv
