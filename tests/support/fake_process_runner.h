// A process runner that launches nothing: it records the requests and answers a scripted outcome,
// or plays a program that never ends and is killed at the request's time limit.
#pragma once

#include "core/async_event.h"
#include "core/clock.h"
#include "services/files/process_runner.h"

#include <QList>

#include <memory>
#include <utility>

namespace qv::test {

class FakeProcessRunner final : public ProcessRunner {
 public:
  static std::shared_ptr<FakeProcessRunner> create() { return std::make_shared<FakeProcessRunner>(); }

  // Every later run ends with this outcome (exit code 0, nothing printed, at first).
  void setOutcome(ProcessOutcome outcome) {
    m_outcome = std::move(outcome);
    m_hangOn = nullptr;
  }
  // Every later run hangs until its time limit passes on `scheduler`, and then answers as a
  // killed program; a run without a limit never ends.
  void neverExit(Scheduler& scheduler) { m_hangOn = &scheduler; }

  const QList<ProcessRequest>& calls() const { return m_calls; }

  using ProcessRunner::run;
  Task<ProcessOutcome> run(ProcessRequest request) override {
    m_calls.append(request);
    if (!m_hangOn) co_return std::as_const(m_outcome);  // QCoro would move out of the member
    AsyncEvent never;
    if (!request.timeLimit) co_await never.wait();
    co_await m_hangOn->sleep(*request.timeLimit);
    co_return ProcessOutcome{.started = true, .timedOut = true};
  }

 private:
  ProcessOutcome m_outcome{.started = true, .exitCode = 0};
  Scheduler* m_hangOn = nullptr;
  QList<ProcessRequest> m_calls;
};

}  // namespace qv::test
