// REST client of the academy endpoints on the main HTTP client. Answers must be JSON objects: one
// that cannot be read (no body included) is logged and fails the call as FormatError.
#pragma once

#include "core/task.h"
#include "entities/academy/academy_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace qv {

class AcademyApiService {
 public:
  AcademyApiService(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  // GET /api/v1/desktop/academy/lessons/?q=<q>&offset=<offset>; q is sent as given, also empty.
  Task<AcademyCatalogueDto> catalogue(QString q, std::int64_t offset);
  // GET /api/v1/desktop/academy/lessons/<uuid>/
  Task<AcademyLessonDto> lesson(QString uuid);
  // PUT /api/v1/desktop/academy/lessons/<uuid>/progress/
  Task<AcademyProgressDto> progress(QString uuid, AcademyProgressUpdateDto body);
  // POST /api/v1/desktop/academy/resources/<resource id>/ticket/
  Task<AcademyTicketDto> ticket(QString resourceId);
  // GET /api/v1/desktop/academy/access/
  Task<AcademyAccessDto> access();

 private:
  std::shared_ptr<HttpClient> m_client;
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
