// Maps failed HTTP calls: a wrapped AppError, the bearer refusal, timeouts and connection errors,
// the update gate's 426, the backend's error body, then the status; plus the transport evidence.
#include "services/http/http_error_mapper.h"

#include "core/app_error_dtos.h"
#include "core/app_error_mapper.h"
#include "core/type_name.h"
#include "services/http/http_failure.h"
#include "services/http/request_stopwatch.h"

#include <QRegularExpression>

namespace qv {
namespace {

// Read from the response for the error's correlation id, and from the request for the diagnostics'
// request id.
const QString kCorrelationHeader = QStringLiteral("X-Correlation-ID");

// Rethrows the cause, because an exception_ptr can be inspected only by catching what it holds. A
// cause of another type gives none, and the caller goes on with its other rules.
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
  // Without a cause, the reason text stands in for it, so the type reported is that of QString.
  if (!failure.reason().isEmpty()) return runtimeTypeName(typeid(QString));
  return std::nullopt;
}

// The authentication error of a call the bearer step cancelled because the session expired.
const AppError& authenticationRequired() {
  static const AppError error(AppErrorCode::authentication, defaultMessage(AppErrorCode::authentication));
  return error;
}

// Turns the backend's error object into an AppError. Whether to retry, the wait and the
// correlation id come from the body here, not from the status or the headers.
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
    // Stays empty when the body names no wait, which keeps "not given" apart from a wait of zero
    // seconds.
    std::optional<std::chrono::seconds> retryAfter;
    if (dto.retryAfter) retryAfter = std::chrono::seconds(*dto.retryAfter);
    // A message of blanks only is replaced by the default text for the code; any other message is
    // kept as sent, surrounding blanks included.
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

// Server errors are caught as a range before the switch, so 503 gives serviceUnavailable. A status
// not listed, such as 418, gives unknown, as does a call without a status.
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

AppError HttpErrorMapper::fromHttpFailure(const HttpFailure& failure, const StackTrace& stackTrace) {
  // Must come first: an AppError that already travels as the cause keeps its own code and message
  // and gets no transport evidence added.
  if (auto wrapped = wrappedAppError(failure)) return *wrapped;
  // Only this exact reason counts. A call cancelled for another reason goes through the decision
  // table like other failures.
  if (failure.kind() == HttpFailureKind::cancel && failure.reason() == QLatin1String("authentication_required")) {
    return authenticationRequired();
  }
  // Puts the failure's own trace ahead of the caller's, so both the references and the frames
  // below come from the joined trace.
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

AppError HttpErrorMapper::mapHttpFailure(const HttpFailure& failure) {
  // Checked again because this method can also be called directly, without fromHttpFailure in
  // front of it.
  if (auto wrapped = wrappedAppError(failure)) return *wrapped;
  // Time-outs and connection errors are decided by kind alone, before any response is looked at.
  // The other kinds, badResponse among them, fall out of the switch to the response rules.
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
  // Comes before the error body is read, so the update prompt and its APP_UPDATE_REQUIRED detail
  // apply whatever the backend wrote in a 426 answer.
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
    // A readable error body wins over the status: its code is used even where codeFromStatus would
    // pick another.
    if (auto fromBody = fromErrorBody(response->json())) return *fromBody;
  }
  const AppErrorCode code = codeFromStatus(response ? std::optional<int>(response->statusCode) : std::nullopt);
  // Last resort, from the status alone. A 429 with "Retry-After: 30" becomes rateLimit, retryable,
  // with a wait of 30 seconds; without a response the code is unknown and not retryable.
  return AppError(AppErrorFields{
      .code = code,
      .message = defaultMessage(code),
      .retryable = code == AppErrorCode::rateLimit || code == AppErrorCode::serviceUnavailable,
      .retryAfter = response ? retryAfter(response->headers) : std::nullopt,
      .correlationId = correlationId,
  });
}

std::optional<std::int64_t> HttpErrorMapper::duration(const HttpRequest& request) {
  const QVariant watch = request.extra.value(kRequestWatchKey);
  // A missing entry yields an invalid QVariant, which fails this test too. Without the test,
  // value() would return a default-constructed stopwatch and its reading would pass for a
  // measurement.
  if (watch.metaType() != QMetaType::fromType<RequestStopwatch>()) return std::nullopt;
  return watch.value<RequestStopwatch>().elapsedMilliseconds();
}

std::optional<QString> HttpErrorMapper::requestId(const HttpRequest& request) {
  // Compiled once and reused. The whole value has to match, so an id of 7 characters or one with
  // an underscore is left out of the diagnostics.
  static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9-]{8,64}$"));
  const std::optional<QString> id = request.headers.value(kCorrelationHeader);
  if (!id || !pattern.match(*id).hasMatch()) return std::nullopt;
  return id;
}

std::optional<std::chrono::seconds> HttpErrorMapper::retryAfter(const HttpHeaders& headers) {
  const std::optional<QString> value = headers.value(QStringLiteral("Retry-After"));
  if (!value) return std::nullopt;
  bool ok = false;
  // Blanks around the number are accepted, so " 120 " gives 120 seconds. A number too large for
  // qlonglong clears ok and gives none, like text that is no number.
  const qlonglong seconds = value->trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return std::chrono::seconds(seconds);
}

}  // namespace qv
