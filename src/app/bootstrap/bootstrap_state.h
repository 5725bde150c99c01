// What the start-up screen shows: still starting, ready for the root view, or failed with the
// error the user sees.
#pragma once

#include "core/app_error.h"

#include <QString>

#include <optional>

namespace qv {

enum class BootstrapStatus { initializing, ready, failure };

enum class BootstrapFailureStage { configuration, localServices };

// "configuration", "localServices".
QString valueName(BootstrapFailureStage stage);
// "bootstrap_" and the stage's name: the source key of its reports and support codes.
QString sourceKey(BootstrapFailureStage stage);

struct BootstrapState {
  BootstrapStatus status = BootstrapStatus::initializing;
  std::optional<AppError> error{};  // only in failure

  bool operator==(const BootstrapState&) const = default;
};

}  // namespace qv
