// The seam through which a failure of a higher layer (the HTTP client's) tells the error mapper
// which AppError it stands for, so that core knows nothing of the layers above it.
#pragma once

#include "core/app_error.h"
#include "core/stack_trace.h"

namespace qv {

class MapsToAppError {
 public:
  virtual ~MapsToAppError() = default;
  // The error with its evidence; `stackTrace` is the frame of the guard that caught the failure
  // and goes after the failure's own throw site.
  virtual AppError toAppError(const StackTrace& stackTrace) const = 0;
};

}  // namespace qv
