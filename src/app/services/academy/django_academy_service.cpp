// Academy operations behind the guard: whatever fails (transport, an unreadable answer, a refused
// ticket or PDF) becomes a Failure with the academy's context.
#include "services/academy/django_academy_service.h"

#include "core/format_error.h"
#include "core/guarded.h"
#include "entities/academy/academy_mapping.h"
#include "services/academy/protected_media_url.h"
#include "services/http/http_failure.h"

namespace qv {
namespace {

// Each operation hands its work to guarded as a task that calls the REST client and turns the
// answer into the academy's own types. Protected media takes two steps: a ticket is fetched for
// the resource id, then its URL is checked against the configured base URL. The media operation
// returns that URL, while the PDF operation downloads it and accepts the bytes only if their size
// and opening signature fit.
const QByteArray kPdfSignature = QByteArrayLiteral("%PDF-");

// The ticket's URL, checked against the client's own backend.
Task<QUrl> protectedMedia(std::shared_ptr<AcademyApiService> api, QString baseUrl, QString resourceId) {
  // A ticket is requested on every call and none is kept, since its URL is short-lived.
  const AcademyTicketDto ticket = co_await api->ticket(std::move(resourceId));
  co_return protectedMediaUrl(baseUrl, ticket.url);
}

[[noreturn]] void refusePdf() { throw FormatError(QStringLiteral("Invalid protected PDF")); }

HttpRequest pdfRequest(const QUrl& url) {
  return {.method = QStringLiteral("GET"),
          .path = url.toString(QUrl::FullyEncoded),
          .responseType = HttpResponseType::bytes,
          .maxResponseBytes = DjangoAcademyService::kMaxPdfBytes};
}

Task<QByteArray> downloadPdf(std::shared_ptr<AcademyApiService> api, std::shared_ptr<HttpClient> client,
                             QString resourceId) {
  const QUrl url = co_await protectedMedia(api, client->options().baseUrl, std::move(resourceId));
  HttpResponse response;
  try {
    const HttpRequest request = pdfRequest(url);
    response = co_await client->send(request);
  } catch (const HttpFailure& failure) {
    // A body over the cap is refused like any other file that is not an acceptable PDF.
    if (isResponseTooLarge(failure)) refusePdf();
    // Other transport failures go on unchanged, so guarded sees the original error and not a
    // complaint about the PDF.
    throw;
  }
  const QByteArray& bytes = response.bytes;
  // The size is checked again on the received bytes: exactly 26,214,400 passes, one more is
  // refused, and so is an empty body or one shorter than the signature.
  if (bytes.size() < kPdfSignature.size() || bytes.size() > DjangoAcademyService::kMaxPdfBytes ||
      !bytes.startsWith(kPdfSignature))
    refusePdf();
  co_return QByteArray(bytes);
}

}  // namespace

DjangoAcademyService::DjangoAcademyService(std::shared_ptr<AcademyApiService> api, std::shared_ptr<HttpClient> client)
    : m_api(std::move(api)), m_client(std::move(client)) {}

DiagnosticContext DjangoAcademyService::failureContext() {
  return {.area = DiagnosticArea::academy, .action = DiagnosticAction::open};
}

Task<Result<AcademyCatalogueBo>> DjangoAcademyService::catalogue(QString q, std::int64_t offset) {
  // The work captures the client by shared pointer and not the service, so a request under way
  // does not depend on the service still existing.
  return guarded(failureContext(), [api = m_api, q = std::move(q), offset]() -> Task<AcademyCatalogueBo> {
    const AcademyCatalogueDto dto = co_await api->catalogue(q, offset);
    co_return AcademyCatalogueMapping::toBo(dto);
  });
}

Task<Result<AcademyLessonBo>> DjangoAcademyService::lesson(QString uuid) {
  return guarded(failureContext(), [api = m_api, uuid = std::move(uuid)]() -> Task<AcademyLessonBo> {
    const AcademyLessonDto dto = co_await api->lesson(uuid);
    co_return AcademyLessonMapping::toBo(dto);
  });
}

Task<Result<AcademyAccessBo>> DjangoAcademyService::access() {
  return guarded(failureContext(), [api = m_api]() -> Task<AcademyAccessBo> {
    const AcademyAccessDto dto = co_await api->access();
    co_return AcademyAccessBo{dto.enabled, dto.allowed};
  });
}

Task<Result<QUrl>> DjangoAcademyService::media(QString resourceId) {
  // This lambda is no coroutine itself: it passes on the task of protectedMedia, whose by-value
  // parameters keep their own copies of the id and base URL across the ticket request.
  return guarded(failureContext(), [api = m_api, client = m_client, resourceId = std::move(resourceId)] {
    return protectedMedia(api, client->options().baseUrl, resourceId);
  });
}

Task<Result<QByteArray>> DjangoAcademyService::pdf(QString resourceId) {
  return guarded(failureContext(), [api = m_api, client = m_client, resourceId = std::move(resourceId)] {
    return downloadPdf(api, client, resourceId);
  });
}

Task<Result<AcademyProgressBo>> DjangoAcademyService::saveProgress(QString uuid, QString fileVersion,
                                                                   AcademyProgressBo progress) {
  // Filled by position, so the order here must follow the members of the DTO.
  AcademyProgressUpdateDto body{std::move(fileVersion), {progress.positionMs, progress.page, progress.completed,
                                                         progress.revision}};
  return guarded(failureContext(), [api = m_api, uuid = std::move(uuid), body = std::move(body)]() -> Task<AcademyProgressBo> {
    const AcademyProgressDto saved = co_await api->progress(uuid, body);
    // The caller gets the progress from the server's answer, including its revision, not an echo
    // of what was sent.
    co_return AcademyProgressMapping::toBo(saved);
  });
}

}  // namespace qv
