// One record of the academy's queue of progress not yet confirmed by the server, and its stored
// JSON form.
#pragma once

#include "core/json.h"
#include "entities/academy/academy_progress_bo.h"

#include <QString>

#include <optional>

namespace qv {

struct AcademyPendingProgress {
  QString uuid;     // the lesson
  QString version;  // the lesson's file version when the progress changed
  AcademyProgressBo progress{};

  // {"uuid", "version", "position", "page", "completed", "revision"}, in that order.
  Json toStored() const;
  // None unless the value is an object with "uuid" and "version" texts, whole-number "position",
  // "page" and "revision", and a boolean "completed".
  static std::optional<AcademyPendingProgress> fromStored(const Json& value);

  bool operator==(const AcademyPendingProgress&) const = default;
};

}  // namespace qv
