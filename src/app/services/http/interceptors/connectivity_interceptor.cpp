#include "services/http/interceptors/connectivity_interceptor.h"

namespace qv {

ConnectivityInterceptor::ConnectivityInterceptor(std::shared_ptr<ConnectivityService> connectivity)
    : m_connectivity(std::move(connectivity)) {}

Task<ResponseStep> ConnectivityInterceptor::onResponse(HttpResponse response) {
  m_connectivity->markOnline();
  co_return ResponseStep::next(std::move(response));
}

Task<ErrorStep> ConnectivityInterceptor::onError(HttpFailure failure) {
  // The transport reports every socket-level failure (refused, reset, closed, unknown host, TLS)
  // as connectionError, so the kind alone tells. Time-outs after connecting, error statuses and
  // cancellations say nothing about reachability.
  if (failure.kind() == HttpFailureKind::connectionError || failure.kind() == HttpFailureKind::connectionTimeout) {
    m_connectivity->markOffline();
  }
  co_return ErrorStep::next(std::move(failure));
}

}  // namespace qv
