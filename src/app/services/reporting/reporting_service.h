// Error reports, the user's additions to them, and free-text feedback, each pinned to the session
// generation in which it started. No operation throws.
#pragma once

#include "core/app_error.h"
#include "core/result.h"
#include "core/task.h"

#include <QString>

#include <cstdint>

namespace qv {

class ReportingService {
 public:
  virtual ~ReportingService() = default;

  // The backend's report id. `supportCode` is the code the user was shown, used when the error
  // carries none of its own. An error that is not reported (an expected interruption, the
  // portfolio limit) comes back unchanged as the failure.
  virtual Task<Result<std::int64_t>> reportError(AppError error, QString supportCode) = 0;
  virtual Task<Result<void>> addErrorInformation(std::int64_t reportId, QString text) = 0;
  // The backend's feedback id.
  virtual Task<Result<std::int64_t>> sendFeedback(QString text) = 0;
};

}  // namespace qv
