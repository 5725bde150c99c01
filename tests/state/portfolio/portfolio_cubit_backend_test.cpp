// The portfolio state holder over the REST portfolio, a fake backend and the real local cache:
// shared refreshes make one request, the server's Retry-After paces the retry, the next holder
// starts from the copy the last refresh cached, an app search sends both phases and aborts them
// when abandoned, and an edit pressed while a refresh runs survives its answer.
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

#include <functional>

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

// --- a refresh read before an edit's write ---
// The server's overview is read before the edit's write: whichever of the two answers first, the
// edit stays on screen once both have answered, and a later refresh shows whatever the server
// holds then.

// One folder "f-1" holding "t-1", and "t-0" at the top level.
Json raceOverview(const Json& changesOfT0 = Json::object(), const Json& changesOfT1 = Json::object(),
                  const Json& changesOfF1 = Json::object()) {
  const Json tracked = Json::array({test::with(test::trackedAppJson("t-0", 0), changesOfT0),
                                    test::with(test::trackedAppJson("t-1", 1), test::with({{"folder_uuid", "f-1"}}, changesOfT1))});
  return test::overviewJson(Json::array({test::with(test::folderJson("f-1", 0), changesOfF1)}), tracked, Json::array());
}

std::optional<PortfolioItemBo> raceItemOf(const PortfolioState& state, const char* uuid) {
  for (const auto& item : state.overview.items)
    if (item.uuid == QString::fromLatin1(uuid)) return item;
  return std::nullopt;
}

struct RaceEdit {
  const char* name;
  std::function<Task<void>(PortfolioCubit&)> edit;
  const char* method;
  const char* path;
  Json written;  // the write's answer; null: 204
  std::function<bool(const PortfolioState&)> shown;
  // What the server holds later, after another device changed the same thing again.
  Json later;
  bool waits = false;  // shows nothing before its answer
};

struct RaceCase {
  RaceEdit edit;
  bool refreshAnswersFirst;
};

void PrintTo(const RaceCase& c, std::ostream* os) {
  *os << c.edit.name << (c.refreshAnswersFirst ? "/refreshAnswersFirst" : "/writeAnswersFirst");
}

const RaceEdit kRaceEdits[] = {
    {"renameFolder", [](PortfolioCubit& c) { return c.renameFolder("f-1", "Juegos"); }, "PUT",
     "/api/v1/desktop/portfolio/folders/f-1/", test::with(test::folderJson("f-1", 0), {{"name", "Juegos"}}),
     [](const PortfolioState& s) { return s.overview.folders.size() == 1 && s.overview.folders[0].name == "Juegos"; },
     raceOverview({}, {}, {{"name", "Otra"}})},
    {"deleteItem", [](PortfolioCubit& c) { return c.deleteItem("t-1"); }, "DELETE",
     "/api/v1/desktop/portfolio/apps/t-1/", nullptr,
     [](const PortfolioState& s) { return !raceItemOf(s, "t-1") && s.overview.items.size() == 1; },
     raceOverview()},  // added again elsewhere
    {"togglePaused", [](PortfolioCubit& c) { return c.togglePaused("t-0"); }, "PUT",
     "/api/v1/desktop/portfolio/apps/t-0/", test::with(test::trackedAppJson("t-0", 0), {{"paused", true}}),
     [](const PortfolioState& s) { return raceItemOf(s, "t-0") && raceItemOf(s, "t-0")->paused; }, raceOverview()},
    {"toggleFavorite", [](PortfolioCubit& c) { return c.toggleFavorite("t-0"); }, "PUT",
     "/api/v1/desktop/portfolio/apps/t-0/", test::with(test::trackedAppJson("t-0", 0), {{"favorite", false}}),
     [](const PortfolioState& s) { return raceItemOf(s, "t-0") && !raceItemOf(s, "t-0")->favorite; }, raceOverview()},
    {"setAlias", [](PortfolioCubit& c) { return c.setAlias("t-0", "  Mi   app "); }, "PUT",
     "/api/v1/desktop/portfolio/apps/t-0/", test::with(test::trackedAppJson("t-0", 0), {{"alias", "Mi app"}}),
     [](const PortfolioState& s) { return raceItemOf(s, "t-0") && raceItemOf(s, "t-0")->name == "Mi app"; },
     raceOverview({{"alias", "Otra"}})},
    {"createFolder", [](PortfolioCubit& c) { return c.createFolder("Nueva"); }, "POST",
     "/api/v1/desktop/portfolio/folders/", test::folderJson("f-2", 1),
     [](const PortfolioState& s) { return s.overview.folders.size() == 2 && s.overview.folders[1].uuid == "f-2"; },
     raceOverview(), true},  // deleted again elsewhere
    {"moveItem", [](PortfolioCubit& c) { return c.moveItem("t-0", QStringLiteral("f-1")); }, "PUT",
     "/api/v1/desktop/portfolio/layout/", raceOverview({{"folder_uuid", "f-1"}, {"sort_order", 1}}, {{"sort_order", 0}}),
     [](const PortfolioState& s) { return raceItemOf(s, "t-0") && raceItemOf(s, "t-0")->folderUuid == "f-1"; },
     raceOverview()},
};

std::vector<RaceCase> raceCases() {
  std::vector<RaceCase> cases;
  for (const RaceEdit& edit : kRaceEdits)
    for (const bool refreshFirst : {true, false}) cases.push_back({edit, refreshFirst});
  return cases;
}

class PortfolioRefreshRace : public PortfolioCubitBackendTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(PortfolioRefreshRace, anEditPressedWhileARefreshRunsIsShownOnceBothAnsweredAndALaterRefreshShowsTheServer) {
  const RaceEdit& edit = GetParam().edit;
  const bool refreshFirst = GetParam().refreshAnswersFirst;
  backend.on("GET", kOverviewPath, FakeAnswer::json(raceOverview()));
  PortfolioCubit* holder = &makeHolder();
  test::await(holder->load());
  ASSERT_EQ(holder->state().overview.items.size(), 2);
  ASSERT_FALSE(edit.shown(holder->state()));

  // The refresh's overview is read before the write; the two answer 1 s apart, in the case's order.
  backend.on("GET", kOverviewPath, FakeAnswer::json(raceOverview()).after(refreshFirst ? 1s : 2s));
  FakeAnswer written = edit.written.is_null() ? FakeAnswer::empty(204) : FakeAnswer::json(edit.written, 200);
  backend.on(edit.method, edit.path, std::move(written).after(refreshFirst ? 2s : 1s));
  auto refreshing = holder->refresh();
  ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
  auto editing = edit.edit(*holder);
  // Both out in full: a write without a body once the backend has it.
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 3; }));
  if (!edit.written.is_null()) ASSERT_TRUE(test::untilAnswersAwaited(*network, 2));

  clock.advance(1s);
  if (refreshFirst) {
    ASSERT_TRUE(test::pumpUntil([&] { return !holder->state().refreshing; }));
    EXPECT_EQ(holder->state().operationStatus, PortfolioOperationStatus::loading);
    if (!edit.waits) EXPECT_TRUE(edit.shown(holder->state())) << "the refresh undid the edit while its write ran";
  } else {
    ASSERT_TRUE(test::pumpUntil([&] { return holder->state().operationStatus != PortfolioOperationStatus::loading; }));
    EXPECT_TRUE(holder->state().refreshing);
  }
  clock.advance(1s);
  test::await(std::move(refreshing));
  test::await(std::move(editing));
  EXPECT_EQ(holder->state().operationStatus, PortfolioOperationStatus::loaded);
  EXPECT_FALSE(holder->state().error);
  EXPECT_TRUE(edit.shown(holder->state()));

  // The next refresh reads after the write: the server's overview as it is then, edit or not.
  backend.on("GET", kOverviewPath, FakeAnswer::json(edit.later));
  test::await(holder->refresh());
  EXPECT_FALSE(edit.shown(holder->state()));
  EXPECT_EQ(backend.requestsTo(edit.method, edit.path).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(PortfolioEdits, PortfolioRefreshRace, ::testing::ValuesIn(raceCases()),
                         [](const auto& info) {
                           return std::string(info.param.edit.name) +
                                  (info.param.refreshAnswersFirst ? "_refreshAnswersFirst" : "_writeAnswersFirst");
                         });

}  // namespace
}  // namespace qv
