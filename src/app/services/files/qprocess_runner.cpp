// Starting a program and awaiting its exit on the event loop.
#include "services/files/qprocess_runner.h"

#include "core/async_event.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace qv {
namespace {

// The coroutine resumes from inside the process's own signal, so the process may only go once
// that emission has returned.
struct DeleteLater {
  void operator()(QProcess* process) const {
    process->disconnect();
    process->deleteLater();
  }
};

}  // namespace

Task<ProcessOutcome> QProcessRunner::run(ProcessRequest request) {
  std::unique_ptr<QProcess, DeleteLater> process(new QProcess);
  process->setProgram(request.program);
  process->setArguments(request.arguments);
  if (!request.environment.isEmpty()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : request.environment) environment.insert(name, value);
    process->setProcessEnvironment(environment);
  }
  process->setStandardInputFile(QProcess::nullDevice());
  // QProcess drains captured pipes into its own buffers; unread pipes would fill up and stall the
  // program, so output nobody reads goes nowhere.
  if (!request.captureOutput) {
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
  }

  AsyncEvent ended;
  bool failedToStart = false;
  bool timedOut = false;
  QObject::connect(process.get(), &QProcess::finished, [&ended] { ended.set(); });
  QObject::connect(process.get(), &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    failedToStart = true;
    ended.set();
  });
  process->start();
  TimerHandle limit;
  if (request.timeLimit) {
    QProcess* running = process.get();
    limit = m_scheduler->singleShot(*request.timeLimit, [running, &timedOut] {
      if (running->state() == QProcess::NotRunning) return;  // ended, its resumption still queued
      timedOut = true;
      running->kill();
    });
  }
  co_await ended.wait();
  limit.cancel();

  if (failedToStart) co_return ProcessOutcome{};
  ProcessOutcome outcome{.started = true, .timedOut = timedOut};
  if (process->exitStatus() == QProcess::NormalExit && !timedOut) outcome.exitCode = process->exitCode();
  if (request.captureOutput) {
    outcome.standardOutput = QString::fromUtf8(process->readAllStandardOutput());
    outcome.standardError = QString::fromUtf8(process->readAllStandardError());
  }
  co_return outcome;
}

}  // namespace qv
