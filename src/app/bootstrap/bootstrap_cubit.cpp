// One start-up run: the loader, readiness, or the failure of its stage with report and error.
#include "bootstrap/bootstrap_cubit.h"

#include "bootstrap/bootstrap_initialization_failure.h"
#include "core/app_error_mapper.h"
#include "core/support_error_codes.h"
#include "state/auth/global_cubit.h"

#include <QPointer>

namespace qv {

BootstrapCubit::BootstrapCubit(Loader loader, ErrorReporter reporter, QObject* parent)
    : Cubit<BootstrapState>(BootstrapState{}, parent), m_loader(std::move(loader)), m_reporter(std::move(reporter)) {}

AppError BootstrapCubit::failureError(BootstrapFailureStage stage) {
  const bool configuration = stage == BootstrapFailureStage::configuration;
  const AppErrorCode code = configuration ? AppErrorCode::validation : AppErrorCode::serviceUnavailable;
  return AppError(AppErrorFields{
      .code = code,
      .message = configuration ? QStringLiteral("Esta compilación de Quorvanta no contiene una configuración válida. "
                                                "Instala una versión oficial más reciente.")
                               : QStringLiteral("Quorvanta no ha podido preparar los servicios locales. "
                                                "Inténtalo de nuevo."),
      .retryable = !configuration,
      .supportCode = SupportErrorCodes::forClient(code, sourceKey(stage)),
  });
}

Task<void> BootstrapCubit::initialize() {
  if (m_running || state().status == BootstrapStatus::ready) co_return;
  QPointer<BootstrapCubit> self(this);
  m_running = true;
  emit(BootstrapState{.status = BootstrapStatus::initializing});

  // The loader is copied into this frame: a retry must not depend on the member staying put.
  const Loader loader = m_loader;
  std::exception_ptr failure;
  try {
    Task<std::shared_ptr<GlobalCubit>> loading = loader();
    std::shared_ptr<GlobalCubit> session = co_await std::move(loading);
    if (!self) co_return;
    m_globalCubit = session;
    emit(BootstrapState{.status = BootstrapStatus::ready});
    // The root view has taken over by now and the sign-in page shows the restore; a restore that
    // throws brings the start-up screen back through the failure below.
    if (session) {
      Task<void> restoring = session->initializeSession();
      co_await std::move(restoring);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) fail(failure);
  m_running = false;
}

void BootstrapCubit::fail(const std::exception_ptr& failure) {
  m_globalCubit.reset();
  BootstrapFailureStage stage = BootstrapFailureStage::localServices;
  try {
    std::rethrow_exception(failure);
  } catch (const BootstrapInitializationFailure& initialization) {
    stage = initialization.stage();
  } catch (...) {
    // Anything else, the session restore included, counts as the local services.
  }
  if (m_reporter) m_reporter(sourceKey(stage), failure, AppErrorMapper::traceOf(failure, StackTrace::capture()));
  try {
    emit(BootstrapState{.status = BootstrapStatus::failure, .error = failureError(stage)});
  } catch (...) {
    m_running = false;
    throw;
  }
}

}  // namespace qv
