// The portfolio state holder over the REST portfolio, a fake backend and the real local cache:
// shared refreshes make one request, the server's Retry-After paces the retry, the next holder
// starts from the copy the last refresh cached, an app search sends both phases and aborts them
// when abandoned, an edit and a refresh in flight together end on the server's portfolio, and a
// create whose answer never came shows what the backend made of it.
#include "state/portfolio/portfolio_cubit.h"

#include "entities/portfolio/portfolio_dto_mapper.h"
#include "services/http/http_test_support.h"
#include "services/observability/recording_sinks.h"
#include "services/portfolio/django_portfolio_service.h"
#include "services/portfolio/preferences_app_search_history_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "state/portfolio/portfolio_notice.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_preference_store.h"
#include "support/portfolio_wire_json.h"

#include <QNetworkReply>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>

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
    test::endCallsInFlight(backend, *network);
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

// --- an edit and a refresh in flight together ---
// The backend keeps the portfolio as a server does: a request reads or writes it when it
// arrives, and its answer leaves after the delay the case gives it. Whichever of the two arrives
// first and answers first, the screen ends showing what the server holds, after at most one
// more read; an edit pressed inside an older refresh is never undone on the way.

class ServerPortfolio {
 public:
  // One folder "f-1" holding "t-1", and "t-0" at the top level.
  Json folders = Json::array({test::folderJson("f-1", 0)});
  Json tracked = Json::array(
      {test::trackedAppJson("t-0", 0), test::with(test::trackedAppJson("t-1", 1), {{"folder_uuid", "f-1"}})});

  Json temporary = Json::array();

  Json overview() const { return test::overviewJson(folders, tracked, temporary); }
  PortfolioOverviewBo shown() const { return PortfolioDtoMapper::toBo(PortfolioOverviewDto::fromJson(overview())); }
  Json& folder(const std::string& uuid) { return find(folders, uuid); }
  Json& app(const std::string& uuid) { return find(tracked, uuid); }
  static void remove(Json& list, const std::string& uuid) {
    for (auto at = list.begin(); at != list.end(); ++at)
      if ((*at)["uuid"] == uuid) {
        list.erase(at);
        return;
      }
  }

 private:
  static Json& find(Json& list, const std::string& uuid) {
    for (Json& entry : list)
      if (entry["uuid"] == uuid) return entry;
    throw std::logic_error("no such entry in the server's portfolio");
  }
};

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
  // The write as the server applies it; its answer's body (null: 204).
  std::function<Json(ServerPortfolio&)> write;
  std::function<bool(const PortfolioState&)> shown;
  // Another device or the assistant changing the same thing (or the same list) after the write.
  std::function<void(ServerPortfolio&)> otherWriter;
};

enum class RefreshSent { beforeTheWrite, afterTheWriteAndAnotherWriter };

struct RaceCase {
  RaceEdit edit;
  RefreshSent sent;
  bool refreshAnswersFirst;
};

std::string raceCaseName(const RaceCase& c) {
  return std::string(c.edit.name) + (c.sent == RefreshSent::beforeTheWrite ? "_olderRefresh" : "_newerRefresh") +
         (c.refreshAnswersFirst ? "AnswersFirst" : "AnswersLast");
}

void PrintTo(const RaceCase& c, std::ostream* os) { *os << raceCaseName(c); }

const RaceEdit kRaceEdits[] = {
    {"renameFolder", [](PortfolioCubit& c) { return c.renameFolder("f-1", "Juegos"); }, "PUT",
     "/api/v1/desktop/portfolio/folders/f-1/",
     [](ServerPortfolio& s) {
       s.folder("f-1")["name"] = "Juegos";
       return s.folder("f-1");
     },
     [](const PortfolioState& s) { return s.overview.folders.size() == 1 && s.overview.folders[0].name == "Juegos"; },
     [](ServerPortfolio& s) { s.folder("f-1")["name"] = "Otra"; }},
    {"deleteItem", [](PortfolioCubit& c) { return c.deleteItem("t-1"); }, "DELETE",
     "/api/v1/desktop/portfolio/apps/t-1/",
     [](ServerPortfolio& s) {
       ServerPortfolio::remove(s.tracked, "t-1");
       return Json();
     },
     [](const PortfolioState& s) { return !raceItemOf(s, "t-1"); },
     [](ServerPortfolio& s) { s.tracked.push_back(test::trackedAppJson("t-1", 1)); }},  // tracked again
    {"togglePaused", [](PortfolioCubit& c) { return c.togglePaused("t-0"); }, "PUT",
     "/api/v1/desktop/portfolio/apps/t-0/",
     [](ServerPortfolio& s) {
       s.app("t-0")["paused"] = true;
       return s.app("t-0");
     },
     [](const PortfolioState& s) { return raceItemOf(s, "t-0") && raceItemOf(s, "t-0")->paused; },
     [](ServerPortfolio& s) { s.app("t-0")["paused"] = false; }},
    {"toggleFavorite", [](PortfolioCubit& c) { return c.toggleFavorite("t-0"); }, "PUT",
     "/api/v1/desktop/portfolio/apps/t-0/",
     [](ServerPortfolio& s) {
       s.app("t-0")["favorite"] = false;
       return s.app("t-0");
     },
     [](const PortfolioState& s) { return raceItemOf(s, "t-0") && !raceItemOf(s, "t-0")->favorite; },
     [](ServerPortfolio& s) { s.app("t-0")["favorite"] = true; }},
    {"setAlias", [](PortfolioCubit& c) { return c.setAlias("t-0", "  Mi   app "); }, "PUT",
     "/api/v1/desktop/portfolio/apps/t-0/",
     [](ServerPortfolio& s) {
       s.app("t-0")["alias"] = "Mi app";
       return s.app("t-0");
     },
     [](const PortfolioState& s) { return raceItemOf(s, "t-0") && raceItemOf(s, "t-0")->name == "Mi app"; },
     [](ServerPortfolio& s) { s.app("t-0")["alias"] = "Otra"; }},
    {"createFolder", [](PortfolioCubit& c) { return c.createFolder("Nueva"); }, "POST",
     "/api/v1/desktop/portfolio/folders/",
     [](ServerPortfolio& s) {
       s.folders.push_back(test::with(test::folderJson("f-2", 1), {{"name", "Nueva"}}));
       return s.folders.back();
     },
     [](const PortfolioState& s) { return s.overview.folders.size() == 2 && s.overview.folders[1].uuid == "f-2"; },
     [](ServerPortfolio& s) { ServerPortfolio::remove(s.folders, "f-2"); }},  // deleted elsewhere
    {"moveItem", [](PortfolioCubit& c) { return c.moveItem("t-0", QStringLiteral("f-1")); }, "PUT",
     "/api/v1/desktop/portfolio/layout/",
     [](ServerPortfolio& s) {
       s.app("t-0")["folder_uuid"] = "f-1";
       s.app("t-0")["sort_order"] = 1;
       s.app("t-1")["sort_order"] = 0;
       return s.overview();
     },
     [](const PortfolioState& s) { return raceItemOf(s, "t-0") && raceItemOf(s, "t-0")->folderUuid == "f-1"; },
     // The assistant adds an app, another device renames the folder.
     [](ServerPortfolio& s) {
       s.tracked.push_back(test::trackedAppJson("t-9", 2));
       s.folder("f-1")["name"] = "Otra";
     }},
};

std::vector<RaceCase> raceCases() {
  std::vector<RaceCase> cases;
  for (const RaceEdit& edit : kRaceEdits)
    for (const RefreshSent sent : {RefreshSent::beforeTheWrite, RefreshSent::afterTheWriteAndAnotherWriter})
      for (const bool refreshFirst : {true, false}) cases.push_back({edit, sent, refreshFirst});
  return cases;
}

// Reads answer the server's portfolio as it is when they arrive.
class ServerPortfolioTest : public PortfolioCubitBackendTest {
 protected:
  void SetUp() override {
    PortfolioCubitBackendTest::SetUp();
    backend.on("GET", kOverviewPath, [this](const test::FakeRequest&) {
      Duration delay{};
      if (!readDelays.empty()) {
        delay = readDelays.front();
        readDelays.pop_front();
      }
      return FakeAnswer::json(server.overview()).after(delay);
    });
  }
  int reads() const { return int(backend.requestsTo("GET", kOverviewPath).size()); }
  // Both requests sent in full and received.
  bool sent(int requests, int awaited) {
    return test::pumpUntil([&] { return backend.requests().size() == requests; }) &&
           test::untilAnswersAwaited(*network, awaited);
  }

  ServerPortfolio server;
  std::deque<Duration> readDelays;  // of the next reads, in order; 0 beyond them
};

class PortfolioRefreshRace : public ServerPortfolioTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(PortfolioRefreshRace, theScreenEndsOnWhatTheServerHoldsAndAnOlderRefreshNeverUndoesTheEdit) {
  const RaceEdit& edit = GetParam().edit;
  const bool older = GetParam().sent == RefreshSent::beforeTheWrite;
  const bool refreshFirst = GetParam().refreshAnswersFirst;
  PortfolioCubit* holder = &makeHolder();
  test::await(holder->load());
  ASSERT_EQ(holder->state().overview, server.shown());
  ASSERT_FALSE(edit.shown(holder->state()));

  std::vector<PortfolioState> states;
  QObject listening;  // goes before `states`
  QObject::connect(holder, &CubitBase::changed, &listening, [&] { states.push_back(holder->state()); });
  const Duration refreshTakes = refreshFirst ? 1s : 2s;
  const Duration writeTakes = refreshFirst ? 2s : 1s;
  readDelays = {refreshTakes};
  backend.on(edit.method, edit.path, [&](const test::FakeRequest&) {
    const Json written = edit.write(server);
    FakeAnswer answer = written.is_null() ? FakeAnswer::empty(204) : FakeAnswer::json(written, 200);
    return std::move(answer).after(writeTakes);
  });
  // A body-less write counts as sent once the backend has it.
  const int writeAwaited = QString::fromLatin1(edit.method) == QLatin1String("DELETE") ? 0 : 1;

  std::optional<Task<void>> refreshing;
  std::optional<Task<void>> editing;
  if (older) {
    refreshing.emplace(holder->refresh());
    ASSERT_TRUE(sent(2, 1));
    editing.emplace(edit.edit(*holder));
    ASSERT_TRUE(sent(3, 1 + writeAwaited));
  } else {
    // The write arrives, another writer changes the same thing, then the refresh arrives (as the
    // assistant's write makes it) and reads both.
    editing.emplace(edit.edit(*holder));
    ASSERT_TRUE(sent(2, writeAwaited));
    edit.otherWriter(server);
    refreshing.emplace(holder->reload());
    ASSERT_TRUE(sent(3, writeAwaited + 1));
  }

  clock.advance(1s);
  ASSERT_TRUE(test::pumpUntil([&] {
    return refreshFirst ? !holder->state().refreshing
                        : holder->state().operationStatus != PortfolioOperationStatus::loading;
  }));
  clock.advance(1s);
  test::await(std::move(*editing));
  test::await(std::move(*refreshing));
  const auto quiet = [&] {
    return !holder->state().refreshing && holder->state().operationStatus == PortfolioOperationStatus::loaded;
  };
  ASSERT_TRUE(test::pumpUntil(quiet));
  test::settleEvents(5);
  ASSERT_TRUE(quiet());

  EXPECT_EQ(holder->state().overview, server.shown()) << "the screen shows another portfolio than the server's";
  EXPECT_LE(reads(), 3) << "more than one read after the two answered";
  EXPECT_FALSE(holder->state().error);
  EXPECT_EQ(backend.requestsTo(edit.method, edit.path).size(), 1);
  if (older) {
    EXPECT_TRUE(edit.shown(holder->state()));
    // From the moment the edit showed, no state took it away.
    const auto firstShown = std::find_if(states.begin(), states.end(), [&](const PortfolioState& s) { return edit.shown(s); });
    ASSERT_NE(firstShown, states.end());
    EXPECT_TRUE(std::all_of(firstShown, states.end(), [&](const PortfolioState& s) { return edit.shown(s); }))
        << "a refresh read before the write undid the edit";
  }

  // Any later refresh shows the server as it is then.
  if (older) edit.otherWriter(server);
  test::await(holder->refresh());
  EXPECT_EQ(holder->state().overview, server.shown());
}

INSTANTIATE_TEST_SUITE_P(PortfolioEdits, PortfolioRefreshRace, ::testing::ValuesIn(raceCases()),
                         [](const auto& info) { return raceCaseName(info.param); });


// Another writer's change the holder hears of while a refresh runs (the assistant's write): that
// refresh may have read the server before it, so a reload reads once more after it; callers
// asking meanwhile share that one read.
TEST_F(ServerPortfolioTest, aReloadWhileARefreshRunsReadsOnceMoreAfterItAndShowsThatRead) {
  PortfolioCubit& holder = makeHolder();
  test::await(holder.load());
  readDelays = {2s};
  auto refreshing = holder.refresh();
  ASSERT_TRUE(sent(2, 1));
  server.folder("f-1")["name"] = "Del asistente";
  auto reloading = holder.reload();
  auto alsoReloading = holder.reload();
  clock.advance(2s);
  test::await(std::move(refreshing));
  test::await(std::move(reloading));
  test::await(std::move(alsoReloading));
  EXPECT_EQ(reads(), 3);
  EXPECT_EQ(holder.state().overview, server.shown());

  // With nothing running, a reload is one read.
  test::await(holder.reload());
  EXPECT_EQ(reads(), 4);
}

// --- a create whose answer never came, or that meets "already exists" ---
// The backend may hold what the user created though the client never heard so: the overview is
// read again at once, and what it shows is taken as made, with no "already exists" for an item
// the list does not show; what it does not show yet is watched for a while.

enum class CreateOutcome {
  timedOutLanded,      // stored at once, the answer held past the client's 60 s
  timedOutLandsLater,  // stored 66 s after the request, 6 s after the client gave up
  cutLanded,           // stored, then the connection cut without an answer
  cutNeverLanded,      // the connection cut before anything was stored
  alreadyExists,       // another device made it first; the backend refuses this one
};

struct CreateKind {
  const char* name;
  std::function<Task<void>(PortfolioCubit&)> create;
  const char* path;
  std::function<Json(ServerPortfolio&)> store;  // the item as the backend stores it
  std::function<bool(const PortfolioState&)> shown;
  QLatin1StringView made;         // the notice of a create that went through
  QLatin1StringView existed;      // after "already exists"
  QLatin1StringView unconfirmed;  // while it is not known
  bool refreshesAfter = true;      // a success reads the overview once more
};

const CreateKind kCreates[] = {
    {"createFolder", [](PortfolioCubit& c) { return c.createFolder(QStringLiteral(" Clientes ")); },
     "/api/v1/desktop/portfolio/folders/",
     [](ServerPortfolio& s) {
       s.folders.push_back(test::with(test::folderJson("f-7", 1), {{"name", "clientes"}}));
       return s.folders.back();
     },
     [](const PortfolioState& s) {
       return std::any_of(s.overview.folders.cbegin(), s.overview.folders.cend(),
                          [](const PortfolioFolderBo& f) { return f.uuid == "f-7"; }) &&
              s.expandedFolderUuids.contains(QStringLiteral("f-7"));
     },
     portfolio_notice::kFolderCreated, portfolio_notice::kFolderExists, portfolio_notice::kFolderUnconfirmed, false},
    {"addTrackedApp",
     [](PortfolioCubit& c) -> Task<void> { co_await c.addTrackedApp({.storeAppId = QStringLiteral("1007"), .storefront = QStringLiteral("us")}); },
     "/api/v1/desktop/portfolio/apps/",
     [](ServerPortfolio& s) {
       s.tracked.push_back(test::trackedAppJson("t-7", 7));
       return s.tracked.back();
     },
     [](const PortfolioState& s) { return raceItemOf(s, "t-7").has_value(); }, portfolio_notice::kAppAdded,
     portfolio_notice::kAppAdded, portfolio_notice::kAppUnconfirmed},
    {"createTemporaryApp",
     [](PortfolioCubit& c) { return c.createTemporaryApp(std::nullopt, QStringLiteral("Mi idea"), QStringLiteral("us")); },
     "/api/v1/desktop/portfolio/temporary-apps/",
     [](ServerPortfolio& s) {
       s.temporary.push_back(test::with(test::temporaryAppJson("p-7", 0), {{"name", "Mi idea"}, {"folder_uuid", nullptr}}));
       return s.temporary.back();
     },
     [](const PortfolioState& s) { return raceItemOf(s, "p-7").has_value(); }, portfolio_notice::kTemporaryAppCreated,
     portfolio_notice::kTemporaryAppCreated, portfolio_notice::kTemporaryAppUnconfirmed},
};

struct CreateCase {
  CreateKind kind;
  CreateOutcome outcome;
};

std::string createCaseName(const ::testing::TestParamInfo<CreateCase>& info) {
  static const char* outcomes[] = {"timedOutLanded", "timedOutLandsLater", "cutLanded", "cutNeverLanded", "alreadyExists"};
  return std::string(info.param.kind.name) + "_" + outcomes[int(info.param.outcome)];
}

class UnansweredCreate : public ServerPortfolioTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(UnansweredCreate, showsTheItemTheBackendHoldsAndSaysWhatIsKnown) {
  const CreateKind& kind = GetParam().kind;
  const CreateOutcome outcome = GetParam().outcome;
  PortfolioCubit* holder = &makeHolder();
  test::await(holder->load());
  ASSERT_EQ(reads(), 1);

  TimerHandle storedLater;
  backend.on("POST", kind.path, [&](const test::FakeRequest&) {
    switch (outcome) {
      case CreateOutcome::timedOutLanded:
        return FakeAnswer::json(kind.store(server), 201).after(61s);
      case CreateOutcome::timedOutLandsLater:
        storedLater = clock.singleShot(66s, [&] { kind.store(server); });
        return FakeAnswer::empty(201).after(66s);
      case CreateOutcome::cutLanded:
        kind.store(server);
        return FakeAnswer::dropConnection();
      case CreateOutcome::cutNeverLanded:
        return FakeAnswer::dropConnection();
      case CreateOutcome::alreadyExists:
        break;
    }
    return FakeAnswer::empty(409);
  });
  if (outcome == CreateOutcome::alreadyExists) kind.store(server);  // elsewhere, after this holder's load

  auto creating = kind.create(*holder);
  if (outcome == CreateOutcome::timedOutLanded || outcome == CreateOutcome::timedOutLandsLater) {
    ASSERT_TRUE(sent(2, 1));
    clock.advance(60s);
  }
  test::await(std::move(creating));

  const PortfolioState& shown = holder->state();
  const bool knownAtOnce = outcome == CreateOutcome::timedOutLanded || outcome == CreateOutcome::cutLanded ||
                           outcome == CreateOutcome::alreadyExists;
  // Once the create has failed; an app added or created is read once more after its success.
  EXPECT_EQ(reads(), 2 + (knownAtOnce && kind.refreshesAfter ? 1 : 0));
  EXPECT_FALSE(shown.error) << "no error, nor a report, for a create that may have been made";
  if (knownAtOnce) {
    EXPECT_TRUE(kind.shown(shown));
    EXPECT_EQ(shown.operationStatus, PortfolioOperationStatus::loaded);
    EXPECT_EQ(shown.notice, QString(outcome == CreateOutcome::alreadyExists ? kind.existed : kind.made));
    EXPECT_EQ(shown.overview, server.shown());
    return;
  }
  EXPECT_FALSE(kind.shown(shown));
  EXPECT_EQ(shown.operationStatus, PortfolioOperationStatus::error);  // the form stays open for a retry
  EXPECT_EQ(shown.notice, QString(kind.unconfirmed));
  holder->clearFeedback();

  if (outcome == CreateOutcome::timedOutLandsLater) {
    clock.advance(6s);  // stored now; nothing has read it yet
    EXPECT_EQ(reads(), 2);
    clock.advance(4s);
    ASSERT_TRUE(test::pumpUntil([&] { return reads() == 3 && !holder->state().refreshing; }));
    EXPECT_TRUE(kind.shown(holder->state()));
    EXPECT_EQ(holder->state().notice, QString(kind.made));
    EXPECT_EQ(holder->state().overview, server.shown());
    clock.advance(2min);
    EXPECT_EQ(reads(), 3) << "the watch ends once the item shows";
    return;
  }
  // Never stored: read 10, 30 and 60 s later, then no more.
  for (const auto& [after, expected] : {std::pair{10s, 3}, std::pair{20s, 4}, std::pair{30s, 5}}) {
    clock.advance(after - 1s);
    EXPECT_EQ(reads(), expected - 1);
    clock.advance(1s);
    ASSERT_TRUE(test::pumpUntil([&] { return reads() == expected && !holder->state().refreshing; }));
  }
  clock.advance(5min);
  test::settleEvents(5);
  EXPECT_EQ(reads(), 5);
  EXPECT_FALSE(kind.shown(holder->state()));
  EXPECT_FALSE(holder->state().notice);
}

std::vector<CreateCase> createCases() {
  std::vector<CreateCase> cases;
  for (const CreateKind& kind : kCreates)
    for (const CreateOutcome outcome : {CreateOutcome::timedOutLanded, CreateOutcome::timedOutLandsLater, CreateOutcome::cutLanded,
                                        CreateOutcome::cutNeverLanded, CreateOutcome::alreadyExists})
      cases.push_back({kind, outcome});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Creates, UnansweredCreate, ::testing::ValuesIn(createCases()), createCaseName);

}  // namespace
}  // namespace qv
