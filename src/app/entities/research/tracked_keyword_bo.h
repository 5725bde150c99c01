// One keyword tracked in one market context, with its latest metrics, trend and competitors.
#pragma once

#include "core/clock.h"
#include "entities/research/keyword_competitor_preview_bo.h"
#include "entities/research/keyword_metric_bo.h"
#include "entities/research/keyword_tag_bo.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace qv {

struct TrackedKeywordBo {
  // A measurement this old or younger is still `available`.
  static constexpr Duration kFreshFor = std::chrono::hours(48);

  QString uuid{};               // of the tracking; every write takes this id
  QString marketContextUuid{};
  QString keywordUuid{};        // of the search term itself
  QString keyword{};
  QString state{};              // the server's state ("active"), carried as is
  std::optional<QString> note{};
  bool isFavorite = false;
  Instant updatedAt{};          // sent back as the expected version when the note changes
  QList<KeywordTagBo> tags{};
  std::optional<int> rank{};
  std::optional<int> rankChange{};
  std::optional<Instant> rankRegisteredAt{};
  std::optional<int> popularity{};
  std::optional<Instant> popularityRegisteredAt{};
  std::optional<double> difficulty{};
  std::optional<double> difficultyConfidence{};
  std::optional<Instant> difficultyRegisteredAt{};
  QList<int> trend{};           // recent rank points, in the server's order
  int competitorTotal = 0;
  QList<KeywordCompetitorPreviewBo> competitors{};

  // New values for some fields. An absent value keeps the old one, so a note is removed only
  // with `clearNote`, which wins over a note given in the same call.
  struct Changes {
    std::optional<bool> favorite = {};
    std::optional<QString> note = {};
    std::optional<Instant> updatedAtUtc = {};
    bool clearNote = false;
  };
  TrackedKeywordBo copyWith(const Changes& changes) const;

  // How fresh the metric is at `clock`'s now: no measurement time → pending; a time without a
  // value → partialError; at most 48 h old (to the microsecond, a future time included) →
  // available; older → stale.
  KeywordMetricStateBo metricState(KeywordMetricKindBo kind, const Clock& clock = systemClock()) const;

  bool operator==(const TrackedKeywordBo&) const = default;
};

}  // namespace qv
