// One academy lesson (an audio recording or a PDF document) with its attachments, the links the
// server gives to the lessons around it, and the user's progress in it.
#pragma once

#include "core/clock.h"
#include "entities/academy/academy_progress_bo.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct AcademyAttachmentBo {
  QString uuid;  // the attachment's resource id
  QString title;
  std::int64_t sizeBytes = 0;  // 0 when the server gives none

  bool operator==(const AcademyAttachmentBo&) const = default;
};

struct AcademyLessonBo {
  QString uuid;  // also the resource id of the lesson's own audio or PDF
  QString categoryUuid;
  QString categoryTitle;
  QString title;
  QString description;
  QString fileVersion;  // progress is bound to this version of the media file
  bool isAudio = false;
  Instant publishedAt{};
  std::int64_t durationMs = 0;
  std::int64_t pages = 0;
  AcademyProgressBo progress{};
  QList<AcademyAttachmentBo> attachments{};
  std::optional<QString> previousUuid{};
  std::optional<QString> nextUuid{};

  // A copy with only the progress replaced.
  AcademyLessonBo withProgress(const AcademyProgressBo& value) const {
    AcademyLessonBo copy = *this;
    copy.progress = value;
    return copy;
  }

  bool operator==(const AcademyLessonBo&) const = default;
};

}  // namespace qv
