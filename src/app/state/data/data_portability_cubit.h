// The state holder behind the data-portability dialog: runs the data service's operations on the
// user's request, shows the running one's progress as a fraction, and keeps the outcome until the
// next operation or until the dialog clears it. One per experience-mode workspace, so a preview or
// a result survives closing and reopening the dialog.
//
// Every operation that starts takes a new generation; its outcome is applied only while that
// generation is current and the holder open, so a late answer never replaces a newer state. The
// holder refuses nothing while an operation runs: the dialog disables what would start another.
// Opening the saved file's folder is the exception: it starts nothing, and its failure is added to
// whatever state is current.
//
// An import or a restore whose answer never came may still be applied by the backend after the
// client gave up: the outcome says so, the preview is gone (its token may be spent), the caller
// reloads at once and, through `rereadAfterUnknownOutcome`, once more at each of
// `kRereadsAfterUnknownOutcome` while the holder is open.
#pragma once

#include "core/cancel_token.h"
#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "services/data/data_portability_service.h"
#include "services/files/file_service.h"
#include "state/data/data_portability_state.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class DataPortabilityCubit final : public Cubit<DataPortabilityState> {
  Q_OBJECT

 public:
  // Progress shown while each kind of operation runs.
  static constexpr double kPickProgress = 0.2;
  static constexpr double kConfirmProgress = 0.5;
  static constexpr double kSaveProgress = 0.25;
  // After the client gave up on an import or a restore, the times (from then) at which what it
  // touched is read once more.
  static constexpr std::array<Duration, 2> kRereadsAfterUnknownOutcome{std::chrono::seconds(15),
                                                                      std::chrono::seconds(60)};

  // `scheduler` times the rereads after an unknown outcome and must outlive the holder.
  DataPortabilityCubit(std::shared_ptr<DataPortabilityService> service, std::shared_ptr<FileService> files,
                       Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);
  // A reread still waiting ends without running.
  ~DataPortabilityCubit() override;

  // Picks a CSV file and shows the backend's preview of importing it into the destination market
  // context. A cancelled pick forgets any file picked before.
  Task<void> pickCsv(std::optional<QString> destinationContextUuid, bool includeNotes, bool includeTags);
  // Imports the picked file. Nothing without one. True when the backend imported it or may have
  // (the data changed), also when a newer operation has replaced this one's outcome meanwhile;
  // false after a failure or once the holder is closed. A failure keeps the preview, to be
  // confirmed again; an unknown outcome does not.
  Task<bool> importPreview();
  // Picks a backup file and shows the backend's preview of restoring it with `strategy`.
  Task<void> pickBackup(QString strategy);
  // Restores the previewed backup. Nothing without one. Returns as importPreview.
  Task<bool> restoreBackup();
  Task<void> createBackup();
  Task<void> exportKeywords(std::optional<QString> appUuid, std::optional<QString> contextUuid,
                            QStringList keywordUuids, QString scope);
  // Saves again the safety backup that the last restore could not save. Nothing without one.
  Task<void> saveSafetyBackup();
  // Shows the saved file's folder in the system's file browser. Nothing without a saved file.
  Task<void> openFolder();
  // Back to the initial state; forgets the picked file and drops the running operation's outcome.
  void clear();
  // When the outcome shown is an import or restore left unknown, runs `reread` at each of
  // kRereadsAfterUnknownOutcome while the holder is open (also after the dialog cleared it: the
  // backend may still apply it); otherwise ends at once. Called right after the confirmation
  // returned true.
  Task<void> rereadAfterUnknownOutcome(std::function<void()> reread);
  // The safety backup a restore kept while the program was closing, told once: it becomes the
  // saved file shown (so "Abrir carpeta" opens its folder) while nothing else is shown, and the
  // next start says nothing of it. None when there is none.
  std::optional<SavedPortableFileBo> takeSafetyBackupKeptAtClose();

  void close() override;

 private:
  // The state an operation starts from: none of the earlier outcome.
  Generation::Ticket startFresh(double progress);
  // The shown outcome kept, loading.
  Generation::Ticket startKeeping(double progress);
  bool applies(Generation::Ticket ticket) const { return !isClosed() && m_generation.isCurrent(ticket); }
  using SaveCall = std::function<Task<Result<std::optional<SavedPortableFileBo>>>()>;
  // A backup or an export: the service call that makes the file and saves it, from a fresh state.
  Task<void> runSave(SaveCall call);
  void showFreshError(const AppError& error);

  std::shared_ptr<DataPortabilityService> m_service;
  std::shared_ptr<FileService> m_files;
  Scheduler& m_scheduler;
  CancelToken m_closed;  // ends the rereads' waits
  Generation m_generation;
  std::optional<PickedCsvPreviewBo> m_pickedCsv;  // what importPreview sends
};

}  // namespace qv
