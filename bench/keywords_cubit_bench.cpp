// Time from a market selection to the keyword table's cached copy: a context with 10,000 tracked
// keywords whose 100 pages of 100 rows sit in the local cache (its own database), and `loadFor`
// of an unfiltered 100-row page timed from the call to the emitted `loadingWithData` state —
// the cache read, the decoding of the page and the holder's own steps. The network page then
// fails at once, untimed.
#include "services/research/django_portfolio_research_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "services/storage/preference_store.h"
#include "state/keywords/keywords_cubit.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using qv::Failure;
using qv::Result;
using qv::Success;
using qv::Task;

constexpr int kPages = 100;
constexpr int kRowsPerPage = 100;
// The cache entries, the page-size preference and the holder must all use this same owner, since
// it is part of what each stored item is filed under.
const QString kOwner = QStringLiteral("ana@example.com");
const QString kContext = QStringLiteral("ctx-10k");

// A row as the backend sends it: tags, a month of trend and three competitors.
qv::TrackedKeywordDto row(int i, qv::Instant now) {
  // All values derive from the row's index, so each run fills the cache with the same rows,
  // timestamps aside. Row 35, for example, has a note (35 % 5 is 0), is a favourite (35 % 7 is 0),
  // carries tag-3, ranks 36 with a change of -3, has difficulty 3.5 and a trend rising from 36 to
  // 65.
  qv::TrackedKeywordDto dto;
  dto.uuid = QStringLiteral("tk-%1").arg(i);
  dto.marketContextUuid = kContext;
  dto.keywordUuid = QStringLiteral("kw-%1").arg(i);
  dto.keyword = QStringLiteral("palabra clave %1").arg(i);
  dto.state = QStringLiteral("active");
  if (i % 5 == 0) dto.note = QStringLiteral("nota %1").arg(i);
  dto.isFavorite = i % 7 == 0;
  dto.updatedAt = now;
  dto.tags = {{QStringLiteral("tag-%1").arg(i % 4), QStringLiteral("Marca"), QStringLiteral("blue")}};
  dto.rank = 1 + i % 200;
  dto.rankChange = i % 11 - 5;
  dto.rankRegisteredAt = now;
  dto.popularity = i % 100;
  dto.popularityRegisteredAt = now;
  dto.difficulty = (i % 1000) / 10.0;
  dto.difficultyConfidence = 0.8;
  dto.difficultyRegisteredAt = now;
  for (int day = 0; day < 30; ++day) dto.trend.append(1 + (i + day) % 150);
  dto.competitorTotal = 12;
  for (int c = 0; c < 3; ++c)
    dto.competitors.append({.appUuid = QStringLiteral("app-%1").arg(c),
                            .storeAppId = QStringLiteral("%1").arg(1000 + c),
                            .position = c + 1,
                            .name = QStringLiteral("Competidor %1").arg(c),
                            .artworkUrl = QStringLiteral("https://example.com/a%1.png").arg(c),
                            .averageRating = 4.5,
                            .ratingCount = 1200,
                            .quality = 0.7});
  return dto;
}

// Preferences in memory only: nothing here is stored durably.
class MemoryPreferenceStore final : public qv::PreferenceStore {
 protected:
  // Reports success without writing the values anywhere, so no disk write for preferences enters
  // the run.
  Task<bool> persist(const qv::PreferenceValues&) override { co_return true; }
};

// Cached pages come from the real research service over the real cache; everything that would
// reach the network answers at once.
class CachedPagesOnly final : public qv::PortfolioResearchService {
 public:
  explicit CachedPagesOnly(std::shared_ptr<qv::PortfolioResearchService> real) : m_real(std::move(real)) {}

  Task<Result<std::optional<qv::CachedKeywordPageBo>>> cachedKeywords(QString contextUuid, qv::KeywordSortBo ordering,
                                                                      QString ownerKey, int page, int pageSize,
                                                                      qv::KeywordListFilter filter) override {
    // The arguments go through unchanged and the real service's own task is returned, so the
    // wrapper adds no coroutine of its own to the measured read.
    return m_real->cachedKeywords(contextUuid, ordering, ownerKey, page, pageSize, filter);
  }
  Task<Result<qv::PageBo<qv::TrackedKeywordBo>>> keywords(QString, qv::KeywordSortBo, QString, int, int,
                                                          qv::KeywordListFilter) override {
    // The page request that follows the cached copy ends here without awaiting anything, so a load
    // finishes soon after its cached state.
    co_return fail();
  }
  Task<Result<QList<qv::MarketContextBo>>> contexts(QString, QString) override { co_return fail(); }
  Task<Result<QList<qv::UserTagBo>>> tags() override { co_return fail(); }

  Task<Result<qv::MarketContextBo>> selectContext(QString, qv::CallContext) override { co_return fail(); }
  Task<Result<qv::MarketContextBo>> createContext(QString, QString, QString, qv::CallContext) override {
    co_return fail();
  }
  Task<Result<qv::BatchKeywordResultBo>> addKeywords(QString, QList<QString>, QString, qv::CallContext) override {
    co_return fail();
  }
  Task<Result<qv::BatchKeywordResultBo>> deleteKeywords(QList<QString>, QString, qv::CallContext) override { co_return fail(); }
  Task<Result<qv::KeywordDeleteImpactBo>> keywordDeleteImpact(QList<QString>, qv::CallContext) override {
    co_return fail();
  }
  Task<Result<qv::TrackedKeywordBo>> updateKeywordNote(QString, std::optional<QString>, qv::Instant,
                                                       qv::CallContext) override {
    co_return fail();
  }
  Task<Result<qv::TrackedKeywordBo>> updateKeywordFavorite(QString, bool, qv::CallContext) override { co_return fail(); }
  Task<Result<int>> clearKeywordNotes(QList<QString>, qv::CallContext) override { co_return fail(); }
  Task<Result<qv::KeywordCopyResultBo>> copyKeywords(QList<QString>, QString, bool, bool, bool,
                                                     qv::CallContext) override {
    co_return fail();
  }
  Task<Result<qv::KeywordMigrationPreviewBo>> previewKeywordMigration(QString, QString, qv::CallContext) override {
    co_return fail();
  }
  Task<Result<qv::KeywordMigrationResultBo>> migrateKeywords(QString, QString, QList<qv::KeywordMigrationMappingBo>,
                                                             bool, bool, QString, qv::CallContext) override {
    co_return fail();
  }
  Task<Result<qv::UserTagBo>> createTag(QString, QString, qv::CallContext) override { co_return fail(); }
  Task<Result<qv::UserTagBo>> updateTag(QString, QString, QString, qv::CallContext) override { co_return fail(); }
  Task<Result<int>> deleteTag(QString, qv::CallContext) override { co_return fail(); }
  Task<Result<qv::BatchKeywordResultBo>> updateTagRelations(QString, QList<QString>, bool, qv::CallContext) override {
    co_return fail();
  }

 private:
  // One helper serves all the overrides because a Failure converts to a Result of whichever type
  // the method returns.
  static Failure fail() { return Failure{qv::AppError::genericFailure()}; }
  std::shared_ptr<qv::PortfolioResearchService> m_real;
};

// Nothing cached and no network: the app has a dashboard, which never arrives.
class NoDashboard final : public qv::ProductAnalyticsService {
 public:
  Task<Result<qv::AppOverviewJobBo>> requestOverview(QString, QString, QString) override { co_return fail(); }
  Task<Result<qv::AppOverviewJobBo>> overviewJob(QString, QString) override { co_return fail(); }
  Task<Result<std::optional<qv::CachedKeywordDashboardBo>>> cachedKeywordDashboard(QString, QString) override {
    // An empty optional inside Success means the lookup worked and found nothing, which is a
    // different answer from the Failure given by the network calls.
    co_return Success{std::optional<qv::CachedKeywordDashboardBo>()};
  }
  Task<Result<qv::UpdateJobBo>> requestUpdate(bool, QString, QStringList, qv::UpdateScopeBo) override {
    co_return fail();
  }
  Task<Result<qv::UpdateJobBo>> updateJob(QString, QString, QString) override { co_return fail(); }
  Task<Result<std::optional<qv::UpdateJobBo>>> cachedUpdateJob(QString, QString) override {
    co_return Success{std::optional<qv::UpdateJobBo>()};
  }
  Task<Result<qv::KeywordDashboardBo>> keywordDashboard(QString, std::optional<qv::Instant>, QString, QString, QString,
                                                        std::optional<qv::Instant>) override {
    co_return fail();
  }

 private:
  static Failure fail() { return Failure{qv::AppError::genericFailure()}; }
};

// Owns the filled cache and the services around it, all sharing one database. Building it writes
// 100 pages and is costly, so a benchmark makes one before its loop and takes cheap holders from
// it.
class Fixture {
 public:
  Fixture() {
    if (!m_home.isValid()) throw std::runtime_error("no scratch folder");
    // Points the data folder at the scratch directory. It has to happen before open(), or the
    // database could be opened in the user's own data folder. The variable stays set for the
    // process, and the next fixture replaces it with its own folder.
    qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
    QCoro::waitFor(m_database->open());
    // Read once, so all pages share one caching time and expire together, 900 seconds later.
    const qv::Instant now = qv::systemClock().now();
    for (int page = 1; page <= kPages; ++page) {
      qv::TrackedKeywordPageDto dto{.count = kPages * kRowsPerPage, .page = page, .pageSize = kRowsPerPage};
      // Pages count from 1 and rows from 0: page 1 holds rows 0 to 99, page 2 rows 100 to 199, and
      // page 100 rows 9,900 to 9,999. Each page still states the full count of 10,000.
      for (int i = 0; i < kRowsPerPage; ++i) dto.results.append(row((page - 1) * kRowsPerPage + i, now));
      qv::LocalCacheEntryBo entry;
      entry.cacheNamespace = qv::LocalCacheNamespace::trackedKeywords;
      entry.ownerUserId = kOwner;
      // The key comes from the service's own function, so it matches what a read asks for.
      // Context, sort order, page and page size are all part of it; a read with another size or
      // order would miss these entries.
      entry.resourceKey =
          qv::DjangoPortfolioResearchService::keywordPageKey(kContext, qv::KeywordSortBo::createdDesc, page, kRowsPerPage);
      entry.payload = QString::fromUtf8(qv::jsonText(dto.toJson()));
      entry.cachedAt = now;
      entry.expiresAt = now + 900s;
      QCoro::waitFor(m_cache->put(entry));
    }
    // loadFor is given no page size, so the 100 rows are set here as the owner's stored
    // preference. It must equal the size used in the cache keys above, and the benchmark checks
    // that the page shown has that many rows.
    QCoro::waitFor(m_store->setInt(qv::workspacePreferenceKey(kOwner, QStringLiteral("keyword-page-size")), kRowsPerPage));
  }
  // Closes the database while its folder still exists, because the members are destroyed only
  // after this body has run.
  ~Fixture() { QCoro::waitFor(m_database->close()); }

  qv::PortfolioResearchService& research() const { return *m_research; }
  std::unique_ptr<qv::KeywordsCubit> holder() const {
    return std::make_unique<qv::KeywordsCubit>(m_research, m_analytics, m_preferences, kOwner);
  }

 private:
  // Declared first and therefore destroyed last: the folder is removed once the services and the
  // database object that use it are gone.
  QTemporaryDir m_home;
  // The order of these members matters, since each initializer uses earlier ones: the cache takes
  // the database, the research service takes the cache, and the preferences take the store.
  std::shared_ptr<qv::ObjectBoxLocalDatabaseService> m_database = std::make_shared<qv::ObjectBoxLocalDatabaseService>();
  std::shared_ptr<qv::ObjectBoxLocalCacheService> m_cache = std::make_shared<qv::ObjectBoxLocalCacheService>(m_database);
  // The real service can be built with a null client because the wrapper forwards nothing but
  // cachedKeywords to it; the other calls are answered by the wrapper itself.
  std::shared_ptr<qv::PortfolioResearchService> m_research = std::make_shared<CachedPagesOnly>(
      std::make_shared<qv::DjangoPortfolioResearchService>(nullptr, m_cache));  // no network client needed
  std::shared_ptr<qv::ProductAnalyticsService> m_analytics = std::make_shared<NoDashboard>();
  std::shared_ptr<MemoryPreferenceStore> m_store = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<qv::DesktopPreferencesService> m_preferences =
      std::make_shared<qv::SharedPreferencesDesktopPreferencesService>(m_store);
};

// A new holder per iteration, so every load is a first load of the context.
void BM_KeywordsLoadForToCachedCopy(benchmark::State& state) {
  // Built outside the loop, so filling the cache is not timed and all iterations read the same
  // entries.
  Fixture fixture;
  const qv::MarketContextBo context{.uuid = kContext, .ownerUuid = "app-1", .storefront = "es", .platform = "ios"};
  const qv::PortfolioItemBo item{.uuid = "app-1", .type = qv::PortfolioItemType::tracked, .storeAppId = "123"};
  for (auto _ : state) {
    auto holder = fixture.holder();
    // Stays empty until the cached page appears, which also lets the code after the load tell that
    // it never did.
    std::optional<std::chrono::steady_clock::time_point> shown;
    // The handler runs directly inside the holder's emission, so the time is taken at the moment
    // of the change. Only the first loadingWithData state is stamped; later changes leave it
    // alone, and the row count is checked after the stamp so that it costs no measured time.
    QObject::connect(holder.get(), &qv::CubitBase::changed, [&] {
      if (!shown && holder->state().status == qv::KeywordsLoadStatus::loadingWithData) {
        shown = std::chrono::steady_clock::now();
        if (holder->state().page->items.size() != kRowsPerPage) state.SkipWithError("wrong page");
      }
    });
    const auto start = std::chrono::steady_clock::now();
    // Waits for the entire load, including the failing network page, so nothing is still running
    // when the holder is destroyed at the end of the iteration.
    QCoro::waitFor(holder->loadFor(context, std::nullopt, item, std::nullopt));
    // Without a stamp there is no time to report, and reading the empty optional below would be
    // undefined, so the loop is left.
    if (!shown) {
      state.SkipWithError("no cached copy shown");
      break;
    }
    // The duration is converted to seconds as a double, the unit SetIterationTime expects.
    state.SetIterationTime(std::chrono::duration<double>(*shown - start).count());
  }
}
// Manual time makes the reported figure the span set above, leaving out the holder's construction
// and the steps after the cached state.
BENCHMARK(BM_KeywordsLoadForToCachedCopy)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline beside it: the research service's cached read of the same page alone, so the
// difference is the holder's own share.
void BM_CachedPageReadAlone(benchmark::State& state) {
  Fixture fixture;
  // The coroutine reaches fixture through the lambda's capture, so the lambda is a named variable
  // that outlives each task it starts.
  const auto readPage = [&]() -> Task<bool> {
    auto reading = fixture.research().cachedKeywords(kContext, qv::KeywordSortBo::createdDesc, kOwner, 1, kRowsPerPage,
                                                     qv::KeywordListFilter());
    const auto read = co_await std::move(reading);
    // True only for a hit: a failed read gives false, and so does a successful one whose optional
    // is empty.
    co_return read.isSuccess() && read.value();
  };
  // Here the loop itself is timed, so the figure includes starting the coroutine and waiting for
  // it.
  for (auto _ : state)
    if (!QCoro::waitFor(readPage())) state.SkipWithError("no cached page");
}
BENCHMARK(BM_CachedPageReadAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must exist before the benchmarks run, since waitFor may need to spin a Qt event loop until a
  // task completes.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
