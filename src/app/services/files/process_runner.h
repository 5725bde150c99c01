// Runs an external program non-interactively with an argument list (never through a shell) and
// waits for it to end. Injected so tests launch nothing.
#pragma once

#include "core/task.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct ProcessOutcome {
  bool started = false;
  std::optional<int> exitCode{};  // absent when it did not start or did not exit normally
  bool operator==(const ProcessOutcome&) const = default;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  virtual Task<ProcessOutcome> run(QString program, QStringList arguments) = 0;
};

}  // namespace qv
