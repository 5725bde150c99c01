// The data map of an error log entry.
#include "services/observability/console_error_logging.h"

namespace qv {
namespace {

// Flattens an AppError into one JSON object and picks the level it is logged at. The payload is
// the same for both levels; only the event name and the level depend on whether the error is an
// expected interruption. Diagnostics are optional, so each of their fields is read through
// diagnosticsField, which keeps the key present in the entry.
constexpr qsizetype kMaxDetails = 100;

// A diagnostics field, or null when the error carries no diagnostics.
template <typename M>
Json diagnosticsField(const std::optional<ErrorDiagnostics>& diagnostics, M ErrorDiagnostics::*field) {
  // The member pointer lets one null check serve fields of different types.
  return diagnostics ? toJsonValue((*diagnostics).*field) : Json(nullptr);
}

}  // namespace

Json ConsoleErrorLogging::data(const AppError& error, const QString& supportCode) {
  const auto& diagnostics = error.diagnostics();
  Json details = Json::array();
  // Caps the size of the entry: 250 details are cut to the first 100, while a shorter list is
  // taken whole.
  for (const AppErrorDetail& detail : error.details().mid(0, kMaxDetails))
    details.push_back(JsonOut().put("code", detail.code).put("item", detail.item).json());
  // Stays JSON null unless the error has diagnostics and these in turn carry a context.
  Json context = nullptr;
  if (diagnostics && diagnostics->context) context = diagnostics->context->toSafeMap();
  // Kept optional so that a missing wait is logged as null and not as 0, which would read as
  // "retry at once".
  std::optional<std::int64_t> retryAfter;
  if (error.retryAfter()) retryAfter = error.retryAfter()->count();

  return JsonOut()
      .put("support_code", supportCode)
      .put("category", valueName(error.code()))
      .put("report_id", error.reportId())
      .put("correlation_id", error.correlationId())
      .put("request_id", diagnosticsField(diagnostics, &ErrorDiagnostics::requestId))
      .put("duration_ms", diagnosticsField(diagnostics, &ErrorDiagnostics::durationMs))
      .put("diagnostic_context", context)
      .put("retryable", error.retryable())
      .put("retry_after_seconds", retryAfter)
      .put("error_type", diagnosticsField(diagnostics, &ErrorDiagnostics::exceptionType))
      .put("cause_type", diagnosticsField(diagnostics, &ErrorDiagnostics::causeType))
      .put("type", diagnosticsField(diagnostics, &ErrorDiagnostics::transportType))
      .put("method", diagnosticsField(diagnostics, &ErrorDiagnostics::method))
      .put("status", diagnosticsField(diagnostics, &ErrorDiagnostics::status))
      .put("source_reference", diagnosticsField(diagnostics, &ErrorDiagnostics::sourceReferences))
      .put("details", details)
      .json();
}

void ConsoleErrorLogging::appError(ConsoleLogService& console, const AppError& error, const QString& supportCode) {
  if (error.isExpectedInterruption())
    console.warning(QStringLiteral("application_warning"), data(error, supportCode));
  else
    console.error(QStringLiteral("application_error"), data(error, supportCode));
}

}  // namespace qv
