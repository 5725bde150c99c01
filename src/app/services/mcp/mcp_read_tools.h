// The thirteen tools the local MCP server offers an AI assistant over the workspace's data: six
// reads and seven writes (add_app, add_keywords, delete_keywords, set_keyword_note,
// set_keyword_tag, manage_tag, extract_competitors_keywords).
//
// A call raises its failure for the server to answer: McpProtocolError (−32003 "Permission
// denied" while calls are not allowed, −32601 "Unknown tool", −32010 "Explicit confirmation
// required", −32000 with the AppErrorCode's name for any service failure), FormatError (a refused
// argument or idempotency key: invalid parameters) or McpValueKindError and other errors
// (internal error). A read checks "limit" before its name, so an unknown tool with a bad limit is
// invalid parameters.
//
// A write runs inside IdempotencyScope with the trimmed "idempotency_key" (8 to 128 of A-Z, a-z,
// 0-9, ".", "_", ":", "-"), so every backend write it makes carries that key. On success it
// invalidates the owner's `apps`, `trackedKeywords` and `histories` cache namespaces in that
// order (failures there are ignored), records a success audit, then a mutation. A refused
// argument or key is audited as "validation", a protocol error with its code; permission refusals
// and other errors are not audited, and a failed write invalidates and announces nothing. A write
// holds copies of its services and callbacks, so it finishes after the server stopped waiting or
// went away.
#pragma once

#include "core/json.h"
#include "core/task.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class LocalCacheService;
class MarketInsightsService;
class PortfolioResearchService;
class PortfolioService;

// (tool name, success, error code: the JSON-RPC code as decimal text, or "validation").
using McpAuditCallback = std::function<void(QString tool, bool success, std::optional<QString> errorCode)>;
using McpMutationCallback = std::function<void(QString tool)>;

class McpReadTools {
 public:
  McpReadTools(QString ownerKey, std::shared_ptr<PortfolioService> portfolio,
               std::shared_ptr<PortfolioResearchService> research, std::shared_ptr<MarketInsightsService> insights,
               std::shared_ptr<LocalCacheService> cache);

  // The "tools" of tools/list: for each tool "name", "description" and "inputSchema".
  static const Json& catalogue();
  static bool isWrite(const QString& tool);

  // The result envelope {"content": [{"type": "text", "text": <result as JSON text>}],
  // "structuredContent": <result>, "isError": false}, or a raised failure (see above).
  Task<Json> call(QString tool, Json arguments, bool allowed, McpAuditCallback recordAudit,
                  McpMutationCallback recordMutation) const;

  struct Services {
    QString ownerKey;
    std::shared_ptr<PortfolioService> portfolio;
    std::shared_ptr<PortfolioResearchService> research;
    std::shared_ptr<MarketInsightsService> insights;
    std::shared_ptr<LocalCacheService> cache;
  };

 private:
  Services m_services;
};

}  // namespace qv
