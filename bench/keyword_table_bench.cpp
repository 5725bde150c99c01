// The tracked-keyword table as a user meets it, in one run: building a page of 100 keywords from
// scratch (the table made, laid out and shown at 1240 × 800, its rows in and near view built),
// and one row's change on that page (ticked, marked favourite, its note saved) handed to the
// table as the new state. Printed: the page build, and each change as a share of it (goal: at
// most 5 %, and the build at most 16 ms).
//
// Then the images of a reload: 78 distinct artwork addresses, each asked for by three views at
// once (the row, its neighbour's repeat, the drawer), served by a loopback host that counts what
// reaches it (goal: 78 requests).
#include "services/http/server/loopback_http_server.h"
#include "services/images/artwork_loader.h"
#include "state/keywords/keywords_state.h"
#include "views/components/qv_theme.h"
#include "views/keyword_dashboard/keyword_table.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kRows = 100;
const qv::Instant kNow = qv::Instant(std::chrono::seconds(1'760'000'000));

qv::TrackedKeywordBo benchRow(int i) {
  qv::TrackedKeywordBo row;
  row.uuid = QStringLiteral("tk-%1").arg(i);
  row.marketContextUuid = QStringLiteral("ctx");
  row.keywordUuid = QStringLiteral("kw-%1").arg(i);
  row.keyword = QStringLiteral("palabra clave %1").arg(i);
  if (i % 5 == 0) row.note = QStringLiteral("nota %1").arg(i);
  row.isFavorite = i % 7 == 0;
  row.tags = {{.uuid = QStringLiteral("tag-%1").arg(i % 4)}};
  row.rank = 1 + i % 200;
  row.rankChange = i % 11 - 5;
  row.rankRegisteredAt = kNow;
  row.popularity = i % 100;
  row.popularityRegisteredAt = kNow;
  row.difficulty = (i % 1000) / 10.0;
  row.difficultyRegisteredAt = kNow;
  for (int day = 0; day < 30; ++day) row.trend.append(1 + (i + day) % 150);
  row.competitorTotal = 12;
  for (int c = 0; c < 3; ++c)
    row.competitors.append({.storeAppId = QStringLiteral("%1").arg(1000 + c),
                            .position = c + 1,
                            .name = QStringLiteral("Competidor %1").arg(c)});
  return row;
}

qv::KeywordsState benchState() {
  qv::KeywordsState state;
  qv::PageBo<qv::TrackedKeywordBo> page;
  for (int i = 0; i < kRows; ++i) page.items << benchRow(i);
  page.count = kRows;
  page.page = 1;
  page.pageSize = kRows;
  state.page = page;
  state.pageSize = kRows;
  state.contextUuid = QStringLiteral("ctx");
  state.status = qv::KeywordsLoadStatus::loaded;
  state.tags = {{.uuid = QStringLiteral("tag-0"), .name = QStringLiteral("Marca")}};
  state.visibleColumns << qv::KeywordColumnBo::note;
  return state;
}

// The rows a 1240 × 800 table builds once on screen: those in view and 480 px beyond.
int rowsTheViewNeeds(const qv::KeywordTable& table) {
  const int height = table.body()->viewport()->height() + qv::KeywordTable::kBuildAhead;
  return std::min(kRows, height / qv::KeywordTable::kRowHeight + 1);
}

// Sized before it is shown, as the tab lays out a page that arrives while it is hidden: the build
// counts only once the rows the shown view needs are there.
std::unique_ptr<qv::KeywordTable> benchTable(const qv::KeywordsState& state) {
  auto table = std::make_unique<qv::KeywordTable>(qv::KeywordTable::Params{.state = state});
  table->resize(1240, 800);
  table->show();
  if (table->builtRowCount() < rowsTheViewNeeds(*table)) {
    std::fprintf(stderr, "keyword table: %d rows built, the view needs %d\n", table->builtRowCount(),
                 rowsTheViewNeeds(*table));
    std::abort();
  }
  return table;
}

// Nanoseconds per round of `body`, its best of five batches.
template <typename Body>
double nanosPerRound(int rounds, Body body) {
  double best = 1e300;
  for (int batch = 0; batch < 5; ++batch) {
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) body(round);
    best = std::min(best, double(timer.nsecsElapsed()) / rounds);
  }
  return best;
}

void BM_KeywordTablePageBuild(benchmark::State& s) {
  const qv::KeywordsState state = benchState();
  for (auto _ : s) {
    auto table = benchTable(state);
    benchmark::DoNotOptimize(table->builtRowCount());
  }
}
BENCHMARK(BM_KeywordTablePageBuild)->Unit(benchmark::kMillisecond);

void BM_KeywordTableRowTicked(benchmark::State& s) {
  const qv::KeywordsState state = benchState();
  const qv::KeywordsState ticked = state.copyWith({.selectedIds = QStringList{QStringLiteral("tk-3")}});
  auto table = benchTable(state);
  bool on = false;
  for (auto _ : s) {
    on = !on;
    table->setParams({.state = on ? ticked : state});
  }
}
BENCHMARK(BM_KeywordTableRowTicked)->Unit(benchmark::kMicrosecond);

// The side-by-side figures the goals are written against.
void reportKeywordTableRatios() {
  const qv::KeywordsState state = benchState();
  qv::KeywordsState ticked = state.copyWith({.selectedIds = QStringList{QStringLiteral("tk-3")}});
  qv::KeywordsState favourite = state;
  favourite.page->items[3].isFavorite = !favourite.page->items[3].isFavorite;
  qv::KeywordsState noted = state;
  noted.page->items[3].note = QStringLiteral("nota guardada ahora");

  const double build = nanosPerRound(20, [&](int) {
    auto table = benchTable(state);
    benchmark::DoNotOptimize(table->builtRowCount());
  });
  auto table = benchTable(state);
  const auto change = [&](const qv::KeywordsState& changed) {
    return nanosPerRound(200, [&](int round) { table->setParams({.state = round % 2 == 0 ? changed : state}); });
  };
  const double tick = change(ticked);
  const double star = change(favourite);
  const double note = change(noted);
  std::printf("keyword table, %d rows at 1240x800 (%d built, %d needed by the view): page build %.2f ms (goal <= 16 ms)\n",
              kRows, table->builtRowCount(), rowsTheViewNeeds(*table), build / 1e6);
  std::printf("  one row ticked:     %8.1f us = %5.2f %% of the build (goal <= 5 %%)\n", tick / 1e3, 100 * tick / build);
  std::printf("  one row favourite:  %8.1f us = %5.2f %% of the build\n", star / 1e3, 100 * star / build);
  std::printf("  one row note saved: %8.1f us = %5.2f %% of the build\n", note / 1e3, 100 * note / build);
  std::printf("  header and rows built again: %d time(s) over all the changes\n", table->rebuildCount() - 1);
}

// 78 addresses, each asked for three times at once; the host counts the requests that reach it.
void reportArtworkRequests() {
  QImage image(60, 60, QImage::Format_ARGB32);
  image.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  auto received = std::make_shared<int>(0);
  qv::LoopbackHttpServer server([received, png](qv::HttpServerRequest) -> qv::Task<qv::HttpServerResponse> {
    ++*received;
    co_return qv::HttpServerResponse{.status = 200, .body = png};
  });
  if (!server.listen()) {
    std::printf("artwork: no loopback host\n");
    return;
  }
  qv::ArtworkLoader loader;
  auto done = std::make_shared<int>(0);
  int asked = 0;
  for (int i = 0; i < 78; ++i) {
    const QString address = QStringLiteral("http://127.0.0.1:%1/art/%2.png").arg(server.port()).arg(i);
    for (int view = 0; view < 3; ++view, ++asked) {
      qv::detach([](qv::ArtworkLoader* loader, QString address, std::shared_ptr<int> done) -> qv::Task<void> {
        qv::Task<std::optional<QPixmap>> loading = loader->load(address);
        co_await std::move(loading);
        ++*done;
      }(&loader, address, done));
    }
  }
  QElapsedTimer limit;
  limit.start();
  while (*done < asked && limit.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  std::printf("artwork of a reload: %d loads of 78 distinct addresses -> %d requests (goal 78), %d images kept\n", asked,
              *received, loader.cachedImages());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qv::QvTheme::materialTheme().applyTo(app);
  reportKeywordTableRatios();
  reportArtworkRequests();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
