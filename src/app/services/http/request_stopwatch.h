// The running stopwatch a request carries in its extra data (under kRequestWatchKey) from the
// moment the correlation step starts timing it; the error mapping reads it as the duration.
#pragma once

#include "core/clock.h"

#include <QMetaType>

#include <cstdint>

namespace qv {

class RequestStopwatch {
 public:
  RequestStopwatch() = default;  // never started: reads as zero
  static RequestStopwatch start(const Clock& clock = systemClock());

  std::int64_t elapsedMilliseconds() const;

 private:
  const Clock* m_clock = nullptr;
  Instant m_startedAt{};
};

}  // namespace qv

Q_DECLARE_METATYPE(qv::RequestStopwatch)
