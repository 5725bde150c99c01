// ProcessRunner on QProcess: no standard input; output discarded unless the request captures it.
#pragma once

#include "services/files/process_runner.h"

namespace qv {

class QProcessRunner final : public ProcessRunner {
 public:
  // Time limits run on `scheduler`.
  explicit QProcessRunner(Scheduler& scheduler = systemScheduler()) : m_scheduler(&scheduler) {}

  using ProcessRunner::run;
  Task<ProcessOutcome> run(ProcessRequest request) override;

 private:
  Scheduler* m_scheduler;
};

}  // namespace qv
