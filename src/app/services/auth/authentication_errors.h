// The errors the session itself produces (a session changed or expired under an operation, a
// locked keychain), shared by the authentication service and the bearer-token step of the HTTP
// chain so both speak with the same words.
#pragma once

#include "core/app_error.h"
#include "core/diagnostic_context.h"
#include "core/guarded.h"
#include "core/stack_trace.h"

#include <exception>
#include <functional>

namespace qv {

// Code conflict, "La sesión ha cambiado. Vuelve a intentar la operación.", retryable.
const AppError& sessionChangedError();
// Code authentication, "Tu sesión ha caducado. Inicia sesión de nuevo.", not retryable.
const AppError& sessionExpiredError();
// Code serviceUnavailable, "No podemos acceder al almacén seguro. Desbloquea el sistema y vuelve
// a intentarlo.", retryable.
const AppError& keychainDeniedError();
// Code serviceUnavailable, "El almacén seguro no está disponible. Vuelve a intentarlo.", retryable.
const AppError& keychainUnavailableError();

// AppErrorMapper::fromObject, except that a keychain failure becomes one of the two keychain
// errors, carrying the evidence of the failure mapped under `context` in the secureStorage phase.
AppError mapSessionFailure(const std::exception_ptr& thrown, const StackTrace& trace, const DiagnosticContext& context);

// The guard's mapping for session operations: mapSessionFailure, or, once `stillCurrent` says the
// operation's ticket was replaced, the session-changed error whatever was thrown.
ErrorMapping sessionFailureMapping(std::function<bool()> stillCurrent = {});

}  // namespace qv
