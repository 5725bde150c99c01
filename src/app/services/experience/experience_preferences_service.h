// Remembers per user whether the workspace was last used in demo or normal mode.
#pragma once

#include "core/task.h"
#include "entities/experience/experience_mode.h"

#include <QString>

#include <optional>

namespace qv {

class ExperiencePreferencesService {
 public:
  virtual ~ExperiencePreferencesService() = default;

  // None when nothing, or no mode's exact name, is stored for the owner.
  virtual std::optional<ExperienceMode> readMode(const QString& owner) const = 0;
  // Completes with the store's answer; a failing store fails it.
  virtual Task<bool> saveMode(const QString& owner, ExperienceMode mode) = 0;
};

}  // namespace qv
