// The data-portability operations: each one's start, success, cancel and failure states.
#include "state/data/data_portability_cubit.h"

#include <QPointer>
#include <QUrl>

namespace qv {

DataPortabilityCubit::DataPortabilityCubit(std::shared_ptr<DataPortabilityService> service,
                                           std::shared_ptr<FileService> files, Scheduler& scheduler, QObject* parent)
    : Cubit(DataPortabilityState(), parent),
      m_service(std::move(service)),
      m_files(std::move(files)),
      m_scheduler(scheduler) {}

// Covers a holder destroyed without close(). A waiting rereadAfterUnknownOutcome has its own copy
// of the token and ends on the cancel without touching the destroyed object.
DataPortabilityCubit::~DataPortabilityCubit() { m_closed.cancel(); }

// The ticket is taken before the state goes out, so an operation started in answer to that state
// gets a newer ticket and this one's outcome is dropped.
Generation::Ticket DataPortabilityCubit::startFresh(double progress) {
  const Generation::Ticket ticket = m_generation.next();
  emit(DataPortabilityState{.status = DataPortabilityStatus::loading, .progress = progress});
  return ticket;
}

// Used where the outcome still needs what is shown: a failed import or restore goes back to its
// preview, and a repeated save to its restore result.
Generation::Ticket DataPortabilityCubit::startKeeping(double progress) {
  const Generation::Ticket ticket = m_generation.next();
  emit(state().copyWith({.status = DataPortabilityStatus::loading, .progress = progress}));
  return ticket;
}

void DataPortabilityCubit::showFreshError(const AppError& error) {
  emit(DataPortabilityState{.status = DataPortabilityStatus::error, .error = error});
}

Task<void> DataPortabilityCubit::pickCsv(std::optional<QString> destinationContextUuid, bool includeNotes,
                                         bool includeTags) {
  if (isClosed()) co_return;
  // The holder may be destroyed during the await. The pointer then turns null, so after the await
  // members are reached through it and not through `this`.
  QPointer<DataPortabilityCubit> self(this);
  // The preview on screen goes now; importing a file the user no longer sees would be wrong.
  m_pickedCsv.reset();
  const Generation::Ticket ticket = startFresh(kPickProgress);
  auto picking = m_service->pickAndPreviewCsv(std::move(destinationContextUuid), includeNotes, includeTags);
  const Result<std::optional<PickedCsvPreviewBo>> result = co_await std::move(picking);
  if (!self || !self->applies(ticket)) co_return;
  if (result.isFailure()) {
    self->showFreshError(result.error());
    co_return;
  }
  const std::optional<PickedCsvPreviewBo>& picked = result.value();
  // Success without a value is a cancelled pick, which is no error: the holder goes back to its
  // initial state.
  if (!picked) {
    self->emit(DataPortabilityState());
    co_return;
  }
  // Stored after the ticket check, together with the preview shown, so a late answer from an older
  // pick cannot change which file importPreview sends.
  self->m_pickedCsv = *picked;
  self->emit(DataPortabilityState{
      .status = DataPortabilityStatus::preview, .csvPreview = picked->preview, .progress = 1.0});
}

Task<bool> DataPortabilityCubit::importPreview() {
  if (isClosed() || !m_pickedCsv) co_return false;
  QPointer<DataPortabilityCubit> self(this);
  const Generation::Ticket ticket = startKeeping(kConfirmProgress);
  auto importing = m_service->importCsv(*m_pickedCsv);
  const Result<CsvImportResultBo> result = co_await std::move(importing);
  if (!self || self->isClosed()) co_return false;
  // A newer operation or clear() owns the state now, so nothing is emitted and the picked file,
  // perhaps a newer one, is left alone. The caller still learns whether the data changed: if
  // clear() ran during a successful import, the state stays initial and the result is true.
  if (!self->applies(ticket)) co_return result.isSuccess();
  if (result.isFailure()) {
    // m_pickedCsv stays set, so a second confirmation sends the same file again.
    self->emit(self->state().copyWith({.status = DataPortabilityStatus::error, .error = result.error()}));
    co_return false;
  }
  // Without this a second call would pass the check at the top and import the same file twice.
  self->m_pickedCsv.reset();
  self->emit(DataPortabilityState{
      .status = DataPortabilityStatus::loaded, .importResult = result.value(), .progress = 1.0});
  co_return true;
}

Task<void> DataPortabilityCubit::pickBackup(QString strategy) {
  if (isClosed()) co_return;
  QPointer<DataPortabilityCubit> self(this);
  const Generation::Ticket ticket = startFresh(kPickProgress);
  auto picking = m_service->pickAndPreviewBackup(std::move(strategy));
  const Result<std::optional<BackupRestorePreviewBo>> result = co_await std::move(picking);
  if (!self || !self->applies(ticket)) co_return;
  if (result.isFailure()) {
    self->showFreshError(result.error());
    co_return;
  }
  const std::optional<BackupRestorePreviewBo>& preview = result.value();
  if (!preview) {
    self->emit(DataPortabilityState());
    co_return;
  }
  self->emit(DataPortabilityState{
      .status = DataPortabilityStatus::backupPreview, .backupPreview = *preview, .progress = 1.0});
}

Task<bool> DataPortabilityCubit::restoreBackup() {
  // The preview to restore lives in the state itself, not in a member as the CSV does, so an
  // operation that starts from a fresh state also withdraws it.
  if (isClosed() || !state().backupPreview) co_return false;
  QPointer<DataPortabilityCubit> self(this);
  // Copied because the next line replaces the state it is read from.
  const BackupRestorePreviewBo preview = *state().backupPreview;
  const Generation::Ticket ticket = startKeeping(kConfirmProgress);
  auto restoring = m_service->restoreBackup(preview);
  const Result<BackupRestoreResultBo> result = co_await std::move(restoring);
  if (!self || self->isClosed()) co_return false;
  if (!self->applies(ticket)) co_return result.isSuccess();
  if (result.isFailure()) {
    self->emit(self->state().copyWith({.status = DataPortabilityStatus::error, .error = result.error()}));
    co_return false;
  }
  // A fresh state: the preview is gone, so another restore needs a new one (its token is spent,
  // or, when the outcome is unknown, may be).
  const BackupRestoreResultBo& restored = result.value();
  std::optional<SavedPortableFileBo> saved = restored.safetyBackup;
  // The copy saved normally comes first. The kept one stands in for it unless the result marks the
  // safety backup unusable; with neither, savedFile stays empty and openFolder does nothing.
  if (!saved && !restored.safetyBackupUnusable) saved = restored.keptSafetyBackup;
  self->emit(DataPortabilityState{
      .status = DataPortabilityStatus::loaded, .restoreResult = restored, .savedFile = saved, .progress = 1.0});
  co_return true;
}

Task<void> DataPortabilityCubit::createBackup() {
  // The lambda holds the service itself and not `this`, so the call does not depend on the
  // holder's lifetime.
  const std::shared_ptr<DataPortabilityService> service = m_service;
  auto running = runSave([service] { return service->createBackup(); });
  co_await std::move(running);
}

Task<void> DataPortabilityCubit::exportKeywords(std::optional<QString> appUuid, std::optional<QString> contextUuid,
                                                QStringList keywordUuids, QString scope) {
  const std::shared_ptr<DataPortabilityService> service = m_service;
  auto running = runSave([service, appUuid, contextUuid, keywordUuids, scope] {
    return service->exportKeywords(appUuid, contextUuid, keywordUuids, scope);
  });
  co_await std::move(running);
}

// The call runs after the loading state is shown. `call` is a by-value parameter, so it and its
// captured arguments live in the coroutine until the save has ended.
Task<void> DataPortabilityCubit::runSave(SaveCall call) {
  if (isClosed()) co_return;
  QPointer<DataPortabilityCubit> self(this);
  const Generation::Ticket ticket = startFresh(kSaveProgress);
  auto saving = call();
  const Result<std::optional<SavedPortableFileBo>> result = co_await std::move(saving);
  if (!self || !self->applies(ticket)) co_return;
  if (result.isFailure()) {
    self->showFreshError(result.error());
    co_return;
  }
  // A cancelled save dialog shows the same, without a file.
  self->emit(DataPortabilityState{.status = DataPortabilityStatus::loaded, .savedFile = result.value(), .progress = 1.0});
}

Task<void> DataPortabilityCubit::saveSafetyBackup() {
  if (isClosed() || !state().restoreResult || !state().restoreResult->unsavedSafetyBackup) co_return;
  QPointer<DataPortabilityCubit> self(this);
  const PortableFileBo file = *state().restoreResult->unsavedSafetyBackup;
  // The restore result has to stay in the state: after a failure or a cancelled dialog it still
  // holds the unsaved file, which lets the user try again.
  const Generation::Ticket ticket = startKeeping(kSaveProgress);
  auto saving = m_service->saveSafetyBackup(file);
  const Result<std::optional<SavedPortableFileBo>> result = co_await std::move(saving);
  if (!self || !self->applies(ticket)) co_return;
  if (result.isFailure()) {
    self->emit(self->state().copyWith({.status = DataPortabilityStatus::error, .error = result.error()}));
    co_return;
  }
  DataPortabilityState next = self->state().copyWith({.status = DataPortabilityStatus::loaded, .progress = 1.0});
  if (!result.value()) {
    // Cancelled again: the file stays offered.
    self->emit(next);
    co_return;
  }
  // From here the file is on disk. Removing it from the restore result makes a further call return
  // at the first check, and savedFile lets openFolder show where it went.
  next.savedFile = result.value();
  if (next.restoreResult) {
    next.restoreResult->unsavedSafetyBackup.reset();
    // The service records the failed save as the last warning, after any other.
    if (!next.restoreResult->warnings.isEmpty()) next.restoreResult->warnings.removeLast();
  }
  self->emit(next);
}

Task<void> DataPortabilityCubit::openFolder() {
  if (isClosed() || !state().savedFile) co_return;
  QPointer<DataPortabilityCubit> self(this);
  // The folder is stored as a URL while the file service is given a local path. QUrl returns an
  // empty string for a URL that is not a local file.
  const QString folder = state().savedFile->folderUri.toLocalFile();
  auto opening = m_files->openDirectory(folder);
  const Result<void> result = co_await std::move(opening);
  // No generation: nothing was started, so the failure joins whatever is shown now.
  if (!self || self->isClosed() || result.isSuccess()) co_return;
  // Copying the current state keeps savedFile, so the folder can be tried again after the error.
  self->emit(self->state().copyWith({.status = DataPortabilityStatus::error, .error = result.error()}));
}

void DataPortabilityCubit::clear() {
  // The new ticket is not used: taking it makes the running operation's ticket stale. That
  // operation still runs to its end, but its outcome is no longer shown.
  m_generation.next();
  m_pickedCsv.reset();
  emit(DataPortabilityState());
}

Task<void> DataPortabilityCubit::rereadAfterUnknownOutcome(std::function<void()> reread) {
  const DataPortabilityState& shown = state();
  // Decided once, from the state at the call. A later clear() or new operation does not stop the
  // rereads; closing the holder does.
  const bool unknown = (shown.importResult && shown.importResult->outcomeUnknown) ||
                       (shown.restoreResult && shown.restoreResult->outcomeUnknown);
  if (isClosed() || !unknown || !reread) co_return;
  // Held here: a wait outlives the holder only until its close cancels it.
  Scheduler* scheduler = &m_scheduler;
  const CancelToken closed = m_closed;
  Duration waited{};
  for (const Duration at : kRereadsAfterUnknownOutcome) {
    // The times count from the start, while sleep takes a length, so the part already waited is
    // subtracted: 15 s first, then 60 - 15 = 45 s.
    auto sleeping = scheduler->sleep(at - waited, closed);
    // A false answer means the wait was cancelled. Leaving at once keeps `reread` from running
    // after the holder has closed.
    if (!co_await std::move(sleeping)) co_return;
    waited = at;
    reread();
  }
}

std::optional<SavedPortableFileBo> DataPortabilityCubit::takeSafetyBackupKeptAtClose() {
  // A closed holder could not show the file, so the service's record is left as it is and not used
  // up.
  if (isClosed()) return std::nullopt;
  const std::optional<SavedPortableFileBo> kept = m_service->safetyBackupKeptAtClose();
  if (!kept) return std::nullopt;
  // Forgetting runs on its own and is not awaited. `kept` is already a copy, so the value shown
  // and returned does not depend on it.
  detach(m_service->forgetSafetyBackupKeptAtClose());
  // Any other status means an operation is running or has left something to show, which must not
  // be replaced. The caller gets the file in both cases.
  if (state().status == DataPortabilityStatus::initial) {
    emit(DataPortabilityState{.status = DataPortabilityStatus::loaded, .savedFile = kept, .progress = 1.0});
  }
  return kept;
}

// Running operations go stale and waiting rereads are cancelled before the base class closes. A
// second call returns at once.
void DataPortabilityCubit::close() {
  if (isClosed()) return;
  m_generation.next();
  m_pickedCsv.reset();
  m_closed.cancel();
  Cubit::close();
}

}  // namespace qv
