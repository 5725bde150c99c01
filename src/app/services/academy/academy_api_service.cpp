// The academy's endpoints. Lesson uuids and resource ids enter paths only as single encoded
// segments, so a value from the server can never point a call at another endpoint.
#include "services/academy/academy_api_service.h"

#include "services/http/http_path.h"

namespace qv {

// Both collaborators are shared, so the service keeps them alive along with their other users.
AcademyApiService::AcademyApiService(std::shared_ptr<HttpClient> client,
                                     std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

// Each call here follows the same steps: copy the parse-error logger, build the request, wait for
// the response, then read it into the call's DTO. The arguments come by value because a coroutine
// keeps its own parameters across the wait, while a reference could dangle.
Task<AcademyCatalogueDto> AcademyApiService::catalogue(QString q, std::int64_t offset) {
  const auto parseErrors = m_parseErrors;  // the call needs nothing of this object once it waits
  HttpQuery query;
  query.add(QStringLiteral("q"), q).add(QStringLiteral("offset"), QString::number(offset));
  // m_client is read before the wait begins; past this point only the local logger and the
  // response are used.
  const HttpResponse response =
      co_await m_client->get(QStringLiteral("/api/v1/desktop/academy/lessons/"), std::move(query));
  co_return parseErrors->read<AcademyCatalogueDto>(response);
}

Task<AcademyLessonDto> AcademyApiService::lesson(QString uuid) {
  const auto parseErrors = m_parseErrors;
  // The uuid fills the "{}" of the template. The finished path is a local, so it stays alive in
  // the coroutine while the request is under way.
  const QString path = encodedPath(QStringLiteral("/api/v1/desktop/academy/lessons/{}/"), {uuid});
  const HttpResponse response = co_await m_client->get(path);
  co_return parseErrors->read<AcademyLessonDto>(response);
}

Task<AcademyProgressDto> AcademyApiService::progress(QString uuid, AcademyProgressUpdateDto body) {
  const auto parseErrors = m_parseErrors;
  const QString path = encodedPath(QStringLiteral("/api/v1/desktop/academy/lessons/{}/progress/"), {uuid});
  // The body is turned into JSON before the request starts, so nothing reads the DTO afterwards.
  const HttpResponse response = co_await m_client->put(path, body.toJson());
  co_return parseErrors->read<AcademyProgressDto>(response);
}

// Resource "42" posts to "/api/v1/desktop/academy/resources/42/ticket/". The request carries no
// body: the path alone names the resource.
Task<AcademyTicketDto> AcademyApiService::ticket(QString resourceId) {
  const auto parseErrors = m_parseErrors;
  const QString path = encodedPath(QStringLiteral("/api/v1/desktop/academy/resources/{}/ticket/"), {resourceId});
  const HttpResponse response = co_await m_client->post(path);
  co_return parseErrors->read<AcademyTicketDto>(response);
}

Task<AcademyAccessDto> AcademyApiService::access() {
  const auto parseErrors = m_parseErrors;
  const HttpResponse response = co_await m_client->get(QStringLiteral("/api/v1/desktop/academy/access/"));
  co_return parseErrors->read<AcademyAccessDto>(response);
}

}  // namespace qv
