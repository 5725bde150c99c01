// A scripted stand-in for the local MCP server: start and stop answer as scripted (taken when the
// call starts) and can be held at a gate; the rate limit and the counters are recorded and set by
// the test. Audit entries and write announcements are the real server's. With `listens` set, start,
// stop and the counters are the real server's too, over the research service and cache given.
#pragma once

#include "services/mcp/local_mcp_server_service.h"

#include "support/call_gate.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace qv::test {

// Answers start and stop as scripted (taken when the call starts), holding them at a gate.
class ScriptedMcpServer final : public LocalMcpServerService {
 public:
  explicit ScriptedMcpServer(std::shared_ptr<PortfolioResearchService> research = nullptr,
                             std::shared_ptr<LocalCacheService> cache = nullptr)
      : LocalMcpServerService(std::move(cache), [] { return true; }, nullptr, QStringLiteral("owner"), nullptr, 60,
                              std::move(research)) {}

  Task<Result<QString>> start(int port) override {
    calls << QStringLiteral("start %1").arg(port);
    if (listens) co_return co_await LocalMcpServerService::start(port);
    const Result<QString> answer =
        startAnswer ? *startAnswer : Result<QString>(Success{QStringLiteral("http://127.0.0.1:%1/mcp").arg(port)});
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<void>> stop() override {
    calls << QStringLiteral("stop");
    if (listens) co_return co_await LocalMcpServerService::stop();
    const Result<void> answer = stopAnswer;
    co_await gate.pass();
    co_return answer;
  }
  void updateRateLimit(int requestsPerMinute) override { limits.push_back(requestsPerMinute); }
  McpDiagnosticsBo diagnostics() const override { return listens ? LocalMcpServerService::diagnostics() : counters; }

  bool listens = false;

  QStringList calls;
  std::vector<int> limits;
  std::optional<Result<QString>> startAnswer;
  Result<void> stopAnswer = Success{};
  McpDiagnosticsBo counters;
  CallGate gate;
};

}  // namespace qv::test
