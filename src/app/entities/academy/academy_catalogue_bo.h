// What the academy's catalogue and access endpoints answer, as the rest of the client sees it.
#pragma once

#include "entities/academy/academy_lesson_bo.h"

#include <QList>

#include <cstdint>
#include <optional>

namespace qv {

// One page of the catalogue for a query, with the lesson to show first when the server names one.
struct AcademyCatalogueBo {
  QList<AcademyLessonBo> items{};
  std::optional<AcademyLessonBo> welcome{};
  std::int64_t total = 0;  // lessons matching the query on the server

  bool operator==(const AcademyCatalogueBo&) const = default;
};

struct AcademyAccessBo {
  bool enabled = false;  // false: the academy is switched off on the server
  bool allowed = false;

  bool operator==(const AcademyAccessBo&) const = default;
};

}  // namespace qv
