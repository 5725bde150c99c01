// One concern of an HTTP client (correlation ids, build headers, the bearer token …) hooked into
// the three steps of every call. Each step passes the call on (possibly changed) or ends it:
//
//  - request steps run in order before anything is sent. A step that ends the call (answer or
//    failure) sends it straight back to the caller: no response or error step sees it.
//  - the answer then passes the response steps in the same order when its status is 200 to 399,
//    otherwise it becomes a `badResponse` failure; transport failures are failures too.
//  - failures pass the error steps in the same order. An error step that ends the call, with a
//    response (a replay through the same client) or a failure, skips the error steps after it.
//
// A step that throws ends the call with that exception wrapped in an HttpFailure (an AppError
// thrown there reaches the caller's error mapping unchanged). Interceptors live as long as their
// client; steps take their arguments by value.
#pragma once

#include "core/task.h"
#include "services/http/http_failure.h"
#include "services/http/http_request.h"
#include "services/http/http_response.h"

#include <optional>
#include <utility>

namespace qv {

// What a step decided: pass `T` on, answer now, or fail now.
template <typename T>
class InterceptorStep {
 public:
  static InterceptorStep next(T value) {
    InterceptorStep step;
    step.m_passed.emplace(std::move(value));
    return step;
  }
  static InterceptorStep resolve(HttpResponse response) {
    InterceptorStep step;
    step.m_answer.emplace(std::move(response));
    return step;
  }
  static InterceptorStep reject(HttpFailure failure) {
    InterceptorStep step;
    step.m_failure.emplace(std::move(failure));
    return step;
  }

  bool passesOn() const { return m_passed.has_value(); }
  bool answers() const { return m_answer.has_value(); }
  bool fails() const { return m_failure.has_value(); }

  T& passed() { return *m_passed; }
  HttpResponse& answer() { return *m_answer; }
  HttpFailure& failure() { return *m_failure; }

 private:
  InterceptorStep() = default;
  std::optional<T> m_passed;
  std::optional<HttpResponse> m_answer;
  std::optional<HttpFailure> m_failure;
};

using RequestStep = InterceptorStep<HttpRequest>;
using ResponseStep = InterceptorStep<HttpResponse>;
using ErrorStep = InterceptorStep<HttpFailure>;

class Interceptor {
 public:
  virtual ~Interceptor() = default;

  // Each default passes on unchanged; override only the steps the concern needs.
  virtual Task<RequestStep> onRequest(HttpRequest request);
  virtual Task<ResponseStep> onResponse(HttpResponse response);
  virtual Task<ErrorStep> onError(HttpFailure failure);
};

}  // namespace qv
