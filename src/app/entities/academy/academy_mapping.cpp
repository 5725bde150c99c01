// Field-by-field mapping of academy wire objects.
#include "entities/academy/academy_mapping.h"

namespace qv {

AcademyProgressBo AcademyProgressMapping::toBo(const AcademyProgressDto& dto) {
  // Matched by position: the order must follow the members of AcademyProgressBo, where position
  // and page could be swapped unnoticed.
  return {dto.positionMs, dto.page, dto.completed, dto.revision};
}

AcademyLessonBo AcademyLessonMapping::toBo(const AcademyLessonDto& dto) {
  QList<AcademyAttachmentBo> attachments;
  attachments.reserve(dto.attachments.size());
  for (const AcademyAttachmentDto& attachment : dto.attachments) {
    attachments.append({attachment.uuid, attachment.title, attachment.sizeBytes});
  }
  // Designated initialisers must keep the declaration order of AcademyLessonBo, or this stops
  // compiling. The attachment list is local and can be moved; the other values are copied because
  // the wire object is const.
  return {.uuid = dto.uuid,
          .categoryUuid = dto.categoryUuid,
          .categoryTitle = dto.categoryTitle,
          .title = dto.title,
          .description = dto.description,
          .fileVersion = dto.fileVersion,
          .isAudio = dto.kind == QLatin1String("audio"),
          .publishedAt = dto.publishedAt,
          .durationMs = dto.durationMs,
          .pages = dto.pages,
          .progress = AcademyProgressMapping::toBo(dto.progress),
          .attachments = std::move(attachments),
          .previousUuid = dto.previousUuid,
          .nextUuid = dto.nextUuid};
}

// Listed lessons and the welcome lesson share one mapping. The welcome stays empty when the server
// names none, and the total is the server's count, not the size of this page.
AcademyCatalogueBo AcademyCatalogueMapping::toBo(const AcademyCatalogueDto& dto) {
  AcademyCatalogueBo catalogue;
  catalogue.items.reserve(dto.items.size());
  for (const AcademyLessonDto& lesson : dto.items) catalogue.items.append(AcademyLessonMapping::toBo(lesson));
  if (dto.welcome) catalogue.welcome = AcademyLessonMapping::toBo(*dto.welcome);
  catalogue.total = dto.total;
  return catalogue;
}

}  // namespace qv
