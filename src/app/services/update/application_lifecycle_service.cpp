#include "services/update/application_lifecycle_service.h"

#include <cstdio>
#include <cstdlib>

namespace qv {

void ProcessApplicationLifecycleService::exitProcess(int exitCode) {
  // Preferences are durable once written, and nothing else must run: windows, state holders and
  // static objects are left as they are.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace qv
