// The portfolio state holder over the REST portfolio, a fake backend and the real local cache:
// shared refreshes make one request, the server's Retry-After paces the retry, the next holder
// starts from the copy the last refresh cached, and an app search sends both phases and aborts
// them when abandoned.
#include "state/portfolio/portfolio_cubit.h"

#include "services/http/http_test_support.h"
#include "services/observability/recording_sinks.h"
#include "services/portfolio/django_portfolio_service.h"
#include "services/portfolio/preferences_app_search_history_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_preference_store.h"
#include "support/portfolio_wire_json.h"

#include <QNetworkReply>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

const QString kBackendOwner = QStringLiteral("ana@example.com");
const QString kOverviewPath = QStringLiteral("/api/v1/desktop/portfolio/");
const QString kLocalSearchPath = QStringLiteral("/api/v1/desktop/apps/search/local/");
const QString kRefreshSearchPath = QStringLiteral("/api/v1/desktop/apps/search/refresh/preview/");

// Also counts the requests the client aborted.
class AbortCountingNetwork : public test::ObservedNetwork {
 public:
  int aborted = 0;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoing) override {
    QNetworkReply* reply = test::ObservedNetwork::createRequest(operation, request, outgoing);
    connect(reply, &QNetworkReply::errorOccurred, this, [this](QNetworkReply::NetworkError error) {
      if (error == QNetworkReply::OperationCanceledError) ++aborted;
    });
    return reply;
  }
};

Json searchRowsJson(std::initializer_list<const char*> storeAppIds) {
  Json rows = Json::array();
  for (const char* id : storeAppIds) rows.push_back(test::searchRowJson(id, id));
  return rows;
}

QStringList portfolioCubitBackendStoreIds(const QList<AppSearchResultBo>& rows) {
  QStringList ids;
  for (const auto& row : rows) ids << row.storeAppId.value_or(QString());
  return ids;
}

Json overviewJson() {
  return test::overviewJson(Json::array({test::folderJson("f-1", 0)}), {test::trackedAppJson("t-0", 0), test::trackedAppJson("t-1", 1)},
                            Json::array({test::temporaryAppJson("p-0", 0)}));
}

class PortfolioCubitBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { test::await(database->open()); }
  void TearDown() override {
    for (auto& holder : holders) holder->close();
    holders.clear();
    if (database->isOpen()) test::await(database->close());
  }

  PortfolioCubit& makeHolder() {
    holders.push_back(std::make_unique<PortfolioCubit>(
        service, std::make_shared<SharedPreferencesDesktopPreferencesService>(store), nullptr, kBackendOwner,
        std::make_shared<PreferencesAppSearchHistoryService>(store), clock, clock));
    return *holders.back();
  }

  bool requested(int count) {
    return test::pumpUntil([&] { return backend.requests().size() >= count && network->requestsSent >= count; });
  }

  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<AbortCountingNetwork> network = std::make_shared<AbortCountingNetwork>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<PortfolioApiService> api = std::make_shared<PortfolioApiService>(
      client, std::make_shared<ConsoleParseErrorLogger>(std::make_shared<test::RecordingConsoleLogService>()));
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ObjectBoxLocalCacheService> cache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  std::shared_ptr<DjangoPortfolioService> service = std::make_shared<DjangoPortfolioService>(api, cache, clock);
  std::shared_ptr<test::FakePreferenceStore> store = test::FakePreferenceStore::create();
  std::vector<std::unique_ptr<PortfolioCubit>> holders;
};

TEST_F(PortfolioCubitBackendTest, refreshesAskedWhileOneRunsMakeOneGetAndAllEndWithItsOverview) {
  backend.on("GET", kOverviewPath, FakeAnswer::json(overviewJson()).after(2s));
  PortfolioCubit& holder = makeHolder();

  auto first = holder.refresh();
  auto second = holder.refresh();
  ASSERT_TRUE(requested(1));
  auto third = holder.refresh();
  clock.advance(2s);
  test::await(std::move(first));
  test::await(std::move(second));
  test::await(std::move(third));

  EXPECT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(holder.state().loadStatus, PortfolioLoadStatus::loaded);
  EXPECT_EQ(holder.state().overview.items.size(), 3);
  EXPECT_EQ(holder.state().expandedFolderUuids, QSet<QString>{QStringLiteral("f-1")});
}

TEST_F(PortfolioCubitBackendTest, aServerAskingToWaitIsAskedAgainThenAndTheNextHolderStartsFromTheCachedCopy) {
  backend.once("GET", kOverviewPath, FakeAnswer::empty(503).withHeader("Retry-After", "12"));
  backend.on("GET", kOverviewPath, FakeAnswer::json(overviewJson()));
  PortfolioCubit& first = makeHolder();

  test::await(first.load());
  ASSERT_EQ(first.state().loadStatus, PortfolioLoadStatus::error);
  ASSERT_TRUE(first.state().error && first.state().error->retryable());
  clock.advance(11s);
  EXPECT_EQ(backend.requests().size(), 1);
  clock.advance(1s);
  ASSERT_TRUE(requested(2));
  ASSERT_TRUE(test::pumpUntil([&] { return first.state().loadStatus == PortfolioLoadStatus::loaded; }));
  EXPECT_FALSE(first.state().error);
  first.selectItem(QStringLiteral("t-1"));

  // The next run: the cached overview and the remembered entry show before the backend answers.
  backend.on("GET", kOverviewPath, FakeAnswer::json(overviewJson()).after(5s));
  PortfolioCubit& next = makeHolder();
  auto loading = next.load();
  ASSERT_TRUE(test::pumpUntil([&] { return next.state().loadStatus == PortfolioLoadStatus::loaded; }));
  EXPECT_TRUE(next.state().refreshing);
  EXPECT_FALSE(next.state().stale);
  EXPECT_EQ(next.state().overview.items.size(), 3);
  EXPECT_EQ(next.state().selectedItemUuid, QStringLiteral("t-1"));
  ASSERT_TRUE(requested(3));
  clock.advance(5s);
  test::await(std::move(loading));
  EXPECT_FALSE(next.state().refreshing);
}

TEST_F(PortfolioCubitBackendTest, aSearchSendsBothPhasesKeepsShownRowsInPlaceAndClosingAbortsItsRequests) {
  backend.on("GET", kLocalSearchPath, FakeAnswer::json(test::searchPageJson(searchRowsJson({"111", "222", "333"}), 3, 1)));
  backend.on("POST", kRefreshSearchPath,
             FakeAnswer::json(test::searchPageJson(searchRowsJson({"333", "444", "111"}), 3, 1)).after(1s));
  PortfolioCubit& holder = makeHolder();
  holder.openSearch();

  holder.searchApps(QStringLiteral("fotos"), QStringLiteral("us"));
  clock.advance(kAppSearchDebounce);
  ASSERT_TRUE(requested(2));
  ASSERT_TRUE(test::pumpUntil([&] { return holder.state().localSearchStatus == PortfolioSearchStatus::loaded; }));
  EXPECT_EQ(portfolioCubitBackendStoreIds(holder.state().searchResults), (QStringList{"111", "222", "333"}));
  ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));  // the refresh, whose body has gone out in full
  clock.advance(1s);
  ASSERT_TRUE(test::pumpUntil([&] { return holder.state().refreshSearchStatus == PortfolioSearchStatus::loaded; }));

  EXPECT_EQ(portfolioCubitBackendStoreIds(holder.state().searchResults), (QStringList{"111", "333", "444"}));
  EXPECT_TRUE(holder.state().searchOrderingChanged);
  const auto local = backend.requestsTo("GET", kLocalSearchPath);
  const auto refresh = backend.requestsTo("POST", kRefreshSearchPath);
  ASSERT_EQ(local.size(), 1);
  ASSERT_EQ(refresh.size(), 1);
  EXPECT_EQ(local[0].queryValues(QStringLiteral("q")), QStringList{"fotos"});
  static const QRegularExpression sessionId(QStringLiteral("^[0-9a-f]{32}$"));
  EXPECT_TRUE(sessionId.match(QString::fromStdString(refresh[0].json()["search_session"].get<std::string>())).hasMatch());

  // The next search is closed while both its requests are out.
  backend.on("GET", kLocalSearchPath, FakeAnswer::json(test::searchPageJson(searchRowsJson({"555"}), 1, 1)).after(30s));
  backend.on("POST", kRefreshSearchPath, FakeAnswer::json(test::searchPageJson(searchRowsJson({"555"}), 1, 1)).after(30s));
  holder.searchApps(QStringLiteral("juegos"), QStringLiteral("us"));
  clock.advance(kAppSearchDebounce);
  ASSERT_TRUE(requested(4));
  holder.closeSearch();

  ASSERT_TRUE(test::pumpUntil([&] { return network->aborted == 2; }));
  clock.advance(30s);
  EXPECT_TRUE(holder.state().searchResults.isEmpty());
  EXPECT_EQ(holder.state().searchStatus, PortfolioSearchStatus::idle);
  EXPECT_EQ(holder.state().localSearchStatus, PortfolioSearchStatus::idle);
  EXPECT_EQ(holder.state().refreshSearchStatus, PortfolioSearchStatus::idle);
}

}  // namespace
}  // namespace qv
