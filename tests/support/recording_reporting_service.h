// A reporting service that keeps every error report and the support code it came with; a report
// can be made to throw, as a broken queue would.
#pragma once

#include "services/reporting/reporting_service.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace qv::test {

class RecordingReportingService final : public ReportingService {
 public:
  static std::shared_ptr<RecordingReportingService> create() { return std::make_shared<RecordingReportingService>(); }

  Task<Result<std::int64_t>> reportError(AppError error, QString supportCode) override {
    reported.append(error);
    codes.append(supportCode);
    if (throwOnReport) throw std::runtime_error("queue unavailable");
    co_return Success{std::int64_t(1)};
  }
  Task<Result<void>> addErrorInformation(std::int64_t, QString) override { co_return Success{}; }
  Task<Result<std::int64_t>> sendFeedback(QString) override { co_return Success{std::int64_t(1)}; }

  QList<AppError> reported;
  QStringList codes;
  bool throwOnReport = false;
};

}  // namespace qv::test
