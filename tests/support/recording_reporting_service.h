// A reporting service that keeps every error report and the support code it came with, the
// information added to reports and the feedback sent; a report can be made to throw, as a broken
// queue would, additions and feedback can be made to fail, and every call can be held at a gate.
#pragma once

#include "services/reporting/reporting_service.h"

#include "support/call_gate.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <utility>

namespace qv::test {

class RecordingReportingService final : public ReportingService {
 public:
  static std::shared_ptr<RecordingReportingService> create() { return std::make_shared<RecordingReportingService>(); }

  Task<Result<std::int64_t>> reportError(AppError error, QString supportCode) override {
    reported.append(error);
    codes.append(supportCode);
    if (throwOnReport) throw std::runtime_error("queue unavailable");
    // As the real service: an error the backend reported itself keeps that report.
    const std::int64_t reportId = error.reportId().value_or(reported.size());
    co_await gate.pass();
    co_return Success{reportId};
  }
  Task<Result<void>> addErrorInformation(std::int64_t reportId, QString text) override {
    informations.append({reportId, text});
    co_await gate.pass();
    if (failSends) co_return Failure{AppError(AppErrorCode::offline, QStringLiteral("Sin conexión con el servidor."))};
    co_return Success{};
  }
  Task<Result<std::int64_t>> sendFeedback(QString text) override {
    feedback.append(text);
    co_await gate.pass();
    if (failSends) co_return Failure{AppError(AppErrorCode::offline, QStringLiteral("Sin conexión con el servidor."))};
    co_return Success{std::int64_t(1)};
  }

  QList<AppError> reported;  // the n-th report gets the id n, unless the error carries one
  QStringList codes;
  QList<std::pair<std::int64_t, QString>> informations;
  QStringList feedback;
  bool throwOnReport = false;
  bool failSends = false;  // additions and feedback fail
  CallGate gate;
};

}  // namespace qv::test
