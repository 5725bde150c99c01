// The local MCP server: JSON-RPC 2.0 in the bodies of POSTs to "/mcp" on the loopback interface
// (127.0.0.1 and ::1 on one port), answered with one JSON body each, over the workspace's tools.
// It keeps the request counters, a per-minute request window, the audit ring of write tools and
// announces every successful write. Besides the tools it answers "ping" with an empty result, and a
// body the JSON reader refuses as a whole (nested deeper than it allows, or holding a NUL byte
// anywhere) with the JSON-RPC parse error (−32700, id null).
//
// Only this machine's clients are served: the peer must be a loopback address, the Host header
// must name a loopback host with the server's port and a browser's Origin must be a loopback one,
// so a web page can neither post to it nor read its answers through a rebound name.
//
// Start, stop, the rate limit and the counters are virtual so that the state holder's tests can
// drive it with a scripted server.
#pragma once

#include "core/clock.h"
#include "core/result.h"
#include "core/task.h"
#include "entities/mcp/mcp_server_bos.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class LocalCacheService;
class MarketInsightsService;
class PortfolioResearchService;
class PortfolioService;
struct HttpServerLimits;
struct McpServerState;

class LocalMcpServerService : public QObject {
  Q_OBJECT

 public:
  // Asked at each start and each tools/call: false while calls must wait (the update gate).
  using CallsAllowed = std::function<bool()>;

  static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
  static constexpr qint64 kMaxHeaderBytes = 16 * 1024;
  static constexpr Duration kToolCallLimit = std::chrono::seconds(20);
  // How long a request may take to arrive: its head this long, a second more for every
  // kMinimumRate bytes of it, never more than kLongestRequestHead; its body this long after the
  // head, and a second more for every kMinimumRate bytes of it. How long a kept-alive connection may
  // sit idle. A client below the rate gives way to a new one when every place is taken.
  static constexpr Duration kRequestArrivalLimit = std::chrono::seconds(20);
  static constexpr Duration kLongestRequestHead = std::chrono::seconds(40);
  static constexpr qint64 kMinimumRate = 500;
  static constexpr Duration kIdleLimit = std::chrono::seconds(10);
  static constexpr int kAuditCapacity = 200;
  // Open connections at once; a new one past it first closes the oldest idle one.
  static constexpr int kMaxConnections = 32;
  // What the server's connections are held to, on this clock and scheduler.
  static HttpServerLimits connectionLimits(Clock& clock, Scheduler& scheduler);
  // The request limit's range; a limit given outside it is taken as its nearest end.
  static constexpr int kMinRequestsPerMinute = 10;
  static constexpr int kMaxRequestsPerMinute = 600;

  LocalMcpServerService(std::shared_ptr<LocalCacheService> cache, CallsAllowed callsAllowed,
                        std::shared_ptr<MarketInsightsService> insights, QString ownerKey,
                        std::shared_ptr<PortfolioService> portfolio, int requestsPerMinute,
                        std::shared_ptr<PortfolioResearchService> research, Clock& clock = systemClock(),
                        Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);
  ~LocalMcpServerService() override;

  // Listens on 127.0.0.1 and, when it can, on ::1; answers "http://127.0.0.1:<port>/mcp". While
  // listening, answers that endpoint again without binding anew.
  virtual Task<Result<QString>> start(int port);
  // Drops every open connection; the counters, the last error and the audit ring stay.
  virtual Task<Result<void>> stop();
  bool isListening() const;

  // 10 to 600 sets the limit and empties the request window; anything else is ignored. The window
  // runs on the clock's monotonic reading, so setting the wall clock back or forth moves nothing.
  virtual void updateRateLimit(int requestsPerMinute);
  int requestsPerMinute() const;

  virtual McpDiagnosticsBo diagnostics() const;
  // Oldest first.
  virtual QList<McpAuditEntryBo> auditEntries() const;

  void recordAudit(QString tool, bool success, std::optional<QString> errorCode);
  void recordMutation(QString tool);

 Q_SIGNALS:
  // After each successful write tool, to every receiver connected at that moment.
  void mutated(const qv::McpMutationBo& mutation);
  // The counters or the audit ring moved: when a request begins, once it has ended (its active
  // count already given back), after each refusal and each audit entry.
  void countersChanged();

 private:
  std::shared_ptr<McpServerState> m_state;
};

}  // namespace qv
