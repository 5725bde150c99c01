// The HTTP client every backend call goes through: one shared QNetworkAccessManager, the client's
// options and an ordered chain of interceptors (see interceptor.h for the chain's rules).
//
//   HttpResponse page = co_await client.get(encodedPath("/api/v1/desktop/apps/{}/", {id}),
//                                           {{"page", {"2"}}, {"tag", {"a", "b"}}});
//   co_await client.send({.method = "PATCH", .path = path, .body = Json{{"name", name}},
//                         .cancelToken = token});
//
// A call returns the response (status 200 to 399) or throws HttpFailure; services let their
// guard map it. Redirects are followed by the client (at most options().maxRedirects, never from
// https to http, credentials dropped when the origin changes); connection, send and receive
// time-outs run on the injected Scheduler.
#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "core/task.h"
#include "services/http/http_client_options.h"
#include "services/http/http_request.h"
#include "services/http/http_response.h"
#include "services/http/interceptor.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class HttpClient {
 public:
  HttpClient(std::shared_ptr<QNetworkAccessManager> network, HttpClientOptions options,
             Scheduler& scheduler = systemScheduler());

  const HttpClientOptions& options() const { return m_shared->options; }

  // Appends to the chain; a request passes interceptors in the order they were added.
  void addInterceptor(std::shared_ptr<Interceptor> interceptor);
  // Puts an interceptor in front of all those added before.
  void prependInterceptor(std::shared_ptr<Interceptor> interceptor);
  const QList<std::shared_ptr<Interceptor>>& interceptors() const { return m_interceptors; }

  // The whole chain for one call. Calls already running keep the chain they started with, and
  // need nothing of this object after they started.
  Task<HttpResponse> send(HttpRequest request);

  Task<HttpResponse> get(QString path, HttpQuery query = {});
  Task<HttpResponse> post(QString path, std::optional<Json> body = std::nullopt);
  Task<HttpResponse> put(QString path, std::optional<Json> body = std::nullopt);
  Task<HttpResponse> patch(QString path, std::optional<Json> body = std::nullopt);
  Task<HttpResponse> remove(QString path);

  // Streams the body of a successful answer into a partial file beside `filePath`, reporting
  // progress, and replaces `filePath` with it (atomically) once the answer is complete. A failed
  // call removes only the partial file: what `filePath` held before stays. A symbolic link at
  // `filePath` is refused before anything is sent.
  Task<HttpResponse> download(HttpRequest request, QString filePath, ReceiveProgress onProgress = {});

 private:
  struct Shared {
    std::shared_ptr<QNetworkAccessManager> network;
    HttpClientOptions options;
    Scheduler* scheduler;
  };
  static Task<HttpResponse> perform(std::shared_ptr<const Shared> shared,
                                    QList<std::shared_ptr<Interceptor>> chain, HttpRequest request);

  std::shared_ptr<const Shared> m_shared;
  QList<std::shared_ptr<Interceptor>> m_interceptors;
};

// The answer of one call read as Answer (see fromJsonValue). Free of the client object, so a call
// needs nothing of it once it waits; an answer without a body reads as null and fails the read.
template <typename Answer>
Task<Answer> decodedAnswer(std::shared_ptr<HttpClient> client, HttpRequest request) {
  const HttpResponse response = co_await client->send(std::move(request));
  co_return fromJsonValue<Answer>(response.json());
}

}  // namespace qv
