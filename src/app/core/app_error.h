// The one error value of the system: what failed (code), the Spanish text for the user, retry
// hints and server ids from the backend, and the technical evidence that error reports send.
// It is also thrown: services throw it inside their guards and interceptors refuse requests with it.
#pragma once

#include "core/app_error_code.h"
#include "core/clock.h"
#include "core/error_diagnostics.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace qv {

struct AppErrorDetail {
  QString code{};  // "APP_UPDATE_REQUIRED", "portfolio_limit"
  QString message{};
  std::optional<QString> field{};
  std::optional<std::int64_t> item{};
  bool operator==(const AppErrorDetail&) const = default;
};

struct AppErrorFields {
  AppErrorCode code = AppErrorCode::unknown;
  QString message{};
  bool retryable = false;
  std::optional<std::chrono::seconds> retryAfter{};
  std::optional<QString> correlationId{};
  std::optional<std::int64_t> reportId{};
  std::optional<QString> supportCode{};
  std::optional<std::int64_t> diagnosticSchemaVersion{};
  QList<AppErrorDetail> details{};
  std::optional<ErrorDiagnostics> diagnostics{};
  std::optional<QString> incidentId{};
  std::optional<Instant> occurredAt{};
};

// Immutable and cheap to copy. A copy is the same error object: it keeps objectId(), and `==`
// compares object identity, so a state that holds "the same error" stays equal. Every with…()
// makes a new object with a new id.
class AppError : public std::exception {
 public:
  explicit AppError(AppErrorFields fields);
  AppError(AppErrorCode code, QString message, bool retryable = false);

  // Code validation with `message`, nothing else set.
  static AppError validation(QString message);
  // Code unknown, "No hemos podido completar la operación. Inténtalo de nuevo.", not retryable.
  static const AppError& genericFailure();
  // Code authentication, "La sesión ha cambiado." (a report outlived its session).
  static const AppError& sessionChangedFailure();

  const AppErrorFields& fields() const { return m_data->fields; }
  AppErrorCode code() const { return fields().code; }
  const QString& message() const { return fields().message; }
  bool retryable() const { return fields().retryable; }
  const std::optional<std::chrono::seconds>& retryAfter() const { return fields().retryAfter; }
  const std::optional<QString>& correlationId() const { return fields().correlationId; }
  const std::optional<std::int64_t>& reportId() const { return fields().reportId; }
  const std::optional<QString>& supportCode() const { return fields().supportCode; }
  const std::optional<std::int64_t>& diagnosticSchemaVersion() const { return fields().diagnosticSchemaVersion; }
  const QList<AppErrorDetail>& details() const { return fields().details; }
  const std::optional<ErrorDiagnostics>& diagnostics() const { return fields().diagnostics; }
  const std::optional<QString>& incidentId() const { return fields().incidentId; }
  const std::optional<Instant>& occurredAt() const { return fields().occurredAt; }

  // Identity of the error object, unique in the process; tables that remember something per
  // error key on it.
  std::uint64_t objectId() const { return m_data->id; }
  // Expires once the last copy of this error object is gone, so a table that remembers something
  // per error object can forget it then without keeping the error alive itself.
  std::weak_ptr<const void> lifetime() const { return m_data; }

  // Attaches the operation's context. Without diagnostics, new ones are made (exception type
  // "AppError", no trace); an error that already carries a context keeps it.
  AppError withContext(const DiagnosticContext& context) const;
  // Sets diagnostics only when there are none yet.
  AppError withDiagnostics(const ErrorDiagnostics& diagnostics) const;
  // Replaces the incident id; keeps an existing occurredAt, else sets `time`.
  AppError withIncident(const QString& incidentId, Instant time) const;

  // A detail carries this code (exact case).
  bool hasDetail(QStringView code) const;
  // Status 426 in the diagnostics, or a detail with the code "APP_UPDATE_REQUIRED" (exact case).
  bool isUpdateRequired() const;
  // A permission error with a "portfolio_limit" detail.
  bool isPortfolioLimit() const;
  // The ordinary end of a session or the update gate at work: neither shown as an error nor
  // reported. An authentication error counts when it came from a 401 or from a refusal without
  // status, and wraps no other exception.
  bool isExpectedInterruption() const;
  // A write that failed this way may have been applied all the same: it went out, or may have,
  // and no answer came (a time-out after connecting, a connection closed or reset).
  bool outcomeUnknown() const;

  const char* what() const noexcept override { return m_data->what.c_str(); }

  bool operator==(const AppError& other) const { return m_data == other.m_data; }

 private:
  struct Data {
    AppErrorFields fields;
    std::uint64_t id;
    std::string what;
  };
  std::shared_ptr<const Data> m_data;
};

}  // namespace qv
