// ProcessRunner on QProcess: no standard input, output discarded.
#pragma once

#include "services/files/process_runner.h"

namespace qv {

class QProcessRunner final : public ProcessRunner {
 public:
  Task<ProcessOutcome> run(QString program, QStringList arguments) override;
};

}  // namespace qv
