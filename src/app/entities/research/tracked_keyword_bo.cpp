/*
 * Derives an edited copy or a metric's freshness from a tracked keyword, leaving the keyword
 * itself unchanged.
 */
#include "entities/research/tracked_keyword_bo.h"

namespace qv {

TrackedKeywordBo TrackedKeywordBo::copyWith(const Changes& c) const {
  TrackedKeywordBo next = *this;
  if (c.favorite) next.isFavorite = *c.favorite;
  if (c.note) next.note = c.note;
  // Has to follow the note assignment: in the reverse order, a note given together with
  // `clearNote` would survive.
  if (c.clearNote) next.note.reset();
  if (c.updatedAtUtc) next.updatedAt = *c.updatedAtUtc;
  return next;
}

KeywordMetricStateBo TrackedKeywordBo::metricState(KeywordMetricKindBo kind, const Clock& clock) const {
  bool hasValue = false;
  std::optional<Instant> measuredAt;
  switch (kind) {
    case KeywordMetricKindBo::rank:
      hasValue = rank.has_value();
      measuredAt = rankRegisteredAt;
      break;
    case KeywordMetricKindBo::popularity:
      hasValue = popularity.has_value();
      measuredAt = popularityRegisteredAt;
      break;
    case KeywordMetricKindBo::difficulty:
      hasValue = difficulty.has_value();
      measuredAt = difficultyRegisteredAt;
      break;
  }
  // The time is tested before the value, so a metric with neither is pending, and so is a value
  // that came without its time.
  if (!measuredAt) return KeywordMetricStateBo::pending;
  if (!hasValue) return KeywordMetricStateBo::partialError;
  return clock.now() - *measuredAt <= kFreshFor ? KeywordMetricStateBo::available : KeywordMetricStateBo::stale;
}

}  // namespace qv
