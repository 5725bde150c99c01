// Cost of the local cache on its own database: putting and reading 10,000 entries, and
// invalidating one owner's namespace among them. Each put is its own durable commit.
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;
constexpr int kEntries = 10'000;
constexpr int kOwners = 100;

// Every run gets an empty database in its own scratch data folder.
class Fixture {
 public:
  // The members already exist when this body runs. The variable must be set before open(), and it
  // stays set for the process after the fixture is gone.
  Fixture() {
    if (!m_home.isValid()) throw std::runtime_error("no scratch folder");
    qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
    QCoro::waitFor(m_database->open());
  }
  // Runs before any member is destroyed, so the database closes while its folder still exists;
  // m_home, declared first, is removed last.
  ~Fixture() { QCoro::waitFor(m_database->close()); }

  qv::ObjectBoxLocalCacheService& cache() { return m_cache; }

  static QString owner(int i) { return QStringLiteral("user%1@x.com").arg(i % kOwners); }

  qv::LocalCacheEntryBo entry(int i) const {
    qv::LocalCacheEntryBo e;
    // kOwners is even, so i and its owner number are both odd or both even, and each owner's rows
    // share one namespace: i = 101 gives owner 1 and apps.
    e.cacheNamespace = i % 2 ? qv::LocalCacheNamespace::apps : qv::LocalCacheNamespace::trackedKeywords;
    e.ownerUserId = owner(i);
    e.resourceKey = QStringLiteral("page-%1").arg(i);
    e.payload = QStringLiteral("{\"count\":120,\"page\":%1,\"page_size\":50,\"results\":[]}").arg(i);
    e.cachedAt = m_clock.now();
    e.expiresAt = m_clock.now() + 900s;
    return e;
  }

  // Half-open range, one put finished before the next starts, so puts never overlap.
  void fill(int from, int to, int step = 1) {
    for (int i = from; i < to; i += step) QCoro::waitFor(m_cache.put(entry(i)));
  }

 private:
  QTemporaryDir m_home;
  qv::VirtualClock m_clock;
  std::shared_ptr<qv::ObjectBoxLocalDatabaseService> m_database = std::make_shared<qv::ObjectBoxLocalDatabaseService>();
  qv::ObjectBoxLocalCacheService m_cache{m_database, m_clock};
};

void BM_LocalCachePut10k(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) fixture.fill(0, kEntries);  // later iterations overwrite in place
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LocalCachePut10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LocalCacheRead10k(benchmark::State& state) {
  Fixture fixture;
  fixture.fill(0, kEntries);
  for (auto _ : state) {
    for (int i = 0; i < kEntries; ++i) {
      const qv::LocalCacheEntryBo e = fixture.entry(i);
      auto read = QCoro::waitFor(fixture.cache().read(e.cacheNamespace, e.ownerUserId, e.resourceKey));
      // Anything but a fresh entry fails the run, so quick misses can't pass for quick reads.
      if (read.status != qv::LocalCacheReadStatus::fresh) state.SkipWithError("entry not found");
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LocalCacheRead10k)->Unit(benchmark::kMillisecond);

// One owner's apps namespace (50 of the 10,000 rows) is removed; the rows are put back untimed.
void BM_LocalCacheInvalidateByOwner(benchmark::State& state) {
  Fixture fixture;
  fixture.fill(0, kEntries);
  for (auto _ : state) {
    QCoro::waitFor(fixture.cache().invalidate(qv::LocalCacheNamespace::apps, Fixture::owner(1)));
    state.PauseTiming();
    // Starting at 1 in steps of kOwners visits 1, 101, ... 9901: exactly the 100 indexes that
    // owner(1) covers, so each iteration invalidates the same full set.
    fixture.fill(1, kEntries, kOwners);
    state.ResumeTiming();
  }
}
// The fixed count also bounds the untimed refills, here 200 × 100 = 20,000 puts.
BENCHMARK(BM_LocalCacheInvalidateByOwner)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so whatever is left is a mistyped option and ends
  // the program before anything is measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
