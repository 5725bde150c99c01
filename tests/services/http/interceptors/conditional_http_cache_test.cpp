// The ETag cache against a real backend: which calls it revalidates, how a 304 reaches the
// caller, and what it keeps.
#include "services/http/http_test_support.h"
#include "services/http/interceptors/conditional_http_cache_service.h"

namespace qv {
namespace {

using test::FakeAnswer;

const QString kStorefronts = QStringLiteral("/api/v1/desktop/catalogs/storefronts/");

class ConditionalHttpCacheTest : public test::HttpFixture {
 protected:
  // The same object is the client's interceptor and the tests' handle on it, so clearing it here
  // changes what the next call finds.
  std::shared_ptr<ConditionalHttpCacheService> cache = std::make_shared<ConditionalHttpCacheService>();

  void SetUp() override { client.addInterceptor(cache); }

  // Answers 304 when the request names `etag`, else 200 with `body` and `etag`.
  void serve(const QString& method, const QString& path, const QString& etag, const Json& body) {
    // The tag and the body are captured by value because the backend keeps the handler after this
    // method has returned.
    backend.on(method, path, [etag, body](const test::FakeRequest& request) {
      // A request without the header gives an empty optional, which equals no tag, so it gets the
      // full answer.
      if (request.headers.value("If-None-Match") == etag) return FakeAnswer::empty(304);
      return FakeAnswer::json(body).withHeader("ETag", etag);
    });
  }

  // An empty optional means the last call went out unconditionally. At least one request must have
  // been received before this is called.
  std::optional<QString> lastCondition() const { return backend.requests().last().headers.value("If-None-Match"); }
};

TEST_F(ConditionalHttpCacheTest, aRepeatedGetIsRevalidatedAndItsNotModifiedAnswerReachesTheCallerAsTheStoredBody) {
  const Json catalog = {{"results", Json::array({{{"code", "es"}}})}};
  serve("GET", kStorefronts, "\"v1\"", catalog);

  // The parameters are given as b, a here and as a, b in the next call. Both sort to a=1&b=2, so
  // the second call finds the entry stored by the first.
  const HttpResponse first = test::await(client.get(kStorefronts, {{"b", {"2"}}, {"a", {"1"}}}));
  EXPECT_EQ(lastCondition(), std::nullopt);

  const HttpResponse second = test::await(client.get(kStorefronts, {{"a", {"1"}}, {"b", {"2"}}}));
  EXPECT_EQ(lastCondition(), QStringLiteral("\"v1\""));
  EXPECT_EQ(second.statusCode, 200);
  EXPECT_EQ(second.json(), catalog);
  // The stored body itself, not a copy.
  EXPECT_EQ(second.data.get(), first.data.get());

  // Another value is another resource.
  test::await(client.get(kStorefronts, {{"a", {"2"}}, {"b", {"2"}}}));
  EXPECT_EQ(lastCondition(), std::nullopt);
}

TEST_F(ConditionalHttpCacheTest, onlyGetsOfCatalogAndSnapshotResourcesAreCovered) {
  // Each case is called twice: the first answer offers a tag to store, the second request shows
  // whether it was. The last but one path contains a snapshot segment that is not the final one
  // and is not covered.
  struct Case {
    const char* method;
    const char* path;
    bool covered;
  };
  const Case cases[] = {
      {"GET", "/api/v1/desktop/catalogs/storefronts/", true},
      {"GET", "/api/v1/desktop/portfolio/overview/snapshot/", true},
      {"GET", "/api/v1/desktop/portfolio/apps/", false},
      {"GET", "/api/v1/desktop/portfolio/snapshot/extra/", false},
      {"POST", "/api/v1/desktop/catalogs/storefronts/", false},
  };
  for (const Case& c : cases) {
    // Uncovered calls get a tagged answer too, so a missing condition is the cache's decision and
    // not the want of a tag.
    serve(c.method, c.path, "\"t\"", {{"path", c.path}});
    test::await(client.send({.method = c.method, .path = c.path}));
    test::await(client.send({.method = c.method, .path = c.path}));
    EXPECT_EQ(lastCondition().has_value(), c.covered) << c.method << " " << c.path;
  }
}

TEST_F(ConditionalHttpCacheTest, anAnswerWithoutATagKeepsTheOlderEntry) {
  backend.once("GET", kStorefronts, FakeAnswer::json({{"v", 1}}).withHeader("ETag", "\"old\""));
  backend.once("GET", kStorefronts, FakeAnswer::json({{"v", 2}}));  // no tag
  backend.once("GET", kStorefronts, FakeAnswer::empty(304));

  test::await(client.get(kStorefronts));
  // The caller gets the new body, v 2, although the cache goes on holding v 1 under the old tag.
  EXPECT_EQ(test::await(client.get(kStorefronts)).json(), Json({{"v", 2}}));
  EXPECT_EQ(lastCondition(), QStringLiteral("\"old\""));
  // The 304 still answers with the body stored with that tag.
  EXPECT_EQ(test::await(client.get(kStorefronts)).json(), Json({{"v", 1}}));
  EXPECT_EQ(lastCondition(), QStringLiteral("\"old\""));
}

TEST_F(ConditionalHttpCacheTest, afterClearingTheNextGetIsUnconditionalAndALate304PassesAsItIs) {
  serve("GET", kStorefronts, "\"v1\"", {{"v", 1}});
  test::await(client.get(kStorefronts));
  test::await(cache->clearProtectedData());
  test::await(client.get(kStorefronts));
  EXPECT_EQ(lastCondition(), std::nullopt);

  // Emptied while a conditional request was out: the 304 has nothing to stand for.
  backend.on("GET", kStorefronts, [this](const test::FakeRequest&) {
    { auto cleared = cache->clearProtectedData(); }
    // The call before this one stored the body again, so this request carries the tag. The cache
    // is emptied before the 304 travels back, which leaves no body to replace it with.
    return FakeAnswer::empty(304);
  });
  const HttpResponse late = test::await(client.get(kStorefronts));
  EXPECT_EQ(late.statusCode, 304);
  EXPECT_TRUE(late.json().is_null());
}

TEST(ConditionalHttpCacheKeyTest, theKeyIsThePathAndTheSortedUnencodedQuery) {
  // The question mark is there even without a query.
  EXPECT_EQ(ConditionalHttpCacheService::cacheKey({.path = kStorefronts}), kStorefronts + "?");
  // Capitals sort before small letters, so Z comes first. The two values of a stay in the order
  // given, and the space and the accent are left unencoded.
  EXPECT_EQ(ConditionalHttpCacheService::cacheKey(
                {.path = kStorefronts, .query = {{"page", {"2"}}, {"Z", {"é r"}}, {"a", {"x", "y"}}}}),
            kStorefronts + "?Z=é r&a=x&a=y&page=2");
}

}  // namespace
}  // namespace qv
