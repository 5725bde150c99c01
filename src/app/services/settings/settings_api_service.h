// REST client of the workspace preferences on the main HTTP client. HTTP failures arrive as
// HttpFailure and unreadable answers (no body included) as FormatError, both unchanged for the
// caller's guard.
#pragma once

#include "core/json.h"
#include "core/task.h"
#include "entities/settings/settings_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <memory>

namespace qv {

class SettingsApiService {
 public:
  SettingsApiService(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  // GET /api/v1/desktop/workspace/preferences/
  Task<UserPreferencesDto> preferences();
  // PATCH /api/v1/desktop/workspace/preferences/ with `body` as the JSON body.
  Task<UserPreferencesDto> updatePreferences(Json body);

 private:
  std::shared_ptr<HttpClient> m_client;
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
