// Calls of the workspace-preferences endpoint.
#include "services/settings/settings_api_service.h"

namespace qv {
namespace {

// Reads and changes the workspace preferences through one path: a GET fetches them and a PATCH
// sends a JSON body. Both wait for the HTTP client, then hand the whole response to the shared
// parse-error logger, which turns it into the DTO.
const QString kPreferencesPath = QStringLiteral("/api/v1/desktop/workspace/preferences/");

}  // namespace

SettingsApiService::SettingsApiService(std::shared_ptr<HttpClient> client,
                                       std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

Task<UserPreferencesDto> SettingsApiService::preferences() {
  const auto parseErrors = m_parseErrors;  // the call needs nothing of this object once it waits
  const HttpResponse response = co_await m_client->get(kPreferencesPath);
  co_return parseErrors->read<UserPreferencesDto>(response);
}

Task<UserPreferencesDto> SettingsApiService::updatePreferences(Json body) {
  const auto parseErrors = m_parseErrors;
  // The body is moved into the request, so nothing may read it afterwards.
  const HttpResponse response = co_await m_client->patch(kPreferencesPath, std::move(body));
  co_return parseErrors->read<UserPreferencesDto>(response);
}

}  // namespace qv
