// What the self-update flow shows: the step it is at, the last version check with its release,
// the verified installer, download progress and the failure to show. Built whole at every change.
#pragma once

#include "core/app_error.h"
#include "entities/update/downloaded_update_bo.h"
#include "entities/update/update_manifest_bo.h"

#include <cstdint>
#include <optional>

namespace qv {

// In a fixed order, idle (0) to failed (13).
enum class UpdateStatus {
  idle,
  checking,
  upToDate,
  optionalAvailable,
  required,
  preparing,
  downloading,
  verifying,
  readyToInstall,
  manualInstall,
  installing,
  restarting,
  success,
  failed,
};

// A release is being handed over: preparing, downloading, verifying, installing or restarting.
bool isUpdateBusy(UpdateStatus status);
// A hand-over is running, waiting for the user's next step (install, manual installation) or
// has failed.
bool isHandOverStep(UpdateStatus status);

struct UpdateState {
  UpdateStatus status = UpdateStatus::idle;
  std::optional<UpdateCheckBo> check = {};  // the last check's outcome
  std::optional<DownloadedUpdateBo> downloaded = {};
  double progress = 0;  // 0..1, of the download
  std::int64_t receivedBytes = 0;
  std::int64_t totalBytes = 0;
  std::optional<AppError> error = {};
  // The backend demanded the update, or the release is mandatory.
  bool forcedByServer = false;
  // The version check at start (or after a sign-in) is running.
  bool startup = false;

  // The checked release, when there is one.
  const UpdateManifestBo* manifest() const { return check && check->manifest ? &*check->manifest : nullptr; }
  bool isMandatory() const { return manifest() && manifest()->mandatory; }
  // Nothing but the update dialog may be used: while the start-up check runs, and while a
  // mandatory or demanded update is pending, being handed over, or failed.
  bool blocksApplication() const;

  bool operator==(const UpdateState&) const = default;
};

}  // namespace qv
