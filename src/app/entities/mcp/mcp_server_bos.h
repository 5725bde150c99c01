// What the local MCP server reports about itself: its counters, the audit entries of write tools
// and the announcements of successful writes.
#pragma once

#include "core/clock.h"

#include <QString>

#include <optional>

namespace qv {

struct McpDiagnosticsBo {
  int totalRequests = 0;
  int rejectedRequests = 0;
  int activeRequests = 0;
  std::optional<QString> lastError{};
  std::optional<Instant> startedAt{};

  bool operator==(const McpDiagnosticsBo&) const = default;
};

struct McpAuditEntryBo {
  QString tool;
  bool success = false;
  // The JSON-RPC code as decimal text, or "validation"; none for a success.
  std::optional<QString> errorCode{};
  Instant occurredAt{};

  bool operator==(const McpAuditEntryBo&) const = default;
};

struct McpMutationBo {
  QString tool;
  Instant occurredAt{};

  bool operator==(const McpMutationBo&) const = default;
};

}  // namespace qv
