// Cost of thinning a rankings history of 8 series × 1,000,000 dates (gaps, zeros and positions
// mixed) to 500 dates. A plain pass that only counts the non-gap entries of the same memory runs
// beside it as the baseline for "one pass over memory".
#include "entities/insights/chart_downsampler.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr qsizetype kDates = 1'000'000;
constexpr int kSeries = 8;

std::shared_ptr<const qv::RankingChartBo> longChart() {
  static const std::shared_ptr<const qv::RankingChartBo> chart = [] {
    auto made = std::make_shared<qv::RankingChartBo>();
    made->maxSeries = kSeries;
    made->dates.reserve(kDates);
    for (qsizetype i = 0; i < kDates; ++i) made->dates.append(qv::Instant(std::chrono::seconds(86'400 * i)));
    std::uint32_t state = 12345;
    for (int s = 0; s < kSeries; ++s) {
      qv::RankingSeriesBo series{QStringLiteral("tk%1").arg(s), QStringLiteral("keyword %1").arg(s), {}};
      series.positions.reserve(kDates);
      for (qsizetype i = 0; i < kDates; ++i) {
        state = state * 1'664'525u + 1'013'904'223u;
        const std::uint32_t roll = state >> 24;
        if (roll < 40) series.positions.append(std::nullopt);  // a gap
        else if (roll < 60) series.positions.append(0);        // outside the ranking
        else series.positions.append(static_cast<int>(1 + (state >> 8) % 200));
      }
      made->series.append(std::move(series));
    }
    return made;
  }();
  return chart;
}

void BM_Rankings(benchmark::State& state) {
  const auto chart = longChart();
  for (auto _ : state) {
    auto thinned = qv::ChartDownsampler::rankings(chart);
    benchmark::DoNotOptimize(thinned);
  }
}
BENCHMARK(BM_Rankings)->Unit(benchmark::kMillisecond);

void BM_BaselineOnePass(benchmark::State& state) {
  const auto chart = longChart();
  for (auto _ : state) {
    std::int64_t present = 0;
    for (const qv::RankingSeriesBo& series : chart->series)
      for (const std::optional<int>& entry : series.positions) present += entry.has_value();
    benchmark::DoNotOptimize(present);
  }
}
BENCHMARK(BM_BaselineOnePass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
