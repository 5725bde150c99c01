// From the academy's wire objects to the values the rest of the client works with.
#pragma once

#include "entities/academy/academy_catalogue_bo.h"
#include "entities/academy/academy_dtos.h"

namespace qv {

struct AcademyProgressMapping {
  static AcademyProgressBo toBo(const AcademyProgressDto& dto);
};

struct AcademyLessonMapping {
  // Only the exact kind "audio" makes an audio lesson; attachments keep their order.
  static AcademyLessonBo toBo(const AcademyLessonDto& dto);
};

struct AcademyCatalogueMapping {
  static AcademyCatalogueBo toBo(const AcademyCatalogueDto& dto);
};

}  // namespace qv
