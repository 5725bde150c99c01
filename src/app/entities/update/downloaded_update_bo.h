// What the hand-over of a release reports: download progress, the verified installer, and at the
// next start whether a pending update was installed.
#pragma once

#include "entities/update/update_manifest_bo.h"

#include <cstdint>

namespace qv {

struct UpdateDownloadProgressBo {
  double progress = 0;  // 0..1
  std::int64_t receivedBytes = 0;
  std::int64_t totalBytes = 0;

  bool operator==(const UpdateDownloadProgressBo&) const = default;
};

// The release whose installer was downloaded and passed size, digest and signature checks.
struct DownloadedUpdateBo {
  UpdateManifestBo manifest{};

  bool operator==(const DownloadedUpdateBo&) const = default;
};

enum class PostUpdateVerification { none, success, failed };

}  // namespace qv
