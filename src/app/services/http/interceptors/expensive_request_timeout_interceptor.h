// Gives the three heavy read endpoints (visibility overview, competitors, ranking history) a
// 300 s receive time-out instead of their client's 60 s.
#pragma once

#include "services/http/interceptor.h"

namespace qv {

class ExpensiveRequestTimeoutInterceptor final : public Interceptor {
 public:
  Task<RequestStep> onRequest(HttpRequest request) override;

  // True for a GET whose URL path, without the query, is exactly one of the heavy paths.
  static bool isExpensive(const HttpRequest& request);
};

}  // namespace qv
