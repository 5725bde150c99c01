// Self-update as the update state holder sees it: the version check, the hand-over of an accepted
// release, and at start whether a pending update was installed. Nothing here throws.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/update/downloaded_update_bo.h"
#include "entities/update/update_channel_bo.h"
#include "entities/update/update_manifest_bo.h"

#include <functional>

namespace qv {

using UpdateProgressCallback = std::function<void(UpdateDownloadProgressBo progress)>;

class UpdateService {
 public:
  virtual ~UpdateService() = default;

  // Asks the backend for a newer release on `channel`; a release is returned only once verified.
  virtual Task<Result<UpdateCheckBo>> check(UpdateChannelBo channel) = 0;
  // Downloads the installer of a verified release and checks its size, digest and signature.
  virtual Task<Result<DownloadedUpdateBo>> download(UpdateManifestBo manifest, UpdateProgressCallback onProgress) = 0;
  // Opens the disk image of a macOS release in the system browser.
  virtual Task<Result<void>> openMacDownload(UpdateManifestBo manifest) = 0;
  // Validates the release with the backend before installing; automatic installation is not
  // enabled, so this always ends with a failure that explains why.
  virtual Task<Result<void>> install(DownloadedUpdateBo downloaded) = 0;
  // Whether the update recorded before the last exit is now running; forgets the record.
  virtual Task<PostUpdateVerification> verifyPendingUpdate() = 0;
  virtual Task<Result<void>> openDownloadPage() = 0;
  // Ends the process with exit code 0.
  virtual void exitApplication() = 0;
};

}  // namespace qv
