// Tells the connectivity monitor what every main-client call learnt: an answer means the backend
// is reachable, a failure to connect means it is not.
#pragma once

#include "services/connectivity/connectivity_service.h"
#include "services/http/interceptor.h"

#include <memory>

namespace qv {

class ConnectivityInterceptor final : public Interceptor {
 public:
  explicit ConnectivityInterceptor(std::shared_ptr<ConnectivityService> connectivity);

  Task<ResponseStep> onResponse(HttpResponse response) override;
  Task<ErrorStep> onError(HttpFailure failure) override;

 private:
  std::shared_ptr<ConnectivityService> m_connectivity;
};

}  // namespace qv
