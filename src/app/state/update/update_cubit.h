// The self-update flow of the whole window: the version check at start and after each sign-in,
// a periodic check every 30 minutes, a forced production check whenever the backend demands an
// update (the gate's `changes`), the hand-over of a release and the pending-install report. It
// drives the update gate: held while the start-up check runs, opened when a check ends without a
// mandatory release (a failing version endpoint never blocks the client), closed while a
// mandatory one is pending. A forced check that finds nothing leaves the gate closed and fails
// with a conflict the user can retry or quit on. A gate that the backend's demand (a 426) closed
// is opened only by a check asked after that demand which finds no mandatory release: a failed
// check leaves it closed and shows the demand, and a check the demand overtook asks again as a
// forced one instead of answering with what it read before.
#pragma once

// Qt first: moc cannot read the coroutine headers.
#include <QMetaObject>
#include <QObject>

#include "core/async_event.h"
#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "services/observability/observability_service.h"
#include "services/update/update_gate_service.h"
#include "services/update/update_service.h"
#include "state/update/update_state.h"

#include <chrono>
#include <memory>
#include <optional>

namespace qv {

class UpdateCubit final : public Cubit<UpdateState> {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kCheckInterval{1800};
  // Version requests one check makes while demands keep overtaking it; the last answer then
  // counts as one the demand overtook.
  static constexpr int kAttemptsPerDemand = 3;

  // Starts no check; from now until close() every `changes` of the gate asks for a forced check
  // on the production channel, once the current event has been handled.
  UpdateCubit(std::shared_ptr<UpdateService> updates, std::shared_ptr<UpdateGateService> gate,
              std::shared_ptr<ObservabilityService> observability, Scheduler& scheduler = systemScheduler(),
              QObject* parent = nullptr);

  // Remembers `channel`, holds the gate, reports a pending install, runs the start-up check, then
  // (re)starts the periodic check when `automaticChecks`.
  Task<void> initialize(UpdateChannelBo channel, bool automaticChecks);
  // One check at a time: a call while one runs waits for it, then runs itself. An unforced check
  // is skipped while the window is blocked, unless the last step failed. A forced one always asks
  // for production, and production becomes the remembered channel.
  Task<void> check(UpdateChannelBo channel, bool forced = false, bool startup = false);
  // Hands the checked release over: the browser on macOS, else the verified installer. Ignored
  // without a release and while a check or another hand-over runs.
  Task<void> download();
  // Asks the backend to validate the downloaded release; ignored without one.
  Task<void> install();
  // Leaves an optional release for later; nothing for a mandatory or demanded one.
  void dismissOptional();
  Task<void> fallback();
  // Ends the process.
  void exitApplication();

  // The channel periodic checks ask for.
  UpdateChannelBo channel() const { return m_channel; }
  bool hasPeriodicCheck() const { return m_periodic.isActive(); }

  // Cancels the periodic check and the gate subscription and lets go of the services: a closed
  // holder starts nothing.
  void close() override;

 private:
  void recordEvent(AppProductEvent event, const std::optional<UpdateCheckBo>& check,
                   const std::optional<QString>& errorCode = std::nullopt);
  // `afterDemand`: asked by a demand of the gate, so skipped when a check asked since that demand
  // has already run.
  Task<void> runCheck(UpdateChannelBo channel, bool forced, bool startup, bool afterDemand);
  void applyCheck(const Result<UpdateCheckBo>& outcome, const UpdateState& checking, bool forced,
                  bool answersTheLatestDemand);
  bool handingOver() const;

  std::shared_ptr<UpdateService> m_updates;
  std::shared_ptr<UpdateGateService> m_gate;
  std::shared_ptr<ObservabilityService> m_observability;
  Scheduler& m_scheduler;
  UpdateChannelBo m_channel = UpdateChannelBo::production;
  TimerHandle m_periodic;
  // Set when the running check ends; null while none runs.
  std::shared_ptr<AsyncEvent> m_runningCheck;
  // The gate's demand count when the latest version request went out.
  std::optional<quint64> m_askedAtDemands;
  // Every check and hand-over takes a ticket: progress and outcomes of a hand-over that a later
  // step replaced are dropped.
  Generation m_steps;
  QMetaObject::Connection m_gateSubscription;
};

}  // namespace qv
