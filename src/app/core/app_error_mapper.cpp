#include "core/app_error_mapper.h"

#include "core/app_error_dtos.h"
#include "core/type_name.h"
#include "services/http/http_failure.h"
#include "services/http/request_stopwatch.h"

#include <QRegularExpression>

namespace qv {
namespace {

const QString kCorrelationHeader = QStringLiteral("X-Correlation-ID");

AppError unexpected(const std::exception_ptr& object, const StackTrace& given) {
  const StackTrace trace = AppErrorMapper::traceOf(object, given);
  return AppError::genericFailure().withDiagnostics(ErrorDiagnostics{
      .exceptionType = thrownTypeName(object),
      .sourceReferences = ErrorDiagnostics::references(trace),
      .frames = ErrorDiagnostics::stackFrames(trace),
  });
}

bool isAppError(const std::exception_ptr& object) {
  if (!object) return false;
  try {
    std::rethrow_exception(object);
  } catch (const AppError&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::optional<AppError> wrappedAppError(const HttpFailure& failure) {
  if (!failure.cause()) return std::nullopt;
  try {
    std::rethrow_exception(failure.cause());
  } catch (const AppError& error) {
    return error;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QString> causeTypeOf(const HttpFailure& failure) {
  if (failure.cause()) return thrownTypeName(failure.cause());
  if (!failure.reason().isEmpty()) return runtimeTypeName(typeid(QString));
  return std::nullopt;
}

// The authentication error of a call the bearer step cancelled because the session expired.
const AppError& authenticationRequired() {
  static const AppError error(AppErrorCode::authentication, defaultMessage(AppErrorCode::authentication));
  return error;
}

std::optional<AppError> fromErrorBody(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  // Anything unreadable falls through to the status rules.
  try {
    const AppErrorDto dto = AppErrorResponseDto::fromJson(body).error;
    const AppErrorCode code = AppErrorMapper::codeFromWire(dto.code);
    QList<AppErrorDetail> details;
    for (const AppErrorDetailDto& detail : dto.details) {
      details.append({.code = detail.code, .message = detail.message, .field = detail.field, .item = detail.item});
    }
    std::optional<std::chrono::seconds> retryAfter;
    if (dto.retryAfter) retryAfter = std::chrono::seconds(*dto.retryAfter);
    return AppError(AppErrorFields{
        .code = code,
        .message = dto.message.trimmed().isEmpty() ? defaultMessage(code) : dto.message,
        .retryable = dto.retryable,
        .retryAfter = retryAfter,
        .correlationId = dto.correlationId,
        .reportId = dto.reportId,
        .supportCode = dto.supportCode,
        .diagnosticSchemaVersion = dto.diagnosticSchemaVersion,
        .details = details,
    });
  } catch (...) {
    return std::nullopt;
  }
}

AppErrorCode codeFromStatus(std::optional<int> status) {
  if (!status) return AppErrorCode::unknown;
  if (*status >= 500) return AppErrorCode::serviceUnavailable;
  switch (*status) {
    case 400:
    case 422: return AppErrorCode::validation;
    case 401: return AppErrorCode::authentication;
    case 403: return AppErrorCode::permission;
    case 404: return AppErrorCode::notFound;
    case 409: return AppErrorCode::duplicate;
    case 429: return AppErrorCode::rateLimit;
    default: return AppErrorCode::unknown;
  }
}

}  // namespace

AppError AppErrorMapper::fromObject(const std::exception_ptr& object, const StackTrace& stackTrace,
                                    const std::optional<DiagnosticContext>& context) {
  const AppError error = mapObject(object, stackTrace);
  if (!context) return error;
  return error.withContext(isAppError(object) ? *context : context->withExceptionEvidence());
}

AppError AppErrorMapper::mapObject(const std::exception_ptr& object, const StackTrace& stackTrace) {
  // The one dispatch on the thrown type.
  if (object) {
    try {
      std::rethrow_exception(object);
    } catch (const AppError& error) {
      return error;
    } catch (const HttpFailure& failure) {
      return fromHttpFailure(failure, stackTrace);
    } catch (...) {
    }
  }
  return unexpected(object, stackTrace);
}

AppError AppErrorMapper::fromHttpFailure(const HttpFailure& failure, const StackTrace& stackTrace) {
  if (auto wrapped = wrappedAppError(failure)) return *wrapped;
  if (failure.kind() == HttpFailureKind::cancel && failure.reason() == QLatin1String("authentication_required")) {
    return authenticationRequired();
  }
  const StackTrace trace = failure.stackTrace().followedBy(stackTrace);
  const auto& response = failure.response();
  return mapHttpFailure(failure).withDiagnostics(ErrorDiagnostics{
      .exceptionType = runtimeTypeName(typeid(HttpFailure)),
      .causeType = causeTypeOf(failure),
      .transportType = valueName(failure.kind()),
      .method = failure.request().method,
      .status = response ? std::optional<int>(response->statusCode) : std::nullopt,
      .requestId = requestId(failure.request()),
      .capturedAt = systemClock().now(),
      .durationMs = duration(failure.request()),
      .sourceReferences = ErrorDiagnostics::references(trace),
      .frames = ErrorDiagnostics::stackFrames(trace),
  });
}

AppError AppErrorMapper::mapHttpFailure(const HttpFailure& failure) {
  if (auto wrapped = wrappedAppError(failure)) return *wrapped;
  switch (failure.kind()) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::receiveTimeout:
    case HttpFailureKind::sendTimeout:
      return AppError(AppErrorCode::serviceUnavailable,
                      QStringLiteral("El servicio está tardando en responder. Inténtalo de nuevo."), true);
    case HttpFailureKind::connectionError:
      return AppError(AppErrorCode::offline, QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo."),
                      true);
    default:
      break;
  }
  const auto& response = failure.response();
  const std::optional<QString> correlationId =
      response ? response->headers.value(kCorrelationHeader) : std::optional<QString>();
  if (response && response->statusCode == 426) {
    return AppError(AppErrorFields{
        .code = AppErrorCode::conflict,
        .message = QStringLiteral("Debes actualizar Quorvanta para continuar."),
        .correlationId = correlationId,
        .details = {{.code = QStringLiteral("APP_UPDATE_REQUIRED"),
                     .message = QStringLiteral("Se requiere una actualización de la aplicación.")}},
    });
  }
  if (response) {
    if (auto fromBody = fromErrorBody(response->json())) return *fromBody;
  }
  const AppErrorCode code = codeFromStatus(response ? std::optional<int>(response->statusCode) : std::nullopt);
  return AppError(AppErrorFields{
      .code = code,
      .message = defaultMessage(code),
      .retryable = code == AppErrorCode::rateLimit || code == AppErrorCode::serviceUnavailable,
      .retryAfter = response ? retryAfter(response->headers) : std::nullopt,
      .correlationId = correlationId,
  });
}

Failure AppErrorMapper::diagnosticFailure(const AppError& error, const DiagnosticContext& context,
                                          const std::exception_ptr& cause, const StackTrace& stackTrace) {
  if (!cause) return Failure{error.withContext(context)};
  const AppError mapped = mapObject(cause, stackTrace);
  const AppError withEvidence = mapped.diagnostics() ? error.withDiagnostics(*mapped.diagnostics()) : error;
  return Failure{withEvidence.withContext(context.withExceptionEvidence())};
}

std::optional<std::int64_t> AppErrorMapper::duration(const HttpRequest& request) {
  const QVariant watch = request.extra.value(kRequestWatchKey);
  if (watch.metaType() != QMetaType::fromType<RequestStopwatch>()) return std::nullopt;
  return watch.value<RequestStopwatch>().elapsedMilliseconds();
}

std::optional<QString> AppErrorMapper::requestId(const HttpRequest& request) {
  static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9-]{8,64}$"));
  const std::optional<QString> id = request.headers.value(kCorrelationHeader);
  if (!id || !pattern.match(*id).hasMatch()) return std::nullopt;
  return id;
}

std::optional<std::chrono::seconds> AppErrorMapper::retryAfter(const HttpHeaders& headers) {
  const std::optional<QString> value = headers.value(QStringLiteral("Retry-After"));
  if (!value) return std::nullopt;
  bool ok = false;
  const qlonglong seconds = value->trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return std::chrono::seconds(seconds);
}

AppErrorCode AppErrorMapper::codeFromWire(const QString& text) {
  static const AppErrorCode recognised[] = {
      AppErrorCode::validation, AppErrorCode::duplicate,          AppErrorCode::rateLimit,
      AppErrorCode::permission, AppErrorCode::authentication,     AppErrorCode::notFound,
      AppErrorCode::conflict,   AppErrorCode::serviceUnavailable, AppErrorCode::runtime,
  };
  for (AppErrorCode code : recognised) {
    if (wireName(code) == text) return code;
  }
  return AppErrorCode::unknown;
}

StackTrace AppErrorMapper::traceOf(const std::exception_ptr& object, const StackTrace& given) {
  if (!object) return given;
  try {
    std::rethrow_exception(object);
  } catch (const HasStackTrace& traced) {
    return traced.stackTrace().followedBy(given);
  } catch (...) {
    return given;
  }
}

Failure diagnosticFailure(const AppError& error, const DiagnosticContext& context, const std::exception_ptr& cause,
                          const StackTrace& stackTrace) {
  return AppErrorMapper::diagnosticFailure(error, context, cause, stackTrace);
}

}  // namespace qv
