// One round trip over the network for a request that has passed the request steps: sends it,
// applies the connection, send and receive time-outs and the cancellation handle, and collects
// the answer. Every answer with a status comes back as a response with its raw body and the URL
// it came from after redirects (judging the status is the client's); anything else is thrown as
// an HttpFailure.
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "services/http/http_request.h"
#include "services/http/http_response.h"

#include <QNetworkAccessManager>

#include <memory>

namespace qv {

// The manager is shared so that it outlives every reply in flight: a coroutine waiting on a reply
// whose manager is gone would never resume. The request's time-outs must be filled in.
Task<HttpResponse> exchange(std::shared_ptr<QNetworkAccessManager> network, Scheduler* scheduler, int maxRedirects,
                            HttpRequest request);

// How many calls on `network` have sent their whole request and now wait for the answer, with
// only the receive time-out watching them. The server may hold a request before the client
// knows it went out (Qt reports progress through queued events), so a test moves a virtual clock
// past a time-out once its call is counted here, not once the server has it.
int answersAwaited(const QNetworkAccessManager& network);

}  // namespace qv
