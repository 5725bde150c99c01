/*
 * Turns an application error into a queued report and passes the user's own texts straight to the
 * REST client. Reporting settles the time, incident id and support code first, encodes the
 * diagnostic document from them, then enqueues and flushes, and looks for its result in the flush
 * answer under the same incident id. Public operations read the session generation at their start
 * and compare it again after waiting, because the user can change while a coroutine is suspended.
 * Exceptions from the queue or client are held and mapped to a failure result.
 */
#include "services/reporting/django_reporting_service.h"

#include "core/app_error_mapper.h"
#include "core/utc_time.h"

#include <QRegularExpression>

#include <exception>

namespace qv {
namespace {

// Applies to source references and stack frames separately, so a document may hold 20 of each.
constexpr qsizetype kMaxListEntries = 20;
// A context with more variables than this marks the document truncated; the entries themselves
// come from toSafeMap.
constexpr qsizetype kMaxContextVariables = 24;
constexpr qsizetype kMaxPlaceLength = 128;

// "file.cpp:12" or "file.cpp:12:5": a place without directories, so no local path leaves the
// machine.
bool isSourcePlace(const QString& text) {
  // The name part admits no slash, backslash or space: "a.cpp:12:5" passes, "src/a.cpp:12" does
  // not.
  static const QRegularExpression place(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.]+\\.(?:cpp|cc|cxx|h|hpp):\\d+(?::\\d+)?")));
  return !text.isEmpty() && text.size() <= kMaxPlaceLength && place.match(text).hasMatch();
}

// Text that fails the identifier check is replaced by an empty optional, so the rejected text
// itself never enters the document.
Json safe(const std::optional<QString>& text) {
  if (!text) return nullptr;
  return toJsonValue(DjangoReportingService::safeIdentifier(*text));
}

template <typename T>
Json orNull(const std::optional<T>& value) {
  return toJsonValue(value);
}

// Drops the last element of the first non-empty list, in the order of what matters least.
bool dropOneListEntry(Json& document) {
  // One entry goes per call. With 2 frames and 3 references, the first two calls empty the stack
  // trace and the third takes the last reference. A key the context did not write is skipped.
  for (const char* key : {"stacktrace", "source_references", "variables"}) {
    auto list = document.find(key);
    if (list != document.end() && !list->empty()) {
      list->erase(list->size() - 1);
      return true;
    }
  }
  // Nothing is left to drop, which ends the loop in fitDiagnostic even if the text is still too
  // long.
  return false;
}

// A time recorded with the error wins over the current one, so reporting the same error again
// yields the same time and, through incidentOf, the same generated id.
Instant occurrenceOf(const AppError& error, Instant now) {
  if (error.occurredAt()) return *error.occurredAt();
  if (error.diagnostics() && error.diagnostics()->capturedAt) return *error.diagnostics()->capturedAt;
  return now;
}

// An id the error already carries is kept. Otherwise the raw tick count and the code name are
// joined: count 1700 and name "x" give "1700-x".
QString incidentOf(const AppError& error, Instant occurredAt) {
  if (error.incidentId()) return *error.incidentId();
  return QString::number(occurredAt.time_since_epoch().count()) + QLatin1Char('-') + valueName(error.code());
}

// The incident id becomes the client event id, the key under which reportError later finds the
// sent report. A correlation id that fails the check is omitted and does not stop the report.
ErrorReportCreateDto createBody(const AppError& error, const QString& incidentId, const QString& supportCode,
                                const QString& additional) {
  return {
      .clientEventId = incidentId,
      .category = wireName(error.code()),
      .supportCode = supportCode,
      .correlationId = error.correlationId() ? DjangoReportingService::safeIdentifier(*error.correlationId()) : std::nullopt,
      .message = error.message(),
      .additionalInformation = additional,
  };
}

// Text of only spaces becomes empty here and is still sent.
ErrorReportUpdateDto informationBody(const QString& text) {
  return {.information = text.trimmed(), .additionalInformation = std::nullopt};
}

FeedbackCreateDto feedbackBody(const QString& text) {
  return {.message = text.trimmed()};
}

}  // namespace

// Only the clock's address is stored, so the clock must outlive this service.
DjangoReportingService::DjangoReportingService(std::shared_ptr<DiagnosticQueueService> queue,
                                               std::shared_ptr<ReportingApiService> api,
                                               std::shared_ptr<ClientBuildService> clientBuild,
                                               QString environment, SessionGenerationReader sessionGeneration,
                                               Clock& clock)
    : m_queue(std::move(queue)),
      m_api(std::move(api)),
      m_clientBuild(std::move(clientBuild)),
      m_environment(std::move(environment)),
      m_sessionGeneration(std::move(sessionGeneration)),
      m_clock(&clock) {}

bool DjangoReportingService::sameSession(int generation) const {
  return m_sessionGeneration() == generation;
}

// The parameters are taken by value so that the coroutine owns them across its suspensions.
Task<Result<std::int64_t>> DjangoReportingService::reportError(AppError error, QString supportCode) {
  const int generation = m_sessionGeneration();
  // A plain end of session, the update gate and the portfolio limit are not incidents.
  if (error.isExpectedInterruption() || error.isPortfolioLimit()) co_return Failure{error};
  if (!sameSession(generation)) co_return Failure{AppError::sessionChangedFailure()};

  // Fixed before the build is read, so time spent waiting there cannot shift the reported moment.
  const Instant occurredAt = occurrenceOf(error, m_clock->now());
  const QString incidentId = incidentOf(error, occurredAt);
  std::optional<ClientBuildBo> build;
  try {
    // A failed read leaves the build empty; the report still goes out, with its build fields null
    // and listed as missing.
    build = co_await m_clientBuild->read();
  } catch (...) {
  }
  if (!sameSession(generation)) co_return Failure{AppError::sessionChangedFailure()};

  // The error's own code takes precedence over the one passed in.
  const QString code = error.supportCode().value_or(supportCode);
  const QString additional = encodeDiagnostic(error, build, m_environment, incidentId, occurredAt, code);
  // The backend created this report itself; only a schema-2 report still waits for our document.
  if (error.reportId() && error.diagnosticSchemaVersion() != kDiagnosticSchemaVersion) {
    // An error with report id 7 and another schema version answers 7 at once, without touching the
    // queue. With schema 2 it goes on, and the 7 is handed to the queue.
    co_return Success{*error.reportId()};
  }

  std::exception_ptr thrown;
  try {
    // The generation from the start of the call is passed, not the current one, so the queue can
    // refuse a report whose session has changed. That exception skips the flush.
    co_await m_queue->enqueue(createBody(error, incidentId, code, additional), generation, error.reportId());
    const SentReports sent = co_await m_queue->flush();
    // Compared before the answer is examined, so an ended session gets the session failure even
    // when the report was sent.
    if (!sameSession(generation)) co_return Failure{AppError::sessionChangedFailure()};
    // Left out of this pass, the report stays queued for a later one; this call does not wait.
    if (!sent.contains(incidentId)) co_return Failure{AppError::genericFailure()};
    co_return Success{sent.value(incidentId)};
  } catch (...) {
    thrown = std::current_exception();
  }
  co_return Failure{AppErrorMapper::fromObject(thrown)};
}

Task<Result<void>> DjangoReportingService::addErrorInformation(std::int64_t reportId, QString text) {
  const int generation = m_sessionGeneration();
  std::exception_ptr thrown;
  try {
    // The pin lets the request be refused if the session changes before sending; the comparison
    // after it covers a change during the wait.
    co_await m_api->updateError(reportId, informationBody(text), ReportingApiService::pinnedTo(generation));
    if (!sameSession(generation)) co_return Failure{AppError::sessionChangedFailure()};
    co_return Success{};
  } catch (...) {
    thrown = std::current_exception();
  }
  co_return Failure{AppErrorMapper::fromObject(thrown)};
}

Task<Result<std::int64_t>> DjangoReportingService::sendFeedback(QString text) {
  const int generation = m_sessionGeneration();
  std::exception_ptr thrown;
  try {
    const FeedbackResponseDto response =
        co_await m_api->createFeedback(feedbackBody(text), ReportingApiService::pinnedTo(generation));
    // The backend may have stored it, but the user who wrote it is gone: do not report back.
    if (!sameSession(generation)) co_return Failure{AppError::sessionChangedFailure()};
    co_return Success{response.feedbackId};
  } catch (...) {
    thrown = std::current_exception();
  }
  co_return Failure{AppErrorMapper::fromObject(thrown)};
}

std::optional<QString> DjangoReportingService::safeIdentifier(const QString& text) {
  // Anchored on the whole text: "$" alone would also accept a trailing line break.
  static const QRegularExpression identifier(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_.-]{1,96}")));
  // Unfit text is rejected whole, not stripped: "a b" and empty text both give nothing.
  if (!identifier.match(text).hasMatch()) return std::nullopt;
  return text;
}

QString DjangoReportingService::encodeDiagnostic(const AppError& error, const std::optional<ClientBuildBo>& build,
                                                 const QString& environment, const QString& incidentId,
                                                 Instant occurredAt, const QString& supportCode) {
  const std::optional<ErrorDiagnostics>& evidence = error.diagnostics();
  const std::optional<DiagnosticContext> context = evidence ? evidence->context : std::nullopt;

  QStringList references;
  Json frames = Json::array();
  if (evidence) {
    for (const QString& reference : evidence->sourceReferences) {
      // The limit counts accepted entries, so rejected references do not use up places.
      if (references.size() == kMaxListEntries) break;
      if (isSourcePlace(reference)) references << reference;
    }
    for (const DiagnosticFrame& frame : evidence->frames) {
      if (frames.size() == kMaxListEntries) break;
      // A frame needs both a fit symbol and a fit source; otherwise it is dropped whole.
      if (safeIdentifier(frame.symbol) && isSourcePlace(frame.source)) {
        frames.push_back(JsonOut().put("symbol", frame.symbol).put("source", frame.source).json());
      }
    }
  }

  QStringList missing;
  if (!context) missing << QStringLiteral("context");
  if (!context || context->variables.isEmpty()) missing << QStringLiteral("variables");
  if (!build) missing << QStringLiteral("build") << QStringLiteral("architecture");
  // No source revision is built in, so the commit is always unknown.
  missing << QStringLiteral("commit");
  // Tested after filtering, so frames that were all rejected count as a missing stack trace.
  if (frames.empty()) missing << QStringLiteral("stacktrace");

  // Compares the counts before filtering: 25 references mark the document as cut even if only 15
  // of them pass.
  const bool cut = (evidence && (evidence->sourceReferences.size() > kMaxListEntries ||
                                 evidence->frames.size() > kMaxListEntries)) ||
                   (context && context->variables.size() > kMaxContextVariables);

  Json document = Json::object();
  document["schema_version"] = kDiagnosticSchemaVersion;
  if (context) {
    // The named copy keeps the map alive during the loop; items() on a temporary would leave it
    // dangling. The context is written before the fields below, so these win over an equal key.
    const Json contextMap = context->toSafeMap();
    for (const auto& [key, value] : contextMap.items()) document[key] = value;
  }
  document["occurred_at"] = toJsonValue(utcTimestampText(occurredAt));
  document["environment"] = safe(environment);
  document["app_version"] = build ? safe(build->version) : Json(nullptr);
  document["build"] = build ? Json(build->build) : Json(nullptr);
  document["os"] = build ? safe(build->platform) : Json(nullptr);
  document["architecture"] = build ? safe(build->architecture) : Json(nullptr);
  document["channel"] = build ? safe(build->distribution) : Json(nullptr);
  document["commit"] = nullptr;
  document["support_code"] = safe(supportCode);
  document["incident_id"] = safe(incidentId);
  document["correlation_id"] = safe(error.correlationId());
  document["request_id"] = evidence ? safe(evidence->requestId) : Json(nullptr);
  document["exception_type"] = evidence ? safe(evidence->exceptionType) : Json(nullptr);
  document["cause_type"] = evidence ? safe(evidence->causeType) : Json(nullptr);
  document["transport_type"] = evidence ? safe(evidence->transportType) : Json(nullptr);
  document["method"] = evidence ? safe(evidence->method) : Json(nullptr);
  document["status"] = evidence ? orNull(evidence->status) : Json(nullptr);
  document["duration_ms"] = evidence ? orNull(evidence->durationMs) : Json(nullptr);
  document["source_references"] = toJsonValue(references);
  document["stacktrace"] = frames;
  document["missing_fields"] = toJsonValue(missing);
  // "commit" is in the list unconditionally, so this is true for every document.
  document["incomplete"] = !missing.isEmpty();
  // Covers the list limits only; fitDiagnostic may still turn it to true for size.
  document["truncated"] = cut;

  return QString::fromUtf8(fitDiagnostic(std::move(document)));
}

// Works on its own copy and measures the encoded bytes again after each drop. With 12100 bytes,
// the flag still false and frames of 60 bytes including the comma, two frames go: 12039 bytes, as
// "true" is one shorter than "false", then 11979.
QByteArray DjangoReportingService::fitDiagnostic(Json document, qsizetype maxBytes) {
  QByteArray text = jsonText(document);
  while (text.size() > maxBytes && dropOneListEntry(document)) {
    document["truncated"] = true;
    text = jsonText(document);
  }
  return text;
}

}  // namespace qv
