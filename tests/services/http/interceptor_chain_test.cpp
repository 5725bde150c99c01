// The interceptor chain: order of the steps on the way out and back, and which steps a call
// that one step ended skips.
#include "core/app_error_mapper.h"
#include "http_test_support.h"

#include <functional>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::FakeAnswer;
using test::failureOf;

// Records every step it runs and marks what passes it; each step can be scripted instead.
class Marker : public Interceptor {
 public:
  Marker(QString name, std::shared_ptr<QStringList> journal) : m_name(std::move(name)), m_journal(std::move(journal)) {}

  // Setting one of these replaces the default behaviour of that step, marker header included; the
  // journal entry is still written. Lambdas with captures that run as coroutines read them from
  // the stored closure, so a hook must not be replaced while a call is suspended in it.
  std::function<Task<RequestStep>(HttpRequest)> request;
  std::function<Task<ResponseStep>(HttpResponse)> response;
  std::function<Task<ErrorStep>(HttpFailure)> error;

  Task<RequestStep> onRequest(HttpRequest call) override {
    // Written before the hook runs, so a step that rejects or throws still shows in the journal.
    m_journal->append(m_name + ":request");
    if (request) co_return co_await request(std::move(call));
    mark(call.headers, "X-Trace");
    co_return RequestStep::next(std::move(call));
  }
  Task<ResponseStep> onResponse(HttpResponse answer) override {
    m_journal->append(m_name + ":response");
    if (response) co_return co_await response(std::move(answer));
    mark(answer.headers, "X-Back");
    co_return ResponseStep::next(std::move(answer));
  }
  Task<ErrorStep> onError(HttpFailure failure) override {
    m_journal->append(m_name + ":error");
    if (error) co_return co_await error(std::move(failure));
    co_return ErrorStep::next(std::move(failure));
  }

 private:
  // Appends this interceptor's name to a marker header: "1,2,3" shows the order.
  void mark(HttpHeaders& headers, const QString& header) const {
    // A missing header starts the trace with the bare name. A replayed request arrives with its
    // trace already filled and is extended, which is how a second pass becomes visible.
    const QString trace = headers.value(header).value_or(QString());
    headers.set(header, trace.isEmpty() ? m_name : trace + "," + m_name);
  }

  QString m_name;
  std::shared_ptr<QStringList> m_journal;
};

class InterceptorChainTest : public test::HttpFixture {
 protected:
  // Has to stay above the markers: members are initialised in declaration order, and add() hands
  // this journal to each marker. The client add() also uses belongs to the base class and is ready
  // before.
  std::shared_ptr<QStringList> journal = std::make_shared<QStringList>();
  std::shared_ptr<Marker> first = add("1");
  std::shared_ptr<Marker> second = add("2");
  std::shared_ptr<Marker> third = add("3");

  // The client and the fixture share the same marker, so a test can script a step after it was
  // registered. The order of the calls to add() is the order of the chain.
  std::shared_ptr<Marker> add(const QString& name) {
    auto marker = std::make_shared<Marker>(name, journal);
    client.addInterceptor(marker);
    return marker;
  }
};

TEST_F(InterceptorChainTest, requestAndResponseStepsRunInTheOrderTheInterceptorsWereAdded) {
  backend.on("GET", "/items/", FakeAnswer::json({}));
  const HttpResponse response = test::await(client.get("/items/"));

  EXPECT_EQ(backend.requests().first().headers.value("X-Trace"), QStringLiteral("1,2,3"));
  // The way back runs in the same order as the way out, not in reverse as nested wrappers would.
  EXPECT_EQ(response.headers.value("X-Back"), QStringLiteral("1,2,3"));
  EXPECT_EQ(*journal, (QStringList{"1:request", "2:request", "3:request", "1:response", "2:response", "3:response"}));

  // A logging attachment put in front of all others sees the call first.
  client.prependInterceptor(std::make_shared<Marker>("0", journal));
  // Drops the entries of the first call; otherwise first() would still return "1:request".
  journal->clear();
  test::await(client.get("/items/"));
  EXPECT_EQ(journal->first(), QStringLiteral("0:request"));
  EXPECT_EQ(backend.requests().last().headers.value("X-Trace"), QStringLiteral("0,1,2,3"));
}

TEST_F(InterceptorChainTest, aCallEndedAtARequestStepGoesStraightBackToTheCaller) {
  // The update gate's synthetic 426: nothing is sent and no error step sees it.
  second->request = [](HttpRequest call) -> Task<RequestStep> {
    HttpResponse synthetic{.statusCode = 426, .request = call};
    co_return RequestStep::reject(HttpFailure(HttpFailureKind::badResponse, call, synthetic));
  };
  const HttpFailure refused = failureOf(client.get("/items/"));
  EXPECT_EQ(refused.response()->statusCode, 426);
  // Neither the third request step nor an error step appears, not even the one of the first
  // interceptor, which had already let the call pass.
  EXPECT_EQ(*journal, (QStringList{"1:request", "2:request"}));

  // An answer given at a request step passes no response step either.
  journal->clear();
  second->request = [](HttpRequest call) -> Task<RequestStep> {
    HttpResponse cached{.statusCode = 200, .request = call};
    cached.setJson({{"cached", true}});
    co_return RequestStep::resolve(cached);
  };
  EXPECT_EQ(test::await(client.get("/items/")).json(), Json({{"cached", true}}));
  EXPECT_EQ(*journal, (QStringList{"1:request", "2:request"}));

  // So does an AppError thrown there, which the error mapping hands over unchanged.
  journal->clear();
  const AppError refusal(AppErrorCode::conflict, QStringLiteral("La sesión ha cambiado. Vuelve a intentar la operación."),
                         true);
  // With no co_return this is an ordinary function that throws as soon as it is called, inside the
  // marker's onRequest coroutine.
  second->request = [refusal](HttpRequest) -> Task<RequestStep> { throw refusal; };
  // failureOf() catches only HttpFailure, so the client must have wrapped the thrown AppError; the
  // mapping then takes it out again.
  const HttpFailure thrown = failureOf(client.get("/items/"));
  EXPECT_EQ(AppErrorMapper::fromObject(std::make_exception_ptr(thrown)), refusal);
  EXPECT_EQ(*journal, (QStringList{"1:request", "2:request"}));

  // Covers the three calls above together: rejected, resolved and thrown, none of them reached the
  // backend.
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(InterceptorChainTest, errorStepsRunInOrderAndAReplayingStepSkipsTheOnesAfterIt) {
  // The 401 is used up by the first attempt, so the replay gets the lasting answer registered
  // next.
  backend.once("GET", "/items/", FakeAnswer::empty(401));
  backend.on("GET", "/items/", FakeAnswer::json({{"replayed", true}}));

  // Like the bearer step: replay through the same client, marking the call in its extra data.
  HttpClient* self = &client;
  // The replay passes this same step again, so the mark in the extra data is what prevents a loop:
  // a second 401 would find it set and go on as a normal failure.
  second->error = [self](HttpFailure failure) -> Task<ErrorStep> {
    if (failure.response() && failure.response()->statusCode == 401 &&
        !failure.request().extra.value("replayed").toBool()) {
      HttpRequest replay = failure.request();
      replay.extra.insert("replayed", true);
      // The nested send has already run the response steps, so resolving with its answer must not
      // run them again. That is why the journal lists each response step once and the third error
      // step not at all.
      co_return ErrorStep::resolve(co_await self->send(replay));
    }
    co_return ErrorStep::next(std::move(failure));
  };

  const HttpResponse response = test::await(client.get("/items/"));
  EXPECT_EQ(response.json(), Json({{"replayed", true}}));
  EXPECT_TRUE(response.request.extra.value("replayed").toBool());
  EXPECT_EQ(*journal, (QStringList{"1:request", "2:request", "3:request", "1:error", "2:error",
                                   // the replay passes the whole chain again
                                   "1:request", "2:request", "3:request", "1:response", "2:response",
                                   "3:response"}));
  // Stops the test before index 1 is read if the replay never went out.
  ASSERT_EQ(backend.requests().size(), 2);
  // The replay went out as the first attempt had been prepared, and was marked again.
  EXPECT_EQ(backend.requests()[1].headers.value("X-Trace"), QStringLiteral("1,2,3,1,2,3"));
}

TEST_F(InterceptorChainTest, anErrorStepMayChangeTheFailureAndEndTheCallWithIt) {
  backend.on("GET", "/items/", FakeAnswer::empty(500));
  first->error = [](HttpFailure failure) -> Task<ErrorStep> {
    HttpRequest request = failure.request();
    request.extra.insert("seen", "1");
    // Builds a new failure around the changed copy of the request, keeping kind and response;
    // next() passes it on, and the mark must still be there when the caller gets it.
    co_return ErrorStep::next(HttpFailure(failure.kind(), request, failure.response()));
  };
  second->error = [](HttpFailure failure) -> Task<ErrorStep> { co_return ErrorStep::reject(std::move(failure)); };

  const HttpFailure failure = failureOf(client.get("/items/"));
  EXPECT_EQ(failure.kind(), HttpFailureKind::badResponse);
  EXPECT_EQ(failure.request().extra.value("seen"), QStringLiteral("1"));
  EXPECT_EQ(*journal, (QStringList{"1:request", "2:request", "3:request", "1:error", "2:error"}));
}

TEST_F(InterceptorChainTest, aResponseStepThatFailsEndsTheCallWithoutErrorSteps) {
  backend.on("GET", "/items/", FakeAnswer::json({}));
  first->response = [](HttpResponse answer) -> Task<ResponseStep> {
    // Rejecting here skips the other two response steps as well as the error steps, even those of
    // interceptors that haven't seen the answer.
    co_return ResponseStep::reject(HttpFailure(HttpFailureKind::unknown, answer.request, answer));
  };
  EXPECT_EQ(failureOf(client.get("/items/")).kind(), HttpFailureKind::unknown);
  EXPECT_EQ(*journal, (QStringList{"1:request", "2:request", "3:request", "1:response"}));
}

TEST_F(InterceptorChainTest, stepsCanChangeTheReceiveTimeOutAndAttachACancellationHandle) {
  backend.on("GET", "/heavy/", FakeAnswer::json({{"heavy", true}}).after(200s));
  backend.on("GET", "/authenticated/", FakeAnswer::json({}).after(30s));
  // The hook captures a copy, yet cancelling this one later ends the call, so copies of a token
  // act on the same cancellation.
  CancelToken shared;
  first->request = [shared](HttpRequest call) -> Task<RequestStep> {
    // The answer takes 200s of virtual time, so the limit is raised to 300s for this path to leave
    // room for it.
    if (call.path == "/heavy/") call.receiveTimeout = 300s;
    // Fills in the shared token only where a call brought none; overwriting it would let the
    // cancellation below end the call that has its own.
    if (!call.cancelToken) call.cancelToken = shared;
    co_return RequestStep::next(std::move(call));
  };

  auto heavy = client.get("/heavy/");
  // The clock may move only once the client knows the request is out, or its time would pass
  // before the wait for the answer began.
  waitForRequests(1);
  clock.advance(200s);
  EXPECT_EQ(test::await(std::move(heavy)).json(), Json({{"heavy", true}}));

  CancelToken own;
  auto mine = client.send({.path = "/authenticated/", .cancelToken = own});
  auto theirs = client.get("/authenticated/");
  // The count is cumulative: the heavy call was the first, and the two calls just started make
  // three.
  waitForRequests(3);
  shared.cancel(QStringLiteral("authentication_required"));
  const HttpFailure cancelled = failureOf(std::move(theirs));
  EXPECT_EQ(cancelled.kind(), HttpFailureKind::cancel);
  EXPECT_EQ(cancelled.reason(), QStringLiteral("authentication_required"));
  // Releases the answer delayed by 30s, showing that the call with its own token outlived the
  // shared cancellation.
  clock.advance(30s);
  EXPECT_NO_THROW(test::await(std::move(mine)));
}

}  // namespace
}  // namespace qv
