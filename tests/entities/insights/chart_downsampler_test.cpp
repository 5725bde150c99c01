// The rankings downsampler: which dates it keeps for a table of charts, and that short charts come
// back as the very same object.
#include "entities/insights/chart_downsampler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace qv {
namespace {

// Date i is i seconds after the epoch, so a kept date names its index.
Instant dateAt(qsizetype index) { return Instant(std::chrono::seconds(index)); }

// Series given as {index → value}; every other entry is a gap. `lengths` shortens series.
std::shared_ptr<const RankingChartBo> chartOf(qsizetype dates, const std::vector<std::map<qsizetype, int>>& series,
                                              std::vector<qsizetype> lengths = {}) {
  auto chart = std::make_shared<RankingChartBo>();
  // These two values do not depend on the dates or the series, so the table test can check that
  // thinning carries them over unchanged.
  chart->generatedAt = dateAt(7);
  chart->maxSeries = 8;
  for (qsizetype i = 0; i < dates; ++i) chart->dates.append(dateAt(i));
  for (std::size_t s = 0; s < series.size(); ++s) {
    RankingSeriesBo one{QStringLiteral("tk%1").arg(s), QStringLiteral("kw%1").arg(s), {}};
    // A series without an entry in `lengths` is as long as the dates.
    const qsizetype length = s < lengths.size() ? lengths[s] : dates;
    one.positions.resize(length);
    // Values past a shortened end are dropped: with lengths {600}, a value given for index 998 is
    // not written, which avoids an access beyond the list.
    for (const auto& [index, value] : series[s])
      if (index < length) one.positions[index] = value;
    chart->series.append(one);
  }
  return chart;
}

// Undoes dateAt, without loss because each date lies a whole number of seconds after the epoch.
std::vector<qsizetype> keptIndices(const RankingChartBo& chart) {
  std::vector<qsizetype> indices;
  for (const Instant& date : chart.dates)
    indices.push_back(static_cast<qsizetype>(std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count()));
  return indices;
}

// 500 dates is the longest chart tried here that passes through untouched; the tests below expect
// 501 to be thinned. Comparing the raw pointers means that an equal copy would fail.
TEST(ChartDownsampler, shortChartsComeBackAsTheSameObject) {
  for (qsizetype dates : {0, 1, 499, 500}) {
    const auto chart = chartOf(dates, {{{0, 3}}});
    EXPECT_EQ(ChartDownsampler::rankings(chart).get(), chart.get()) << dates;
  }
}

struct KeptCase {
  const char* name;
  // A factory, so that each chart is built when its case runs.
  std::function<std::shared_ptr<const RankingChartBo>()> chart;
  std::vector<qsizetype> kept;
};

TEST(ChartDownsampler, keepsTheFirstTheLastAndEachBucketsExtremes) {
  // Buckets lie between the first and last date, which are kept even when they are gaps. With 1000
  // dates one bucket is 9 to 12: values 7, 1, 90 and 40 there keep index 10 (smallest) and 11
  // (largest). If one date holds both extremes it is kept once, as with the two 3s at 20 and 21,
  // where 20 serves as both.
  const KeptCase cases[] = {
      {"only gaps", [] { return chartOf(501, {{}}); }, {0, 500}},
      {"5 and 80 share the bucket of 9 to 12", [] { return chartOf(1000, {{{10, 5}, {11, 80}}}); }, {0, 10, 11, 999}},
      {"equal values across series keep the earliest (bucket of 17 to 24)",
       [] { return chartOf(2000, {{{20, 3}}, {{21, 3}}}); }, {0, 20, 1999}},
      {"the earliest of equal values may sit in a later series",
       [] { return chartOf(2000, {{{22, 9}, {23, 3}}, {{20, 3}, {21, 9}}}); }, {0, 20, 21, 1999}},
      {"0 is the smallest value", [] { return chartOf(1000, {{{9, 0}, {10, 4}, {12, 2}}}); }, {0, 9, 10, 999}},
      {"extremes are taken over all series together",
       [] { return chartOf(1000, {{{9, 7}, {12, 40}}, {{10, 1}, {11, 90}}}); }, {0, 10, 11, 999}},
      {"a series shorter than the dates is skipped beyond its end",
       [] { return chartOf(1000, {{{500, 1}, {998, 2}}}, {600}); }, {0, 500, 999}},
  };
  for (const auto& c : cases) {
    const auto chart = c.chart();
    const auto thinned = ChartDownsampler::rankings(chart);
    ASSERT_NE(thinned.get(), chart.get()) << c.name;
    EXPECT_EQ(keptIndices(*thinned), c.kept) << c.name;
    EXPECT_EQ(thinned->generatedAt, chart->generatedAt) << c.name;
    EXPECT_EQ(thinned->maxSeries, 8) << c.name;
    ASSERT_EQ(thinned->series.size(), chart->series.size()) << c.name;
    for (qsizetype s = 0; s < chart->series.size(); ++s) {
      EXPECT_EQ(thinned->series[s].trackedKeywordUuid, chart->series[s].trackedKeywordUuid) << c.name;
      EXPECT_EQ(thinned->series[s].keyword, chart->series[s].keyword) << c.name;
      // Positions are matched to dates by index, so each series needs exactly one entry per kept
      // date, gaps included.
      ASSERT_EQ(thinned->series[s].positions.size(), thinned->dates.size()) << c.name;
      for (qsizetype k = 0; k < thinned->dates.size(); ++k) {
        const qsizetype index = c.kept[static_cast<std::size_t>(k)];
        const auto& positions = chart->series[s].positions;
        // A series that ended before the kept date must show a gap there: with 600 positions,
        // index 999 reads as nullopt.
        EXPECT_EQ(thinned->series[s].positions[k], index < positions.size() ? positions[index] : std::nullopt)
            << c.name << " series " << s << " index " << index;
      }
    }
  }
}

TEST(ChartDownsampler, aFullLongChartKeepsAtMost500DatesInOrder) {
  for (qsizetype dates : {501, 997, 20'000}) {
    std::vector<std::map<qsizetype, int>> series(3);
    for (qsizetype i = 0; i < dates; ++i) {
      // Multiplying and taking the remainder scatters the values, so extremes fall at varying
      // places in the buckets: index 1 gives 80, 2 gives 160, 3 gives 39. Multiples of 5 stay
      // gaps.
      if (i % 5 != 0) series[0][i] = static_cast<int>((i * 7919) % 201);
      if (i % 3 == 0) series[1][i] = static_cast<int>((i * 104729) % 101);
      series[2][i] = static_cast<int>(i % 13);
    }
    // The third series stops halfway, at 250 of 501 dates, so the later buckets have to work from
    // the other two.
    const auto thinned = ChartDownsampler::rankings(chartOf(dates, series, {dates, dates, dates / 2}));
    const auto kept = keptIndices(*thinned);
    EXPECT_LE(kept.size(), 500u) << dates;
    EXPECT_GT(kept.size(), 249u) << dates;
    EXPECT_EQ(kept.front(), 0) << dates;
    EXPECT_EQ(kept.back(), dates - 1) << dates;
    // is_sorted accepts equal neighbours, so adjacent_find is needed as well; together they demand
    // strictly rising indices.
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()) && std::adjacent_find(kept.begin(), kept.end()) == kept.end())
        << dates;
  }
}

}  // namespace
}  // namespace qv
