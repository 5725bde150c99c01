// Applies the update gate to each backend call, adds the client build headers and closes the gate
// when the backend answers that this build must be updated. Installed on the authentication and
// main clients; calls whose path contains "/versions/", "/auth/" or "/telemetry/" are never held.
#pragma once

#include "core/clock.h"
#include "services/http/interceptor.h"
#include "services/update/client_build_service.h"
#include "services/update/update_gate_service.h"

#include <memory>

namespace qv {

class ClientBuildInterceptor final : public Interceptor {
 public:
  // How long one call waits for the start-up version check.
  static constexpr Duration kCheckWait = std::chrono::seconds(45);

  ClientBuildInterceptor(std::shared_ptr<ClientBuildService> clientBuild, std::shared_ptr<UpdateGateService> gate,
                         Scheduler& scheduler = systemScheduler());

  Task<RequestStep> onRequest(HttpRequest request) override;
  Task<ErrorStep> onError(HttpFailure failure) override;

  static bool isExempt(const HttpRequest& request);
  // Status 426, or an error body listing a detail with code "APP_UPDATE_REQUIRED" (any status).
  static bool asksForUpdate(const HttpFailure& failure);

 private:
  std::shared_ptr<ClientBuildService> m_clientBuild;
  std::shared_ptr<UpdateGateService> m_gate;
  Scheduler* m_scheduler;
};

}  // namespace qv
