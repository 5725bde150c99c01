// Checks, hand-over and gate driving of the self-update flow.
#include "state/update/update_cubit.h"

#include "core/json.h"

#include <QPointer>

#include <utility>

namespace qv {

namespace {

// Runs version checks one at a time, turns the answer into an UpdateState and a gate decision, and
// takes a found release through download and install. runCheck() asks and applyCheck() judges;
// download() and install() then read the release and the installer from the current state, so a
// step can start only from what an earlier one emitted. Checks and hand-overs share one step
// counter, through which a later step silences an earlier one. The holder may be closed or
// destroyed during a co_await, so code that goes on afterwards tests for that before touching
// members.
const QString kForcedWithoutRelease = QStringLiteral("El servidor requiere una actualización de Quorvanta.");

// Ends the running check whatever way the check leaves its scope: the flag goes and every queued
// check wakes.
class RunningCheckRelease {
 public:
  RunningCheckRelease(std::shared_ptr<AsyncEvent> event, std::function<void()> clear)
      : m_event(std::move(event)), m_clear(std::move(clear)) {}
  RunningCheckRelease(const RunningCheckRelease&) = delete;
  RunningCheckRelease& operator=(const RunningCheckRelease&) = delete;
  ~RunningCheckRelease() { release(); }
  // Works once: the first call empties m_event, so the destructor does nothing after an explicit
  // release. The flag is cleared before the event is set, because a woken check tests
  // m_runningCheck again and must find it empty.
  void release() {
    if (!m_event) return;
    m_clear();
    // The event leaves the member before it is set, so a nested call made by a resumed waiter
    // returns at once, and the local pointer keeps the event alive until set() is done.
    const auto event = std::exchange(m_event, nullptr);
    event->set();
  }

 private:
  std::shared_ptr<AsyncEvent> m_event;
  std::function<void()> m_clear;
};


}  // namespace

UpdateCubit::UpdateCubit(std::shared_ptr<UpdateService> updates, std::shared_ptr<UpdateGateService> gate,
                         std::shared_ptr<ObservabilityService> observability, Scheduler& scheduler, QObject* parent)
    : Cubit(UpdateState{}, parent),
      m_updates(std::move(updates)),
      m_gate(std::move(gate)),
      m_observability(std::move(observability)),
      m_scheduler(scheduler) {
  // Queued: the gate announces from inside requireUpdate(), which a check of this holder may be
  // calling; the forced check runs after that check has shown its outcome.
  m_gateSubscription = connect(
      m_gate.get(), &UpdateGateService::changes, this,
      [this] { detach(runCheck(UpdateChannelBo::production, true, false, true)); }, Qt::QueuedConnection);
}

void UpdateCubit::close() {
  m_periodic.cancel();
  disconnect(m_gateSubscription);
  // Work still running keeps the services it copied; nothing new starts.
  m_updates.reset();
  m_gate.reset();
  m_observability.reset();
  Cubit::close();
}

// The gate is held before the first wait, so it also covers the report on the pending install. A
// success state lasts only until the start-up check emits its checking state.
Task<void> UpdateCubit::initialize(UpdateChannelBo channel, bool automaticChecks) {
  if (isClosed()) co_return;
  QPointer<UpdateCubit> self(this);
  m_channel = channel;
  m_gate->blockUntilChecked();
  const auto updates = m_updates;
  auto pending = updates->verifyPendingUpdate();
  const PostUpdateVerification verification = co_await std::move(pending);
  // `self` is tested first: isClosed() reads this object, which may have been destroyed during the
  // wait.
  if (!self || isClosed()) co_return;
  if (verification == PostUpdateVerification::success) {
    recordEvent(AppProductEvent::updateInstallCompleted, std::nullopt);
    emit(UpdateState{.status = UpdateStatus::success});
  } else if (verification == PostUpdateVerification::failed) {
    recordEvent(AppProductEvent::updateInstallFailed, std::nullopt, QStringLiteral("build_mismatch"));
  }
  auto startupCheck = check(channel, false, true);
  co_await std::move(startupCheck);
  if (!self || isClosed()) co_return;
  // A repeated call replaces the earlier timer, or just stops it when automatic checks are off.
  // The interval counts from the end of the start-up check.
  m_periodic.cancel();
  if (automaticChecks) {
    m_periodic = m_scheduler.repeating(kCheckInterval, [self] {
      // Reads m_channel at each tick, not the channel given to initialize(), so periodic checks
      // follow a forced check to production.
      if (self && !self->isClosed()) detach(self->check(self->m_channel));
    });
  }
}

Task<void> UpdateCubit::check(UpdateChannelBo channel, bool forced, bool startup) {
  return runCheck(channel, forced, startup, false);
}

Task<void> UpdateCubit::runCheck(UpdateChannelBo channel, bool forced, bool startup, bool afterDemand) {
  if (isClosed()) co_return;
  QPointer<UpdateCubit> self(this);
  // A loop, not a single wait: several checks may wait on one event, and the first to resume can
  // start a new run that the others must wait for as well.
  while (m_runningCheck) {
    // The copy keeps the event alive, since the ending check drops the member before it wakes the
    // waiters.
    const auto running = m_runningCheck;
    co_await running->wait();
    if (!self || isClosed()) co_return;
  }
  // A check asked since the latest demand has already answered it.
  if (afterDemand && m_askedAtDemands == m_gate->updateDemands()) co_return;
  // Read after the wait, so the decision rests on what the previous check left behind. It is a
  // copy because emit() below replaces the state.
  const UpdateState now = state();
  // Leaves a required release or a blocking hand-over on screen undisturbed: a periodic tick
  // during a mandatory download ends here, before it takes a step. A failed step may be checked
  // again.
  if (!forced && now.blocksApplication() && now.status != UpdateStatus::failed) co_return;

  UpdateChannelBo used = forced ? UpdateChannelBo::production : channel;
  m_channel = used;
  // The ticket isn't kept. Taking it only makes a running hand-over outdated; checks are kept
  // apart by m_runningCheck.
  m_steps.next();
  // A demand already shown is carried over, so an unforced retry after a failure still shows as
  // demanded while it runs.
  UpdateState checking{.status = UpdateStatus::checking,
                       .forcedByServer = forced || now.forcedByServer,
                       .startup = startup};
  // An unforced check keeps the last release in view, and a failure then still carries it. A
  // forced one starts without it.
  if (!forced) checking.check = now.check;
  emit(checking);

  auto running = std::make_shared<AsyncEvent>();
  m_runningCheck = running;
  // Resets the member only if it still holds this run's event, and only if the holder still
  // exists, as the coroutine can outlive it.
  RunningCheckRelease release(running, [self, running] {
    if (self && self->m_runningCheck == running) self->m_runningCheck.reset();
  });
  const auto updates = m_updates;
  // A local copy, because close() resets m_gate while the request may be out.
  const auto gate = m_gate;
  for (int attempt = 1;; ++attempt) {
    // Counted before the request goes out. If the count is 4 here and 5 when the answer arrives,
    // the answer was overtaken by a demand.
    const quint64 demandsWhenAsked = gate->updateDemands();
    m_askedAtDemands = demandsWhenAsked;
    auto call = updates->check(used);
    const Result<UpdateCheckBo> outcome = co_await std::move(call);
    if (!self || isClosed()) break;
    // The backend demanded an update while this check was out: its answer predates the demand, so
    // it is asked again, as the demand itself asks (a mandatory release needs no second word).
    const bool overtaken = gate->updateDemands() != demandsWhenAsked;
    const bool mandatory = outcome.isSuccess() && outcome.value().manifest && outcome.value().manifest->mandatory;
    // With three attempts, overtaken answers to the first and second request are asked again; the
    // third goes to applyCheck() marked as not answering the latest demand.
    if (overtaken && !mandatory && attempt < kAttemptsPerDemand) {
      // Stays set for the remaining attempts, so a later answer without a release is treated as a
      // refusal of this build and not as up to date.
      forced = true;
      used = UpdateChannelBo::production;
      m_channel = used;
      checking.forcedByServer = true;
      checking.check.reset();
      emit(checking);
      continue;
    }
    // The outcome is shown before a queued check starts: the waiters resume inside release().
    applyCheck(outcome, checking, forced, !overtaken);
    break;
  }
  release.release();
}

// Must run while the holder is open, since it uses m_gate directly. Each path emits one final
// state, which also ends the checking state and its start-up block.
void UpdateCubit::applyCheck(const Result<UpdateCheckBo>& outcome, const UpdateState& checking, bool forced,
                             bool answersTheLatestDemand) {
  // A gate that a demand closed stays closed until a check asked since says the build may go on;
  // a failed check says nothing either way.
  const bool demanded = m_gate->closed();
  if (outcome.isFailure()) {
    // An unforced check that fails with no demand standing opens the gate, so an unreachable
    // version service doesn't lock the window.
    if (!forced && !demanded) m_gate->clear();
    emit(UpdateState{.status = UpdateStatus::failed,
                     .check = checking.check,
                     .error = outcome.error(),
                     .forcedByServer = checking.forcedByServer || demanded});
    return;
  }
  const UpdateCheckBo& found = outcome.value();
  if (found.manifest) {
    recordEvent(AppProductEvent::updateDetected, found);
    const bool mandatory = found.manifest->mandatory;
    if (mandatory) {
      // Requiring the update makes the gate announce a change, which queues another forced check
      // here. Reading the demand count again afterwards lets that check find its demand answered
      // and stop; otherwise a mandatory answer would keep causing new checks.
      m_gate->requireUpdate();
      // This check is the answer to its own demand.
      m_askedAtDemands = m_gate->updateDemands();
    } else if (answersTheLatestDemand) {
      m_gate->clear();
    }
    emit(UpdateState{.status = mandatory ? UpdateStatus::required : UpdateStatus::optionalAvailable,
                     .check = found,
                     .forcedByServer = forced || mandatory || !answersTheLatestDemand});
    recordEvent(AppProductEvent::updatePromptShown, found);
    return;
  }
  // An overtaken answer without a release counts as a refusal too, because it was read before the
  // demand. The gate is left as it is.
  if (forced || !answersTheLatestDemand) {
    // The backend refuses this build but offers nothing newer: stay closed, let the user retry.
    emit(UpdateState{.status = UpdateStatus::failed,
                     .check = found,
                     .error = AppError(AppErrorCode::conflict, kForcedWithoutRelease, true),
                     .forcedByServer = true});
    return;
  }
  m_gate->clear();
  emit(UpdateState{.status = UpdateStatus::upToDate, .check = found});
}

// readyToInstall, manualInstall and failed don't count, so the user can go on or try again from
// them.
bool UpdateCubit::handingOver() const { return isUpdateBusy(state().status); }

Task<void> UpdateCubit::download() {
  if (isClosed() || !state().manifest() || state().status == UpdateStatus::checking || handingOver()) co_return;
  QPointer<UpdateCubit> self(this);
  // Copied out of the state before the emit() below replaces it.
  const UpdateCheckBo check = *state().check;
  const UpdateManifestBo manifest = *check.manifest;
  const bool forced = state().forcedByServer;
  const Generation::Ticket ticket = m_steps.next();
  emit(UpdateState{.status = UpdateStatus::preparing, .check = check, .forcedByServer = forced});
  recordEvent(AppProductEvent::updateDownloadStarted, check);
  const auto updates = m_updates;
  // True while the holder is open and no later check, hand-over or dismissal has taken a step.
  // Captured by value in the progress callback, so it doesn't depend on this coroutine's frame.
  const auto current = [self, ticket] { return self && !self->isClosed() && self->m_steps.isCurrent(ticket); };

  // On macOS only the download is opened, so the flow ends at manualInstall, with no installer for
  // install() to use.
  if (manifest.platform == QStringLiteral("macos")) {
    auto call = updates->openMacDownload(manifest);
    const Result<void> opened = co_await std::move(call);
    if (!current()) co_return;
    if (opened.isSuccess()) {
      emit(UpdateState{.status = UpdateStatus::manualInstall, .check = check, .forcedByServer = forced});
    } else {
      emit(UpdateState{.status = UpdateStatus::failed, .check = check, .error = opened.error(), .forcedByServer = forced});
    }
    co_return;
  }

  auto call = updates->download(manifest, [self, current, check, forced](UpdateDownloadProgressBo progress) {
    if (!current()) return;
    // Full progress shows as verifying because the call hasn't returned yet: 0.4 gives
    // downloading, 1.0 gives verifying.
    self->emit(UpdateState{.status = progress.progress >= 1 ? UpdateStatus::verifying : UpdateStatus::downloading,
                           .check = check,
                           .progress = progress.progress,
                           .receivedBytes = progress.receivedBytes,
                           .totalBytes = progress.totalBytes,
                           .forcedByServer = forced});
  });
  const Result<DownloadedUpdateBo> downloaded = co_await std::move(call);
  if (!current()) co_return;
  if (downloaded.isSuccess()) {
    recordEvent(AppProductEvent::updateDownloadCompleted, check);
    // Progress and sizes are set to their final values from the manifest, whatever the last
    // progress report said.
    emit(UpdateState{.status = UpdateStatus::readyToInstall,
                     .check = check,
                     .downloaded = downloaded.value(),
                     .progress = 1,
                     .receivedBytes = manifest.fileSize,
                     .totalBytes = manifest.fileSize,
                     .forcedByServer = forced});
  } else {
    recordEvent(AppProductEvent::updateVerificationFailed, check, valueName(downloaded.error().code()));
    // Keeps the release but no installer: download() can be tried again, while install() ignores
    // the call.
    emit(UpdateState{.status = UpdateStatus::failed, .check = check, .error = downloaded.error(), .forcedByServer = forced});
  }
}

Task<void> UpdateCubit::install() {
  if (isClosed() || !state().downloaded || handingOver()) co_return;
  QPointer<UpdateCubit> self(this);
  const UpdateState before = state();
  const DownloadedUpdateBo downloaded = *before.downloaded;
  const Generation::Ticket ticket = m_steps.next();
  // The states of one install differ only in their status; the rest comes from the snapshot taken
  // before the first emit.
  const auto step = [before, downloaded](UpdateStatus status) {
    return UpdateState{.status = status,
                       .check = before.check,
                       .downloaded = downloaded,
                       .progress = 1,
                       .receivedBytes = before.receivedBytes,
                       .totalBytes = before.totalBytes,
                       .forcedByServer = before.forcedByServer};
  };
  emit(step(UpdateStatus::installing));
  recordEvent(AppProductEvent::updateInstallStarted, before.check);
  const auto updates = m_updates;
  auto call = updates->install(downloaded);
  const Result<void> installed = co_await std::move(call);
  if (!self || isClosed() || !m_steps.isCurrent(ticket)) co_return;
  if (installed.isSuccess()) {
    // restarting counts as busy, so no second download or install can start while the process is
    // about to be replaced.
    emit(step(UpdateStatus::restarting));
    co_return;
  }
  recordEvent(AppProductEvent::updateInstallFailed, before.check, valueName(installed.error().code()));
  // Keeps the verified installer, so install() can be called again without a new download.
  emit(UpdateState{.status = UpdateStatus::failed,
                   .check = before.check,
                   .downloaded = downloaded,
                   .error = installed.error(),
                   .forcedByServer = before.forcedByServer});
}

void UpdateCubit::dismissOptional() {
  if (isClosed() || state().forcedByServer || state().isMandatory()) return;
  if (state().manifest()) recordEvent(AppProductEvent::betaUpdateSkipped, state().check);
  // Outdates a running optional download, whose later progress and result are then dropped.
  m_steps.next();
  // The release stays in the state, so download() still works after it was put off.
  emit(UpdateState{.status = UpdateStatus::upToDate, .check = state().check});
}

// The result of opening the page is dropped and the state stays as it was.
Task<void> UpdateCubit::fallback() {
  if (isClosed()) co_return;
  const auto updates = m_updates;
  auto call = updates->openDownloadPage();
  co_await std::move(call);
}

void UpdateCubit::exitApplication() {
  if (m_updates) m_updates->exitApplication();
}

void UpdateCubit::recordEvent(AppProductEvent event, const std::optional<UpdateCheckBo>& check,
                              const std::optional<QString>& errorCode) {
  // close() lets go of the service, so events after it are dropped.
  if (!m_observability) return;
  JsonOut context;
  // The build fields need a release; without one only the error code, if given, is sent.
  if (check && check->manifest) {
    const UpdateManifestBo& manifest = *check->manifest;
    context.put("fromBuild", check->currentBuild)
        .put("toBuild", manifest.build)
        .put("platform", manifest.platform)
        .put("architecture", manifest.architecture)
        .put("channel", wireName(manifest.channel));
  }
  if (errorCode) context.put("errorCode", *errorCode);
  m_observability->recordProductEvent(event, std::move(context).json());
}

}  // namespace qv
