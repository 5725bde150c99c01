// The academy's lessons, protected media and progress as the academy state holder uses them.
// Every operation answers a Result and never throws.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/academy/academy_catalogue_bo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>

namespace qv {

class AcademyService {
 public:
  virtual ~AcademyService() = default;

  // One page of lessons matching `q` (sent unchanged), starting at `offset`.
  virtual Task<Result<AcademyCatalogueBo>> catalogue(QString q, std::int64_t offset) = 0;
  virtual Task<Result<AcademyLessonBo>> lesson(QString uuid) = 0;
  virtual Task<Result<AcademyAccessBo>> access() = 0;
  // A fresh short-lived URL of a lesson's or an attachment's media, checked to lead to the
  // backend's academy resources; the audio player opens it itself.
  virtual Task<Result<QUrl>> media(QString resourceId) = 0;
  // The PDF behind a lesson's or an attachment's resource id, held in memory only.
  virtual Task<Result<QByteArray>> pdf(QString resourceId) = 0;
  // The progress the server stored; codes `conflict` and `notFound` are the caller's to resolve.
  virtual Task<Result<AcademyProgressBo>> saveProgress(QString uuid, QString fileVersion,
                                                       AcademyProgressBo progress) = 0;
};

}  // namespace qv
