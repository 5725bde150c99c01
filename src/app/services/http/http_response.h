// An answer of the server as the interceptor chain and the caller see it, with the request that
// produced it.
#pragma once

#include "core/json.h"
#include "services/http/http_headers.h"
#include "services/http/http_request.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

namespace qv {

// 200 to 399: a 3xx that is left after the redirects were followed (a 304 for the ETag cache, one
// without a Location) is an answer, not a failure.
constexpr bool isSuccessStatus(int statusCode) { return statusCode >= 200 && statusCode <= 399; }

struct HttpResponse {
  int statusCode = 0;
  QString statusMessage{};
  HttpHeaders headers{};
  // The decoded body (JSON responses), shared and never changed after decoding: a cache may hand
  // the same body to many callers. Absent for byte responses and downloads.
  std::shared_ptr<const Json> data{};
  // The body of a byte response.
  QByteArray bytes{};
  // The request as the caller and the interceptors made it; after redirects it still names the
  // first address, which `url` does not.
  HttpRequest request{};
  // Where the answer came from: the request's URL, or the last redirect's target. Empty for an
  // answer an interceptor made up without the network.
  QUrl url{};

  // The decoded body, or null.
  const Json& json() const;
  void setJson(Json value);
};

}  // namespace qv
