// The experience mode of the signed-in owner, the write waiting to be resumed after a switch to
// normal mode, and a notice to show once.
#pragma once

#include "entities/experience/experience_mode.h"
#include "entities/experience/premium_feature.h"

#include <QString>

#include <optional>

namespace qv {

struct ExperienceState {
  ExperienceMode mode = ExperienceMode::demo;
  bool initialized = false;  // never returns to false
  std::optional<PremiumFeature> pendingFeature = {};
  std::optional<QString> pendingSource = {};
  std::optional<QString> notice = {};

  // A clear flag wins over a value for the same field; clearPending drops both pending fields.
  struct Changes {
    std::optional<ExperienceMode> mode = {};
    std::optional<bool> initialized = {};
    std::optional<PremiumFeature> pendingFeature = {};
    std::optional<QString> pendingSource = {};
    std::optional<QString> notice = {};
    bool clearPending = false;
    bool clearNotice = false;
  };
  ExperienceState copyWith(const Changes& changes) const;

  bool operator==(const ExperienceState&) const = default;
};

}  // namespace qv
