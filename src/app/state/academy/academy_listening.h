// How much of an audio lesson was really heard: stretches of position that advanced no faster than
// the wall clock at the playback rate (plus a tolerance) are recorded as intervals, and a lesson
// counts as listened through when their union covers 95 % of it. Jumps forward or back are not
// heard; they start the measurement again from the new place.
#pragma once

#include "entities/academy/academy_pending_progress.h"

#include <QList>

#include <cstdint>

namespace qv {

class ListeningCoverage {
 public:
  static constexpr qsizetype kMaxIntervals = AcademyListeningRecord::kMaxIntervals;
  static constexpr std::int64_t kToleranceMs = 1500;
  static constexpr double kCompletionShare = 0.95;

  // The position moved from `fromMs` to `toMs` while `elapsedMs` of wall-clock time passed at
  // `rate`: heard when it moved forward by at most elapsed × rate + the tolerance.
  static bool heard(std::int64_t fromMs, std::int64_t toMs, std::int64_t elapsedMs, double rate);

  // The length of the union of `intervals`; overlapping and touching ones count once.
  static std::int64_t unionLength(QList<ListenedInterval> intervals);

  // Records a heard stretch: it extends the last interval when that ends exactly at `fromMs`,
  // else it is added while fewer than kMaxIntervals are held (beyond that it is not recorded).
  void record(std::int64_t fromMs, std::int64_t toMs);
  void clear() { m_intervals.clear(); }
  // Starts from what was heard before (at most kMaxIntervals of it).
  void restore(QList<ListenedInterval> intervals);

  std::int64_t coveredMilliseconds() const { return unionLength(m_intervals); }
  // A lesson without a positive duration never completes by listening.
  bool completes(std::int64_t durationMs) const;
  const QList<ListenedInterval>& intervals() const { return m_intervals; }

 private:
  QList<ListenedInterval> m_intervals;
};

}  // namespace qv
