// Session error constants and the keychain-aware mapping of session failures.
#include "services/auth/authentication_errors.h"

#include "core/app_error_mapper.h"
#include "services/auth/secure_credential_store_exception.h"

namespace qv {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid; the three functions below work the same way.
const AppError& sessionChangedError() {
  static const AppError error(AppErrorCode::conflict, QStringLiteral("La sesión ha cambiado. Vuelve a intentar la operación."),
                              true);
  return error;
}

const AppError& sessionExpiredError() {
  static const AppError error(AppErrorCode::authentication, QStringLiteral("Tu sesión ha caducado. Inicia sesión de nuevo."));
  return error;
}

const AppError& keychainDeniedError() {
  static const AppError error(
      AppErrorCode::serviceUnavailable,
      QStringLiteral("No podemos acceder al almacén seguro. Desbloquea el sistema y vuelve a intentarlo."), true);
  return error;
}

const AppError& keychainUnavailableError() {
  static const AppError error(AppErrorCode::serviceUnavailable,
                              QStringLiteral("El almacén seguro no está disponible. Vuelve a intentarlo."), true);
  return error;
}

// Rethrows the stored exception only to learn its type, so `thrown` must not be null.
AppError mapSessionFailure(const std::exception_ptr& thrown, const StackTrace& trace, const DiagnosticContext& context) {
  try {
    std::rethrow_exception(thrown);
  } catch (const SecureCredentialStoreException& failure) {
    // A copy, because the caller's context is const and only the phase differs for keychain
    // failures.
    DiagnosticContext storageContext = context;
    storageContext.phase = DiagnosticPhase::secureStorage;
    const AppError evidence = AppErrorMapper::fromObject(thrown, trace, storageContext);
    const AppError& error =
        failure.failure() == SecureCredentialFailure::accessDenied ? keychainDeniedError() : keychainUnavailableError();
    // The mapped evidence supplies only its diagnostics; its code and message give way to the
    // keychain error. Without diagnostics, the storage context is attached instead.
    if (evidence.diagnostics()) return error.withDiagnostics(*evidence.diagnostics());
    return error.withContext(storageContext);
  } catch (...) {
  }
  // Reached by every other exception: the empty handler above ends the rethrow, and `thrown` still
  // holds the original.
  return AppErrorMapper::fromObject(thrown, trace, context);
}

ErrorMapping sessionFailureMapping(std::function<bool()> stillCurrent) {
  return [stillCurrent = std::move(stillCurrent)](const std::exception_ptr& thrown, const StackTrace& trace,
                                                  const DiagnosticContext& context) {
    // Asked when the failure is mapped, not when the mapping is built. With an empty function the
    // check is skipped and the failure keeps its own mapping.
    if (stillCurrent && !stillCurrent())
      return mapSessionFailure(std::make_exception_ptr(sessionChangedError()), trace, context);
    return mapSessionFailure(thrown, trace, context);
  };
}

}  // namespace qv
