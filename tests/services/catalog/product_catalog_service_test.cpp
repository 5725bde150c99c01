// The storefront catalog against a fake backend: the request it makes, the page it answers, and
// every failure as a Failure of the catalog area, never a partial page.
#include "services/catalog/django_product_catalog_service.h"

#include "services/observability/recording_sinks.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

using test::FakeAnswer;

// Runs the catalog service, its API layer and an HttpClient against a fake backend, so a test
// follows a call from the query it sends to the mapped page or error. Each test sets the answer
// for the storefronts path first, then awaits the call and looks at the result and, where it
// matters, at the recorded request. The failing answers share one parameterised test, which also
// reads the recorded console entries to tell an answer that could not be read from one refused by
// its HTTP status.
const QString kStorefrontsPath = QStringLiteral("/api/v1/desktop/catalogs/storefronts/");

Json storefront(const char* code, const char* name) {
  return {{"uuid", std::string("uuid-") + code}, {"code", code}, {"display_name", name}};
}

// The count is written as the floating number 250.0 while the test expects the integer 250, so
// reading has to accept a whole number that arrives as a double.
Json pageBody(int page, Json results) {
  return {{"count", 250.0}, {"page", page}, {"page_size", 100}, {"results", std::move(results)}};
}

struct ProductCatalogFixture : ::testing::Test {
  VirtualClock clock;
  // Members are built in the order they are declared: the clock stands before the backend and the
  // client that take it, and the API before the service that holds it. Reordering them would hand
  // out objects that are not built yet.
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  std::shared_ptr<ProductApiService> api =
      std::make_shared<ProductApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console));
  DjangoProductCatalogService service{api};
};

TEST_F(ProductCatalogFixture, getsTheAskedPageOfAHundredAndAnswersItsStorefronts) {
  backend.on("GET", kStorefrontsPath,
             FakeAnswer::json(pageBody(2, {storefront("us", "Estados Unidos"), storefront("es", "España")})));

  const auto result = test::await(service.storefronts(2));

  ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
  const PageBo<CatalogStorefrontBo>& page = result.value();
  EXPECT_EQ(page.count, 250);
  // With 250 entries at 100 a page there are three pages. Page 2 ends at entry 200, so 50 are left
  // and the next page is 3.
  EXPECT_EQ(page.nextPage(), 3);
  EXPECT_EQ(page.items, (QList<CatalogStorefrontBo>{{"us", "Estados Unidos"}, {"es", "España"}}));

  ASSERT_EQ(backend.requests().size(), 1);
  const test::FakeRequest& request = backend.requests().first();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, kStorefrontsPath);
  EXPECT_EQ(request.query, "page=2&page_size=100");
  EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(ProductCatalogFixture, startsAtTheFirstPage) {
  backend.on("GET", kStorefrontsPath, FakeAnswer::json(pageBody(1, Json::array())));
  ASSERT_TRUE(test::await(service.storefronts()).isSuccess());
  EXPECT_EQ(backend.requests().first().queryValues("page"), QStringList{"1"});
}

struct CatalogFailureCase {
  const char* name;
  FakeAnswer answer;
  bool unreadable;  // the answer arrived but could not be read, and is logged as such
  std::optional<int> status;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
// without it the parameter would be shown as raw bytes.
void PrintTo(const CatalogFailureCase& c, std::ostream* os) { *os << c.name; }

// The shared fixture already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProductCatalogFailure : public ProductCatalogFixture, public ::testing::WithParamInterface<CatalogFailureCase> {};

TEST_P(ProductCatalogFailure, isAFailureOfTheCatalogAreaWithTheCallsPage) {
  const CatalogFailureCase& c = GetParam();
  backend.on("GET", kStorefrontsPath, c.answer);

  const auto result = test::await(service.storefronts(3));

  ASSERT_TRUE(result.isFailure());
  const auto& diagnostics = result.error().diagnostics();
  ASSERT_TRUE(diagnostics && diagnostics->context);
  EXPECT_EQ(diagnostics->context->area, DiagnosticArea::catalog);
  EXPECT_EQ(diagnostics->context->action, DiagnosticAction::storefronts);
  EXPECT_EQ(diagnostics->context->variables,
            (QList<DiagnosticVariable>{{DiagnosticVariableName::page, 3}, {DiagnosticVariableName::pageSize, 100}}));
  EXPECT_EQ(diagnostics->status, c.status);
  // The check for an empty log comes first because back() on an empty container is undefined, and
  // the cases with an HTTP status may log nothing.
  const bool logged = !console->entries.empty() && console->entries.back().event == "response_parse_error";
  EXPECT_EQ(logged, c.unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProductCatalogFailure,
    ::testing::Values(
        CatalogFailureCase{"storefrontWithoutDisplayName",
                    FakeAnswer::json(pageBody(3, {storefront("us", "Estados Unidos"),
                                                  {{"uuid", "u-es"}, {"code", "es"}}})),
                    true, std::nullopt},
        CatalogFailureCase{"pageWithoutCount",
                    FakeAnswer::json({{"page", 3}, {"page_size", 100}, {"results", Json::array()}}), true,
                    std::nullopt},
        CatalogFailureCase{"noBody", FakeAnswer::empty(200), true, std::nullopt},
        CatalogFailureCase{"serverError", FakeAnswer::json({{"detail", "down"}}, 503), false, 503},
        CatalogFailureCase{"notFound", FakeAnswer::empty(404), false, 404}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
