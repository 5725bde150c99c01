// Starting a program and awaiting its exit on the event loop.
#include "services/files/qprocess_runner.h"

#include "core/async_event.h"

#include <QProcess>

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

Task<ProcessOutcome> QProcessRunner::run(QString program, QStringList arguments) {
  std::unique_ptr<QProcess, DeleteLater> process(new QProcess);
  process->setProgram(program);
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  // Unread pipes would fill up and stall the program.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());

  AsyncEvent ended;
  bool failedToStart = false;
  QObject::connect(process.get(), &QProcess::finished, [&ended] { ended.set(); });
  QObject::connect(process.get(), &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    failedToStart = true;
    ended.set();
  });
  process->start();
  co_await ended.wait();

  if (failedToStart) co_return ProcessOutcome{};
  if (process->exitStatus() != QProcess::NormalExit) co_return ProcessOutcome{.started = true};
  co_return ProcessOutcome{.started = true, .exitCode = process->exitCode()};
}

}  // namespace qv
