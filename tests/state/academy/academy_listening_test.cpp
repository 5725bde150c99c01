// The listened-time rule of audio lessons: which position steps count as heard, how the heard
// stretches add up, and when they complete a lesson.
#include "state/academy/academy_listening.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The expected limit is the elapsed time multiplied by the rate, plus 1,500 ms, and the limit
// itself still counts. At double rate 2,000 ms allow 2,000 × 2 + 1,500 = 5,500, so 5,501 fails; at
// three-quarter rate 1,000 ms allow 750 + 1,500 = 2,250. The tolerance is therefore added after
// scaling and does not grow with the rate. The position must also strictly advance, however much
// time passed.
TEST(ListeningCoverage, aStepIsHeardWhenItMovesForwardNoFasterThanTheClockAtTheRatePlusTolerance) {
  struct Case {
    const char* name;
    std::int64_t from, to, elapsedMs;
    double rate;
    bool heard;
  };
  const Case cases[] = {
      {"one second of one second", 10'000, 11'000, 1'000, 1.0, true},
      {"the tolerance on top", 0, 2'500, 1'000, 1.0, true},
      {"a millisecond past it", 0, 2'501, 1'000, 1.0, false},
      {"a 15 s jump forward", 10'000, 25'000, 16, 1.0, false},
      {"double rate: 5,500 ms in 2,000 ms", 0, 5'500, 2'000, 2.0, true},
      {"double rate: 5,501 ms in 2,000 ms", 0, 5'501, 2'000, 2.0, false},
      {"three-quarter rate", 0, 2'250, 1'000, 0.75, true},
      {"three-quarter rate, past it", 0, 2'251, 1'000, 0.75, false},
      {"standing still", 4'000, 4'000, 1'000, 1.0, false},
      {"going back", 4'000, 3'000, 1'000, 1.0, false},
      {"no time passed, within the tolerance", 0, 1'500, 0, 1.0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListeningCoverage::heard(c.from, c.to, c.elapsedMs, c.rate), c.heard) << c.name;
  }
}

// The input may come in any order. The unsorted case joins {0, 100} and {50, 150} into 150 ms and
// adds the separate 100 ms, giving 250; an empty stretch such as {0, 0} adds nothing.
TEST(ListeningCoverage, theUnionCountsOverlappingAndTouchingStretchesOnce) {
  struct Case {
    const char* name;
    QList<ListenedInterval> intervals;
    std::int64_t covered;
  };
  const Case cases[] = {
      {"nothing", {}, 0},
      {"one", {{100, 400}}, 300},
      {"apart", {{0, 100}, {200, 300}}, 200},
      {"touching", {{0, 100}, {100, 250}}, 250},
      {"overlapping", {{0, 200}, {150, 300}}, 300},
      {"contained", {{0, 1'000}, {200, 300}}, 1'000},
      {"unsorted", {{500, 600}, {0, 100}, {50, 150}}, 250},
      {"a replayed stretch", {{0, 60'000}, {30'000, 60'000}, {60'000, 90'000}}, 90'000},
      {"from zero", {{0, 0}, {0, 10}}, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(ListeningCoverage::unionLength(c.intervals), c.covered) << c.name;
}

TEST(ListeningCoverage, continuousListeningExtendsOneStretchAndNewStretchesStopAtTheLimit) {
  ListeningCoverage coverage;
  coverage.record(0, 1'000);
  coverage.record(1'000, 2'000);
  coverage.record(5'000, 6'000);
  EXPECT_EQ(coverage.intervals(), (QList<ListenedInterval>{{0, 2'000}, {5'000, 6'000}}));

  coverage.clear();
  // Stretches of 5 ms placed 10 ms apart leave gaps, so none can merge with its neighbour and the
  // five beyond the limit have to be dropped.
  for (std::int64_t i = 0; i < ListeningCoverage::kMaxIntervals + 5; ++i) coverage.record(i * 10, i * 10 + 5);
  EXPECT_EQ(coverage.intervals().size(), ListeningCoverage::kMaxIntervals);
  // The last stretch held can still grow.
  const std::int64_t lastEnd = coverage.intervals().last().endMs;
  // Starting exactly at the last end makes this an extension, which needs no new slot and so must
  // still work when the list is full.
  coverage.record(lastEnd, lastEnd + 100);
  EXPECT_EQ(coverage.intervals().last().endMs, lastEnd + 100);
  EXPECT_EQ(coverage.intervals().size(), ListeningCoverage::kMaxIntervals);
}

// The threshold is inclusive: 95 % of 600,000 ms is 570,000 ms, which completes, while 569,999
// does not.
TEST(ListeningCoverage, ninetyFivePercentOfAPositiveDurationCompletes) {
  ListeningCoverage coverage;
  coverage.record(0, 570'000);
  EXPECT_TRUE(coverage.completes(600'000));
  ListeningCoverage almost;
  almost.record(0, 569'999);
  EXPECT_FALSE(almost.completes(600'000));
  EXPECT_FALSE(ListeningCoverage().completes(0)) << "a lesson without duration never completes by listening";
  // The same coverage that completed a ten-minute lesson must not complete one of zero length,
  // where a bare percentage comparison would be met by any amount.
  EXPECT_FALSE(coverage.completes(0));
}

}  // namespace
}  // namespace qv
