// The whole days a demo chart covers: from an optional start to an optional end (the last closed
// day when none), 90 days by default, never fewer than 1 nor more than 180, always ending at the
// end itself.
#pragma once

#include "core/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace qv {

struct DemoDateRange {
  static constexpr int kDefaultDays = 90;
  static constexpr int kMaxDays = 180;

  int days = 1;
  Instant start{};
  Instant end{};

  // Day i of the range (0-based); the last one is `end`.
  Instant day(int i) const { return start + std::chrono::days(i); }

  // `from` defaults to `end` minus 89 days; a `from` after `end` gives one day. The count of
  // whole days between them is truncated, so the time of day of `from` never adds a point.
  static DemoDateRange of(std::optional<Instant> from, std::optional<Instant> to, Instant closedDay) {
    DemoDateRange range;
    range.end = to.value_or(closedDay);
    const Instant first = from.value_or(range.end - std::chrono::days(kDefaultDays - 1));
    const auto wholeDays = std::chrono::duration_cast<std::chrono::days>(range.end - first).count();
    range.days = first > range.end ? 1 : static_cast<int>(std::clamp<std::int64_t>(wholeDays + 1, 1, kMaxDays));
    range.start = range.end - std::chrono::days(range.days - 1);
    return range;
  }
};

}  // namespace qv
