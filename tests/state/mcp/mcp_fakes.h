// A scripted stand-in for the local MCP server: start and stop answer as scripted (taken when the
// call starts) and can be held at a gate; the rate limit and the counters are recorded and set by
// the test. Audit entries and write announcements are the real server's.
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
  ScriptedMcpServer()
      : LocalMcpServerService(nullptr, [] { return true; }, nullptr, QStringLiteral("owner"), nullptr, 60, nullptr) {}

  Task<Result<QString>> start(int port) override {
    calls << QStringLiteral("start %1").arg(port);
    const Result<QString> answer =
        startAnswer ? *startAnswer : Result<QString>(Success{QStringLiteral("http://127.0.0.1:%1/mcp").arg(port)});
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<void>> stop() override {
    calls << QStringLiteral("stop");
    const Result<void> answer = stopAnswer;
    co_await gate.pass();
    co_return answer;
  }
  void updateRateLimit(int requestsPerMinute) override { limits.push_back(requestsPerMinute); }
  McpDiagnosticsBo diagnostics() const override { return counters; }

  QStringList calls;
  std::vector<int> limits;
  std::optional<Result<QString>> startAnswer;
  Result<void> stopAnswer = Success{};
  McpDiagnosticsBo counters;
  CallGate gate;
};

}  // namespace qv::test
