/*
 * Reads and replaces the shared decoded body; a response without one yields a single static null.
 */
#include "services/http/http_response.h"

namespace qv {

const Json& HttpResponse::json() const {
  static const Json none;
  return data ? *data : none;
}

void HttpResponse::setJson(Json value) { data = std::make_shared<const Json>(std::move(value)); }

}  // namespace qv
