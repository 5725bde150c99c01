/*
 * Times a span with a borrowed clock, which must outlive every copy of the watch.
 */
#include "services/http/request_stopwatch.h"

namespace qv {

RequestStopwatch RequestStopwatch::start(const Clock& clock) {
  RequestStopwatch watch;
  watch.m_clock = &clock;
  watch.m_startedAt = clock.now();
  return watch;
}

std::int64_t RequestStopwatch::elapsedMilliseconds() const {
  if (!m_clock) return 0;
  // Part milliseconds are cut off: 1.9 ms reads as 1.
  return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock->now() - m_startedAt).count();
}

}  // namespace qv
