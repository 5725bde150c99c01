// One call as it travels through an HTTP client's interceptor chain: what to send, how to read
// the answer, its cancellation handle, time-outs and the extra data steps leave for each other.
// Build it with designated initialisers:
//
//   client.send({.method = "POST", .path = "/api/v1/desktop/reports/", .body = Json{...},
//                .extra = {{kExpectedSessionGenerationKey, 3}}});
#pragma once

#include "core/cancel_token.h"
#include "core/clock.h"
#include "core/json.h"
#include "services/http/http_headers.h"
#include "services/http/http_query.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <variant>

namespace qv {

// Extra-data keys read by more than one part of the chain.
inline const QString kRequestWatchKey = QStringLiteral("quorvanta.request.watch");
inline const QString kExpectedSessionGenerationKey = QStringLiteral("quorvanta.expected_session_generation");

enum class HttpResponseType {
  json,   // decoded: JSON when the content type says so, else the text as a JSON string
  bytes,  // kept as they came
};

// Bytes received so far and the expected total (-1 when the server did not say).
using ReceiveProgress = std::function<void(qint64 received, qint64 total)>;

// Scheme, host (in any case) and port, the scheme's default port standing in for an absent one:
// the rule for whether credentials meant for one address may go to another.
bool sameOrigin(const QUrl& a, const QUrl& b);

struct HttpRequest {
  QString method = QStringLiteral("GET");
  // Relative to the client's base URL and already encoded (see encodedPath), or an absolute URL.
  QString path{};
  HttpQuery query{};
  HttpHeaders headers{};
  // Nothing, JSON (sent as application/json) or bytes (give the Content-Type header yourself).
  std::variant<std::monostate, Json, QByteArray> body{};
  HttpResponseType responseType = HttpResponseType::json;
  // The most bytes of a body the call may hold in memory. A larger body is refused as soon as its
  // Content-Length says so or as it arrives: the transfer is aborted and the call fails (kind
  // `unknown`, wrapping ResponseTooLargeError); nothing past the limit is kept. A download's
  // body goes to its file and is not limited.
  std::optional<qint64> maxResponseBytes{};
  // The call fails with kind `cancel` once this is cancelled; none means it cannot be cancelled.
  std::optional<CancelToken> cancelToken{};
  QVariantMap extra{};
  // The client fills absent time-outs from its options before the first step runs.
  std::optional<Duration> connectTimeout{};
  std::optional<Duration> sendTimeout{};
  std::optional<Duration> receiveTimeout{};
  // Set by the client: the base URL a relative path is resolved against.
  QString baseUrl{};
  // A download: the body goes to this file instead of memory.
  QString saveTo{};
  // The body of a successful answer as it arrives, written to the file or held in memory.
  ReceiveProgress onReceiveProgress{};

  // Base URL, path and encoded query; an invalid URL when a relative path has no base.
  QUrl url() const;
};

// A GET of `path` (already encoded). Build requests in plain functions like this one, not inside a
// coroutine: GCC 12 miscompiles braced initialisers there.
HttpRequest getRequest(QString path, HttpQuery query = {}, std::optional<CancelToken> cancelToken = std::nullopt);

}  // namespace qv
