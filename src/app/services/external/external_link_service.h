// Opens web pages in the system browser, only https pages on the allowed hosts.
#pragma once

#include "core/result.h"
#include "core/task.h"

#include <QUrl>

namespace qv {

class ExternalLinkService {
 public:
  virtual ~ExternalLinkService() = default;
  // A link that is not https or not on an allowed host fails with a validation error and opens
  // nothing.
  virtual Task<Result<void>> open(QUrl uri) = 0;
};

}  // namespace qv
