// A release the client accepted: the manifest that passed the signature and every rule, and the
// outcome of one version check.
#pragma once

#include "entities/update/update_channel_bo.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace qv {

struct UpdateManifestBo {
  QString version{};
  int build = 0;
  UpdateChannelBo channel = UpdateChannelBo::production;
  QString platform{};
  QString architecture{};
  QUrl artifactUrl{};
  QString sha256{};  // 64 lower-case hexadecimal digits
  std::int64_t fileSize = 0;  // bytes
  QString codeSigningIdentity{};
  bool mandatory = false;
  QString releaseNotes{};

  bool operator==(const UpdateManifestBo&) const = default;
};

struct UpdateCheckBo {
  int currentBuild = 0;  // the running client's build number
  bool betaEligible = false;
  std::optional<UpdateManifestBo> manifest{};  // none: no newer release for this client

  bool operator==(const UpdateCheckBo&) const = default;
};

}  // namespace qv
