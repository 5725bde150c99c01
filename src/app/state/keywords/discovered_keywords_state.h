// The state of the discovered-keywords sheet: the page shown (kept while the next one loads and
// after a failed load), the last load or tracking failure, the keyword whose tracking request is in
// flight and the keywords tracked from the sheet since it opened. Every state is built whole.
#pragma once

#include "core/app_error.h"
#include "entities/research/discovered_keyword_bo.h"

#include <QSet>
#include <QString>

#include <optional>

namespace qv {

enum class DiscoveredKeywordsStatus { initial, loading, loaded, error };

struct DiscoveredKeywordsState {
  DiscoveredKeywordsStatus status = DiscoveredKeywordsStatus::initial;
  std::optional<DiscoveredKeywordPageBo> page{};
  std::optional<AppError> error{};
  std::optional<QString> trackingUuid{};
  QSet<QString> trackedUuids{};

  // The keyword shows as tracked: the backend said so, or it was tracked from the sheet.
  bool isTracked(const DiscoveredKeywordBo& keyword) const {
    return keyword.alreadyTracked || trackedUuids.contains(keyword.keywordUuid);
  }

  bool operator==(const DiscoveredKeywordsState&) const = default;
};

}  // namespace qv
