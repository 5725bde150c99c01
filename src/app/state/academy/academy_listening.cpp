// The listened-time measurement of audio lessons.
#include "state/academy/academy_listening.h"

#include <algorithm>

namespace qv {

// The limit is inclusive: with 1000 ms elapsed at rate 1.0, a move from 10000 to 12500 advances
// 2500, equals 1000 + 1500 and is heard; 12501 is not. Standing still is not heard.
bool ListeningCoverage::heard(std::int64_t fromMs, std::int64_t toMs, std::int64_t elapsedMs, double rate) {
  const std::int64_t advanced = toMs - fromMs;
  return advanced > 0 && double(advanced) <= double(elapsedMs) * rate + double(kToleranceMs);
}

// Taken by value because sorting `m_intervals` itself would break `record`, which extends the last
// one added. Starts of 0, 500 and 3000 with ends of 1000, 2000 and 4000 give runs 0–2000 and
// 3000–4000, so 3000.
std::int64_t ListeningCoverage::unionLength(QList<ListenedInterval> intervals) {
  std::sort(intervals.begin(), intervals.end(),
            [](const ListenedInterval& a, const ListenedInterval& b) { return a.startMs < b.startMs; });
  // -1 means no run is open yet.
  std::int64_t runStart = -1;
  std::int64_t runEnd = -1;
  std::int64_t sum = 0;
  for (const ListenedInterval& interval : intervals) {
    if (interval.startMs > runEnd) {
      if (runStart >= 0) sum += runEnd - runStart;
      runStart = interval.startMs;
      runEnd = interval.endMs;
    } else if (interval.endMs > runEnd) {
      runEnd = interval.endMs;
    }
  }
  if (runStart >= 0) sum += runEnd - runStart;
  return sum;
}

void ListeningCoverage::record(std::int64_t fromMs, std::int64_t toMs) {
  if (!m_intervals.isEmpty() && m_intervals.last().endMs == fromMs) {
    m_intervals.last().endMs = toMs;
  } else if (m_intervals.size() < kMaxIntervals) {
    m_intervals.append({fromMs, toMs});
  }
}

void ListeningCoverage::restore(QList<ListenedInterval> intervals) {
  if (intervals.size() > kMaxIntervals) intervals.resize(kMaxIntervals);
  m_intervals = std::move(intervals);
}

// Without the first test a duration of 0 would complete at once, as 0 >= 0.
bool ListeningCoverage::completes(std::int64_t durationMs) const {
  return durationMs > 0 && double(coveredMilliseconds()) >= double(durationMs) * kCompletionShare;
}

}  // namespace qv
