// Describes the running build once per process, for the build headers, the version check and
// error reports.
#pragma once

#include "core/task.h"
#include "entities/update/client_build_bo.h"

namespace qv {

class ClientBuildService {
 public:
  virtual ~ClientBuildService() = default;

  // The same outcome on every call: the build is read at most once.
  virtual Task<ClientBuildBo> read() = 0;
};

}  // namespace qv
