// The owner's settings of the local MCP server and the steps the server goes through.
#pragma once

#include <QString>

namespace qv {

struct McpConfigurationBo {
  static constexpr int kDefaultPort = 47831;
  static constexpr int kDefaultRequestsPerMinute = 60;

  bool enabled = false;
  int port = kDefaultPort;
  bool startWithApp = false;
  int requestsPerMinute = kDefaultRequestsPerMinute;

  // The address a client posts to once the server listens on `port`.
  QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1/mcp").arg(port); }

  bool operator==(const McpConfigurationBo&) const = default;
};

enum class McpServerStatusBo { stopped, starting, running, stopping, error };

}  // namespace qv
