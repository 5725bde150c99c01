// Shared pieces of the HTTP tests: a client over a fake backend on a virtual clock, and awaiting
// a call that must fail.
#pragma once

#include "core/clock.h"
#include "services/http/http_client.h"
#include "services/http/http_failure.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace qv::test {

// The failure a call ended with; a call that succeeds fails the test.
inline HttpFailure failureOf(Task<HttpResponse> call) {
  try {
    const HttpResponse response = await(std::move(call));
    ADD_FAILURE() << "the call succeeded with status " << response.statusCode;
  } catch (const HttpFailure& failure) {
    return failure;
  }
  throw std::logic_error("no HttpFailure");
}

// Counts the progress signals of every reply as the client sees them. Qt's network thread
// reports them through queued events, so the server may hold a request before the client knows
// it went out; a test that moves a virtual clock past a time-out must wait for the client.
// Connected at creation, these counters run before the client's own handlers of each signal.
class ObservedNetwork : public QNetworkAccessManager {
 public:
  int requestsSent = 0;
  int uploadsStarted = 0;

  // Replies the client has not let go of yet: a reply stays until the call that made it has taken
  // its answer (or failure) and gone on, so none open means every answer was applied.
  int repliesOpen() const { return static_cast<int>(findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).size()); }
  // Ends every call still out, so a fixture can wait for their callers before its members go: a
  // call left running keeps this manager alive and would resume into a later test.
  void abortOpenReplies() {
    for (QNetworkReply* reply : findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
      if (!reply->isFinished()) reply->abort();
    }
  }

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice* outgoing = nullptr) override {
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, outgoing);
    connect(reply, &QNetworkReply::requestSent, this, [this] { ++requestsSent; });
    connect(reply, &QNetworkReply::uploadProgress, this, [this, started = false](qint64 sent, qint64) mutable {
      if (sent > 0 && !started) ++uploadsStarted;
      started = started || sent > 0;
    });
    return reply;
  }
};

// For a fixture's TearDown, while everything a call resumes into still exists: closes the
// backend, ends the calls still out and waits until their callers have taken the failure. A call
// left running keeps its network alive and would resume into a later test.
inline void endCallsInFlight(FakeBackend& backend, ObservedNetwork& network) {
  backend.stop();
  network.abortOpenReplies();
  EXPECT_TRUE(pumpUntil([&] { return network.repliesOpen() == 0; })) << network.repliesOpen() << " replies open";
}

class HttpFixture : public ::testing::Test {
 protected:
  VirtualClock clock;
  FakeBackend backend{clock};
  std::shared_ptr<ObservedNetwork> network = std::make_shared<ObservedNetwork>();
  HttpClient client{network, HttpClientOptions::backend(backend.baseUrl()), clock};

  // Runs the event loop until the backend has received `count` requests and the client knows
  // they went out. For calls without a body the client then waits for the answer; a call with a
  // body may still be sending it (untilAnswersAwaited waits for that).
  void waitForRequests(int count) {
    ASSERT_TRUE(pumpUntil([&] { return backend.requests().size() >= count && network->requestsSent >= count; }));
  }
};

}  // namespace qv::test
