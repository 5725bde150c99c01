// The experience mode of the workspace's owner: restored at start, switched one request at a
// time, and the demo write guard that turns a write attempted in demo mode into a switch to
// normal mode with the write kept for later. Survives the switches it makes; the workspace
// closes it.
#pragma once

#include "core/cubit.h"
#include "core/serial_chain.h"
#include "core/task.h"
#include "entities/experience/pending_premium_action.h"
#include "entities/experience/premium_action_decision.h"
#include "services/experience/experience_preferences_service.h"
#include "services/observability/observability_service.h"
#include "state/experience/experience_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

// What the guard tells the user when it switches the workspace to normal mode.
inline constexpr const char* kSwitchedToNormalNotice = "Has pasado a modo Normal para trabajar con tus datos.";

class ExperienceCubit final : public Cubit<ExperienceState> {
  Q_OBJECT

 public:
  ExperienceCubit(std::shared_ptr<ExperiencePreferencesService> preferences,
                  std::shared_ptr<ObservabilityService> observability, const QString& ownerId,
                  QObject* parent = nullptr);

  // The owner trimmed and lower-cased: whose mode is read and stored.
  const QString& ownerScope() const { return m_scope; }

  // For a signed-in owner: the stored mode, demo unless "normal" is stored. Once only.
  void initializeFromCache();
  // For a visitor: demo. Once only, and not after initializeFromCache.
  void initializeGuestDemo();

  // From the top bar. Counts the click even for the current mode; switches only to another one.
  // A failure to store the mode reaches the caller and leaves the mode as it was.
  Task<void> requestMode(ExperienceMode target);

  // Every write of the workspace asks here first and runs only on execute. In demo mode the
  // write is kept and the workspace switches to normal mode (switchingToNormal); when that
  // switch cannot be stored the write is dropped, the failure goes to the global error reporter
  // and the answer is blocked.
  Task<PremiumActionDecision> requestPremiumAction(PremiumFeature feature, QString source);

  // The kept write, once, and only in normal mode.
  std::optional<PendingPremiumAction> consumePendingAction();
  void clearNotice();

  // Demo telemetry; the callers call these only in demo mode.
  void recordDemoAppSelected(const QString& demoApp);
  void recordDemoTabViewed(const QString& screen, const QString& demoApp);
  void recordDemoInteraction(const QString& feature);

 private:
  // Queues a change behind those already requested; the returned task carries this change's
  // failure, while the queue goes on with the next one.
  Task<void> setMode(ExperienceMode mode, bool preservePending = false);
  // Stores the mode, then shows it.
  Task<void> persistMode(ExperienceMode mode, bool preservePending);
  void record(AppProductEvent event, const Json& context = Json::object());

  std::shared_ptr<ExperiencePreferencesService> m_preferences;
  std::shared_ptr<ObservabilityService> m_observability;
  QString m_scope;
  SerialChain m_modeChanges;
};

}  // namespace qv
