// Developer-log records and telemetry posts.
#include "services/observability/safe_observability_service.h"

#include "core/utc_time.h"
#include "services/http/interceptors/jwt_interceptor.h"
#include "services/observability/log_redaction.h"

namespace qv {
namespace {

// Writes observability records as JSON lines to the developer log and posts product events to the
// backend. Every record method ends in record, which adds time and level and redacts the context.
// Only recordProductEvent goes further: it checks consent, logs the event, then starts a detached
// post if the event may leave the machine and a client is available. The client arrives separately
// through setHttpClient.
const QString kTelemetryPath = QStringLiteral("/api/v1/desktop/telemetry/");

// Failed or refused posts are dropped: telemetry never retries and never reports.
Task<void> ignoringFailures(Task<HttpResponse> post) {
  // The task is a by-value parameter, so this coroutine's frame owns it until the post has
  // finished.
  try {
    co_await std::move(post);
  } catch (...) {
  }
}

// Product events are counted also without a session: the post goes out without the user's token
// when the session has none.
HttpRequest telemetryPost(const QString& event, const Json& context) {
  // Redacts the context itself, because the redaction in record covers only the log line and not
  // what is sent.
  return HttpRequest{.method = QStringLiteral("POST"),
                     .path = kTelemetryPath,
                     .body = JsonOut().put("event", event).put("context", LogRedaction::sanitizeMap(context)).json(),
                     .extra = {{kSessionOptionalKey, true}}};
}

}  // namespace

SafeObservabilityService::SafeObservabilityService(AppConfig config, std::shared_ptr<PreferenceStore> preferences,
                                                   std::shared_ptr<DeveloperLogSink> sink, const Clock& clock)
    : m_config(std::move(config)), m_preferences(std::move(preferences)), m_sink(std::move(sink)), m_clock(clock) {}

// The client is held weakly, so this service does not keep it alive. Until this is called, product
// events reach the developer log only.
void SafeObservabilityService::setHttpClient(std::shared_ptr<HttpClient> client) { m_client = std::move(client); }

void SafeObservabilityService::recordHttpStarted(const QString& correlationId, const QString& method) {
  record(JsonOut().put("method", method).json(), QStringLiteral("http_request_started"), AppLogLevel::debug,
         correlationId);
}

void SafeObservabilityService::recordHttpCompleted(const QString& correlationId, const QString& method,
                                                   int statusCode) {
  record(JsonOut().put("method", method).put("statusCode", statusCode).json(),
         QStringLiteral("http_request_completed"), AppLogLevel::debug, correlationId);
}

void SafeObservabilityService::recordHttpFailed(const QString& correlationId, const QString& method,
                                                std::optional<int> statusCode) {
  record(JsonOut().put("method", method).put("statusCode", statusCode).json(), QStringLiteral("http_request_failed"),
         AppLogLevel::warning, correlationId);
}

// Has no request to refer to, so the record's correlationId is null.
void SafeObservabilityService::recordApplicationFailure(const QString& source) {
  record(JsonOut().put("source", source).json(), QStringLiteral("application_failure"), AppLogLevel::error,
         std::nullopt);
}

void SafeObservabilityService::recordProductEvent(AppProductEvent event, const Json& context) {
  // Checked before anything else, so without consent the event is missing from the developer log
  // as well as from the backend.
  if (!telemetryEnabled()) return;
  const QString name = wireName(event);
  record(context, name, AppLogLevel::info, std::nullopt);
  // Locking gives a local owner, which keeps the client alive while send is being called; the
  // result is null when the client is unset or already gone.
  const std::shared_ptr<HttpClient> client = m_client.lock();
  // The event has been logged by now, so onboardingStarted, for example, ends here with a log line
  // and no post.
  if (isRecordedLocallyOnly(event) || !client) return;
  // The call needs nothing of the client once started, so the task may outlive this service.
  detach(ignoringFailures(client->send(telemetryPost(name, context))));
}

bool SafeObservabilityService::telemetryEnabled() const {
  try {
    // An absent preference gives true; a stored false switches product events off.
    return m_preferences->getBool(telemetryConsentKey()).value_or(true);
  } catch (const PreferenceTypeError&) {
    qCWarning(lcPreferences) << "stored preference telemetry_consent has an unexpected type; using its default";
    return true;
  }
}

void SafeObservabilityService::record(const Json& context, const QString& event, AppLogLevel level,
                                      const std::optional<QString>& correlationId) {
  std::optional<QString> safeId;
  // The id sits outside the context, where sanitizeMap does not reach it, so it is masked
  // separately as text.
  if (correlationId) safeId = LogRedaction::sanitize(*correlationId);
  // The context is redacted here for all callers, which can therefore pass it as it is. The
  // timestamp is taken from the injected clock when the record is built.
  const Json line = JsonOut()
                        .put("timestamp", utcTimestampText(m_clock.now()))
                        .put("level", valueName(level))
                        .put("event", event)
                        .put("correlationId", safeId)
                        .put("context", LogRedaction::sanitizeMap(context))
                        .json();
  try {
    m_sink->write(QString::fromUtf8(jsonText(line)));
  } catch (...) {
    // The developer log is best effort; a failing write must not fail the caller.
  }
}

}  // namespace qv
