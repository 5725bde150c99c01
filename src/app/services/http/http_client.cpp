/*
 * Runs each call as one coroutine: client defaults fill the gaps in the request, the interceptors
 * see it in chain order, the exchange runs, and the outcome then passes through either the
 * response hooks or the error hooks. The verb helpers and download only shape a request for send,
 * which gives perform its own handles on the settings and the chain. Since perform is static, a
 * running call does not touch the client object. An interceptor can end the call at its step with
 * an answer or a failure.
 */
#include "services/http/http_client.h"

#include "services/http/http_exchange.h"
#include "services/http/response_decoding.h"

#include <exception>
#include <utility>

namespace qv {
namespace {

void applyOptions(HttpRequest& request, const HttpClientOptions& options) {
  // Overwrites whatever base URL the request had, while the headers and time-outs below only fill
  // gaps.
  request.baseUrl = options.baseUrl;
  for (const auto& [name, value] : options.headers.fields()) request.headers.setIfAbsent(name, value);
  // Only a JSON body gets a default type; a byte body has to bring its own Content-Type.
  if (std::holds_alternative<Json>(request.body)) {
    request.headers.setIfAbsent(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  }
  if (!request.connectTimeout) request.connectTimeout = options.connectTimeout;
  if (!request.sendTimeout) request.sendTimeout = options.sendTimeout;
  if (!request.receiveTimeout) request.receiveTimeout = options.receiveTimeout;
}

// Runs one step of one interceptor; whatever it throws ends the call as a failure of `sent`.
// (Plain arguments, no lambda: GCC 12 mishandles lambda temporaries in a co_await operand.)
template <typename T>
Task<InterceptorStep<T>> runStep(std::shared_ptr<Interceptor> interceptor,
                                 Task<InterceptorStep<T>> (Interceptor::*step)(T), T value, HttpRequest sent) {
  try {
    co_return co_await ((*interceptor).*step)(std::move(value));
  } catch (...) {
    co_return InterceptorStep<T>::reject(HttpFailure::fromException(std::current_exception(), sent));
  }
}

HttpRequest withBody(QString method, QString path, std::optional<Json> body) {
  HttpRequest request{.method = std::move(method), .path = std::move(path)};
  // A missing body leaves the request's default in place, whereas a Json null that is present is
  // still set as the body.
  if (body) request.body = std::move(*body);
  return request;
}

}  // namespace

// The scheduler is kept as a plain pointer, so it must outlive the client and its running calls;
// the network manager is co-owned.
HttpClient::HttpClient(std::shared_ptr<QNetworkAccessManager> network, HttpClientOptions options,
                       Scheduler& scheduler)
    : m_shared(std::make_shared<const Shared>(Shared{std::move(network), std::move(options), &scheduler})) {}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
  m_interceptors.append(std::move(interceptor));
}

void HttpClient::prependInterceptor(std::shared_ptr<Interceptor> interceptor) {
  m_interceptors.prepend(std::move(interceptor));
}

Task<HttpResponse> HttpClient::send(HttpRequest request) {
  return perform(m_shared, m_interceptors, std::move(request));
}

Task<HttpResponse> HttpClient::get(QString path, HttpQuery query) {
  return send({.method = QStringLiteral("GET"), .path = std::move(path), .query = std::move(query)});
}

Task<HttpResponse> HttpClient::post(QString path, std::optional<Json> body) {
  return send(withBody(QStringLiteral("POST"), std::move(path), std::move(body)));
}

Task<HttpResponse> HttpClient::put(QString path, std::optional<Json> body) {
  return send(withBody(QStringLiteral("PUT"), std::move(path), std::move(body)));
}

Task<HttpResponse> HttpClient::patch(QString path, std::optional<Json> body) {
  return send(withBody(QStringLiteral("PATCH"), std::move(path), std::move(body)));
}

Task<HttpResponse> HttpClient::remove(QString path) {
  return send({.method = QStringLiteral("DELETE"), .path = std::move(path)});
}

Task<HttpResponse> HttpClient::download(HttpRequest request, QString filePath, ReceiveProgress onProgress) {
  // Replaces any target and progress callback the request already carried.
  request.saveTo = std::move(filePath);
  request.onReceiveProgress = std::move(onProgress);
  return send(std::move(request));
}

Task<HttpResponse> HttpClient::perform(std::shared_ptr<const Shared> shared, QList<std::shared_ptr<Interceptor>> chain,
                                       HttpRequest request) {
  applyOptions(request, shared->options);

  for (const auto& interceptor : chain) {
    // The request goes in twice: one copy for the interceptor to change, one to describe the call
    // should the step throw.
    RequestStep step = co_await runStep(interceptor, &Interceptor::onRequest, request, request);
    // Both early exits leave the whole call: an answer given here skips the network and the
    // response hooks, and a failure is not offered to any onError.
    if (step.answers()) co_return std::move(step.answer());
    if (step.fails()) throw std::move(step.failure());
    request = std::move(step.passed());
  }

  std::optional<HttpResponse> response;
  std::optional<HttpFailure> failure;
  // Decoding sits inside the try as well, so its errors also become an HttpFailure. The failure is
  // stored rather than handled in the catch block because co_await is not allowed there.
  try {
    HttpResponse received = co_await exchange(shared->network, shared->scheduler, shared->options.maxRedirects, request);
    HttpResponse answer = co_await decodeResponse(std::move(received));
    if (isSuccessStatus(answer.statusCode)) {
      response.emplace(std::move(answer));
    } else {
      // A 404, for example, becomes badResponse with its decoded answer attached, so the error
      // hooks and the error mapping can still read the body.
      failure.emplace(HttpFailure(HttpFailureKind::badResponse, request, std::move(answer)));
    }
  } catch (...) {
    failure.emplace(HttpFailure::fromException(std::current_exception(), request));
  }

  if (response) {
    // The same order as for requests, not reversed. A failure raised here goes straight to the
    // caller, past the onError hooks.
    for (const auto& interceptor : chain) {
      ResponseStep step = co_await runStep(interceptor, &Interceptor::onResponse, *response, response->request);
      if (step.answers()) co_return std::move(step.answer());
      if (step.fails()) throw std::move(step.failure());
      response = std::move(step.passed());
    }
    co_return std::move(*response);
  }

  for (const auto& interceptor : chain) {
    ErrorStep step = co_await runStep(interceptor, &Interceptor::onError, *failure, failure->request());
    // An answer turns the failed call into a successful one, and the interceptors after this one
    // see neither.
    if (step.answers()) co_return std::move(step.answer());
    if (step.fails()) throw std::move(step.failure());
    failure = std::move(step.passed());
  }
  throw std::move(*failure);
}

}  // namespace qv
