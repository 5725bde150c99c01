// Runs an external program non-interactively with an argument list (never through a shell) and
// waits for it to end. Injected so tests launch nothing.
#pragma once

#include "core/clock.h"
#include "core/task.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct ProcessRequest {
  QString program;
  QStringList arguments{};
  // Set on top of the environment the client itself was started with.
  QList<QPair<QString, QString>> environment{};
  // Standard output and error are kept (as UTF-8, malformed bytes replaced) instead of discarded.
  bool captureOutput = false;
  // A program still running after this long is killed; none waits for as long as it runs.
  std::optional<Duration> timeLimit{};

  bool operator==(const ProcessRequest&) const = default;
};

struct ProcessOutcome {
  bool started = false;
  std::optional<int> exitCode{};  // absent when it did not start or did not exit normally
  bool timedOut = false;          // killed at the request's time limit
  QString standardOutput{};       // only when captured
  QString standardError{};
  bool operator==(const ProcessOutcome&) const = default;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  virtual Task<ProcessOutcome> run(ProcessRequest request) = 0;

  // The plain form: the inherited environment, output discarded, no time limit.
  Task<ProcessOutcome> run(QString program, QStringList arguments) {
    return run(ProcessRequest{.program = std::move(program), .arguments = std::move(arguments)});
  }
};

}  // namespace qv
