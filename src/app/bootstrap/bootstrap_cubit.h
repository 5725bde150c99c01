// Drives start-up: the loader checks the configuration and fills the service locator, then the
// state turns ready and the stored session is restored. A failure, the restore's included, ends in
// the failure state with the error the user sees; only a local-services failure may be retried.
#pragma once

#include "bootstrap/bootstrap_state.h"
#include "core/cubit.h"
#include "core/stack_trace.h"
#include "core/task.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace qv {

class GlobalCubit;

class BootstrapCubit final : public Cubit<BootstrapState> {
  Q_OBJECT

 public:
  // Runs both stages and answers the session state holder; throws BootstrapInitializationFailure
  // for a stage that failed.
  using Loader = std::function<Task<std::shared_ptr<GlobalCubit>>()>;
  // Source key, thrown object, its trace. Must not throw.
  using ErrorReporter = std::function<void(const QString&, std::exception_ptr, const StackTrace&)>;

  BootstrapCubit(Loader loader, ErrorReporter reporter, QObject* parent = nullptr);

  // Returns at once while a run is under way or once ready. Every failure of the run ends in the
  // failure state; only a failure while building that state reaches the caller.
  Task<void> initialize();

  // The session state holder of the last successful run; none before and after a failure.
  const std::shared_ptr<GlobalCubit>& globalCubit() const { return m_globalCubit; }
  bool isRunning() const { return m_running; }

  // The error the start-up screen shows for a failed stage, with its support code.
  static AppError failureError(BootstrapFailureStage stage);

 private:
  void fail(const std::exception_ptr& failure);

  Loader m_loader;
  ErrorReporter m_reporter;
  std::shared_ptr<GlobalCubit> m_globalCubit;
  bool m_running = false;
};

}  // namespace qv
