// One pass over the interior of the history, bucket by bucket; 0 (outside the ranking) counts as
// the smallest value and gaps are skipped, never filled.
#include "entities/insights/chart_downsampler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv {

std::shared_ptr<const RankingChartBo> ChartDownsampler::rankings(std::shared_ptr<const RankingChartBo> chart) {
  if (!chart) return chart;
  const qsizetype n = chart->dates.size();
  if (n <= kMaxDates) return chart;

  struct Column {
    const std::optional<int>* data;
    qsizetype size;
  };
  std::vector<Column> columns;
  columns.reserve(static_cast<std::size_t>(chart->series.size()));
  for (const RankingSeriesBo& series : chart->series) columns.push_back({series.positions.constData(), series.positions.size()});

  std::vector<qsizetype> kept;
  kept.reserve(kMaxDates);
  kept.push_back(0);
  const std::int64_t interior = n - 2;
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    const auto begin = static_cast<qsizetype>(interior * bucket / kBuckets + 1);
    const auto end = static_cast<qsizetype>(interior * (bucket + 1) / kBuckets + 1);
    qsizetype minIndex = -1;
    qsizetype maxIndex = -1;
    int minValue = 0;
    int maxValue = 0;
    // Indices rise and only a strictly better value replaces, so the earliest of equal values wins.
    for (qsizetype i = begin; i < end; ++i) {
      for (const Column& column : columns) {
        if (i >= column.size) continue;
        const std::optional<int>& entry = column.data[i];
        if (!entry) continue;
        const int value = *entry;
        if (minIndex < 0 || value < minValue) {
          minValue = value;
          minIndex = i;
        }
        if (maxIndex < 0 || value > maxValue) {
          maxValue = value;
          maxIndex = i;
        }
      }
    }
    if (minIndex < 0) continue;
    kept.push_back(std::min(minIndex, maxIndex));
    if (maxIndex != minIndex) kept.push_back(std::max(minIndex, maxIndex));
  }
  kept.push_back(n - 1);
  // Buckets follow each other, so the list is already in order and free of repeats.

  auto result = std::make_shared<RankingChartBo>();
  result->generatedAt = chart->generatedAt;
  result->maxSeries = chart->maxSeries;
  result->dates.reserve(static_cast<qsizetype>(kept.size()));
  for (const qsizetype index : kept) result->dates.append(chart->dates[index]);
  result->series.reserve(chart->series.size());
  for (qsizetype s = 0; s < chart->series.size(); ++s) {
    const RankingSeriesBo& source = chart->series[s];
    RankingSeriesBo thinned{source.trackedKeywordUuid, source.keyword, {}};
    thinned.positions.reserve(static_cast<qsizetype>(kept.size()));
    for (const qsizetype index : kept)
      thinned.positions.append(index < columns[static_cast<std::size_t>(s)].size ? source.positions[index] : std::nullopt);
    result->series.append(std::move(thinned));
  }
  return result;
}

}  // namespace qv
