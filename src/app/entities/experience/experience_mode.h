// The workspace modes: demo data or the user's real data. Stored and logged by name.
#pragma once

#include <QString>

#include <optional>

namespace qv {

enum class ExperienceMode { demo, normal };

inline QString experienceModeName(ExperienceMode mode) {
  return mode == ExperienceMode::demo ? QStringLiteral("demo") : QStringLiteral("normal");
}

// Exact names only: "Demo" or "trial" name no mode.
inline std::optional<ExperienceMode> experienceModeFromName(const QString& name) {
  if (name == QLatin1String("demo")) return ExperienceMode::demo;
  if (name == QLatin1String("normal")) return ExperienceMode::normal;
  return std::nullopt;
}

}  // namespace qv
