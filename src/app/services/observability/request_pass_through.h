// The last interceptor of every HTTP client: the place where a development build would print the
// request exactly as it leaves. It hands every request, answer and failure on unchanged.
#pragma once

#include "services/http/interceptor.h"

namespace qv {

class RequestPassThrough final : public Interceptor {};

}  // namespace qv
