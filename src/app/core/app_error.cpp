/*
 * Builds the immutable error objects and answers questions about them from their fields. Every new
 * object goes through the constructor that takes AppErrorFields, which draws a fresh id and
 * composes the what() text. The with… methods copy the fields, change the copy and construct
 * again, so the error they are called on stays as it was. The predicates keep no state and read
 * just the code, the details and the diagnostics.
 */
#include "core/app_error.h"

#include <algorithm>
#include <atomic>

namespace qv {
namespace {

std::uint64_t nextObjectId() {
  static std::atomic<std::uint64_t> counter{0};
  // Atomic, so errors made on different threads at once still get different ids; the first id is
  // 1.
  return ++counter;
}

}  // namespace

AppError::AppError(AppErrorFields fields) {
  // Composed before `fields` is moved from in the next statement. It reads like "rate_limit: "
  // followed by the message.
  std::string what = wireName(fields.code).toStdString() + ": " + fields.message.toStdString();
  m_data = std::make_shared<const Data>(Data{std::move(fields), nextObjectId(), std::move(what)});
}

AppError::AppError(AppErrorCode code, QString message, bool retryable)
    : AppError(AppErrorFields{.code = code, .message = std::move(message), .retryable = retryable}) {}

AppError AppError::validation(QString message) {
  return AppError(AppErrorCode::validation, std::move(message));
}

const AppError& AppError::genericFailure() {
  // One shared object: every copy has the same objectId() and compares equal to the others.
  static const AppError error(AppErrorCode::unknown, defaultMessage(AppErrorCode::unknown));
  return error;
}

const AppError& AppError::sessionChangedFailure() {
  static const AppError error(AppErrorCode::authentication, QStringLiteral("La sesión ha cambiado."));
  return error;
}

AppError AppError::withContext(const DiagnosticContext& context) const {
  AppErrorFields copy = fields();
  const ErrorDiagnostics base = copy.diagnostics.value_or(ErrorDiagnostics{.exceptionType = QStringLiteral("AppError")});
  copy.diagnostics = base.withContext(context);
  return AppError(std::move(copy));
}

AppError AppError::withDiagnostics(const ErrorDiagnostics& diagnostics) const {
  AppErrorFields copy = fields();
  if (!copy.diagnostics) copy.diagnostics = diagnostics;
  return AppError(std::move(copy));
}

AppError AppError::withIncident(const QString& incidentId, Instant time) const {
  AppErrorFields copy = fields();
  copy.incidentId = incidentId;
  if (!copy.occurredAt) copy.occurredAt = time;
  return AppError(std::move(copy));
}

bool AppError::hasDetail(QStringView code) const {
  const QList<AppErrorDetail>& all = details();
  return std::any_of(all.cbegin(), all.cend(), [code](const AppErrorDetail& detail) { return detail.code == code; });
}

bool AppError::isUpdateRequired() const {
  // An absent status compares unequal to 426, so no separate test is needed.
  return (diagnostics() && diagnostics()->status == 426) || hasDetail(u"APP_UPDATE_REQUIRED");
}

bool AppError::isPortfolioLimit() const { return code() == AppErrorCode::permission && hasDetail(u"portfolio_limit"); }

bool AppError::isExpectedInterruption() const {
  if (code() == AppErrorCode::authentication) {
    const auto& evidence = diagnostics();
    // A missing status does not count as another one. An authentication error with status 403 is
    // no ordinary session end, and neither is a 401 that carries a causeType; both are left to the
    // update check below.
    const bool otherStatus = evidence && evidence->status && *evidence->status != 401;
    if (!otherStatus && (!evidence || !evidence->causeType)) return true;
  }
  return isUpdateRequired();
}

bool AppError::outcomeUnknown() const {
  const auto& evidence = diagnostics();
  // A status means that an answer arrived, so the outcome is known.
  if (!evidence || !evidence->transportType || evidence->status) return false;
  // A time-out while connecting says the request never left; the transport's other failures
  // (reset, closed) do not say how far it got.
  const QString& transport = *evidence->transportType;
  return transport == u"sendTimeout" || transport == u"receiveTimeout" || transport == u"connectionError";
}

}  // namespace qv
