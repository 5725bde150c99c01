// One pass over memory: bucket by bucket, each series scanned straight through without branches
// for the bucket's extremes, then the dates holding them found again in cache. 0 (outside the
// ranking) counts as the smallest value and gaps are skipped, never filled.
#include "entities/insights/chart_downsampler.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace qv {
namespace {

// An entry seen as its two words: the position, then the word holding the "present" flag in its
// low byte (the rest is padding), as the standard libraries of GCC and Clang lay it out; the
// downsampler's tests fail on any other layout. Reading both words of every entry, gap or not,
// keeps the scan free of branches so the compiler vectorises it; a gap's position is never used.
using EntryWord [[gnu::may_alias]] = std::int32_t;
static_assert(sizeof(std::optional<int>) == 2 * sizeof(EntryWord) && alignof(std::optional<int>) == alignof(EntryWord));

struct Column {
  const EntryWord* words;  // two per entry
  qsizetype size;
};

bool present(const EntryWord* entry) { return (entry[1] & 0xff) != 0; }

// The smallest and largest position in [begin, end) over all columns; none when all are gaps.
std::optional<std::pair<int, int>> extremes(const std::vector<Column>& columns, qsizetype begin, qsizetype end) {
  int low = std::numeric_limits<int>::max();
  int high = std::numeric_limits<int>::min();
  int seen = 0;
  for (const Column& column : columns) {
    const qsizetype count = std::min(end, column.size) - begin;
    if (count <= 0) continue;
    const EntryWord* words = column.words + 2 * begin;
    for (qsizetype k = 0; k < count; ++k) {
      const int flag = words[2 * k + 1] & 0xff;  // 1 or 0
      const int keep = -flag;                     // every bit set when present
      const int value = words[2 * k];
      low = std::min(low, (value & keep) | (std::numeric_limits<int>::max() & ~keep));
      high = std::max(high, (value & keep) | (std::numeric_limits<int>::min() & ~keep));
      seen |= flag;
    }
  }
  if (!seen) return std::nullopt;
  return std::pair{low, high};
}

// The earliest index in [begin, end) holding `value` in any column. The bucket was just scanned,
// so this second look reads from cache, and each column stops at the earliest match so far.
qsizetype earliest(const std::vector<Column>& columns, qsizetype begin, qsizetype end, int value) {
  qsizetype found = end;
  for (const Column& column : columns) {
    const qsizetype stop = std::min(found, column.size);
    for (qsizetype i = begin; i < stop; ++i) {
      const EntryWord* entry = column.words + 2 * i;
      if (entry[0] == value && present(entry)) {
        found = i;
        break;
      }
    }
  }
  return found;
}

}  // namespace

std::shared_ptr<const RankingChartBo> ChartDownsampler::rankings(std::shared_ptr<const RankingChartBo> chart) {
  if (!chart) return chart;
  const qsizetype n = chart->dates.size();
  if (n <= kMaxDates) return chart;

  std::vector<Column> columns;
  columns.reserve(static_cast<std::size_t>(chart->series.size()));
  for (const RankingSeriesBo& series : chart->series)
    columns.push_back({reinterpret_cast<const EntryWord*>(series.positions.constData()), series.positions.size()});

  std::vector<qsizetype> kept;
  kept.reserve(kMaxDates);
  kept.push_back(0);
  const std::int64_t interior = n - 2;
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    const auto begin = static_cast<qsizetype>(interior * bucket / kBuckets + 1);
    const auto end = static_cast<qsizetype>(interior * (bucket + 1) / kBuckets + 1);
    const auto range = extremes(columns, begin, end);
    if (!range) continue;
    // Of equal values the earliest date is kept.
    const qsizetype minIndex = earliest(columns, begin, end, range->first);
    const qsizetype maxIndex = earliest(columns, begin, end, range->second);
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
      thinned.positions.append(index < source.positions.size() ? source.positions[index] : std::nullopt);
    result->series.append(std::move(thinned));
  }
  return result;
}

}  // namespace qv
