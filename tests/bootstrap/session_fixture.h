// A session state holder over scripted services for the start-up tests: the restore answers
// "no stored session" unless told otherwise, and an observability service can be made to throw
// so that the restore itself fails.
#pragma once

#include "services/auth/session_expiration_notifier.h"
#include "state/auth/global_cubit.h"

#include "state/auth/auth_state_fakes.h"
#include "support/recording_observability_service.h"

#include <memory>
#include <stdexcept>

namespace qv::test {

class ThrowingObservabilityService final : public ObservabilityService {
 public:
  void recordHttpStarted(const QString&, const QString&) override {}
  void recordHttpCompleted(const QString&, const QString&, int) override {}
  void recordHttpFailed(const QString&, const QString&, std::optional<int>) override {}
  void recordApplicationFailure(const QString&) override {}
  void recordProductEvent(AppProductEvent, const Json&) override { throw std::runtime_error("telemetry broke"); }
};

struct SessionFixture {
  std::shared_ptr<GlobalCubit> makeCubit(std::shared_ptr<ObservabilityService> observability =
                                             RecordingObservabilityService::create()) {
    return std::make_shared<GlobalCubit>(auth, expiration, std::move(observability),
                                         std::make_shared<RecordingSessionRecovery>(),
                                         std::make_shared<ScriptedTwitchAuthService>());
  }

  std::shared_ptr<ScriptedAuthenticationService> auth = std::make_shared<ScriptedAuthenticationService>();
  // Expires the session of the holders made here.
  std::shared_ptr<SessionExpirationNotifier> expiration = std::make_shared<SessionExpirationNotifier>();
};

}  // namespace qv::test
