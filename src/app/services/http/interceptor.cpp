/*
 * The pass-through steps: each moves its argument into a `next` step and finishes without waiting
 * for anything.
 */
#include "services/http/interceptor.h"

namespace qv {

Task<RequestStep> Interceptor::onRequest(HttpRequest request) { co_return RequestStep::next(std::move(request)); }

Task<ResponseStep> Interceptor::onResponse(HttpResponse response) {
  co_return ResponseStep::next(std::move(response));
}

Task<ErrorStep> Interceptor::onError(HttpFailure failure) { co_return ErrorStep::next(std::move(failure)); }

}  // namespace qv
