// The keywords of one market context for which the backend already saw the selected app in the
// store's search results: one page of them, in the backend's fixed order (best position first,
// then higher popularity), with when the backend computed the list.
#pragma once

#include "core/clock.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct DiscoveredKeywordBo {
  QString keywordUuid{};
  QString keyword{};
  int position = 0;                   // the app's rank for the keyword
  std::optional<int> popularity{};    // none: not computed yet
  std::optional<double> difficulty{};  // none: not computed yet
  bool alreadyTracked = false;

  bool operator==(const DiscoveredKeywordBo&) const = default;
};

struct DiscoveredKeywordPageBo {
  QList<DiscoveredKeywordBo> items{};  // in the backend's order
  int count = 0;                       // over all pages
  int page = 1;
  Instant dataAsOf{};  // a different value on a later page means the list was recomputed

  bool operator==(const DiscoveredKeywordPageBo&) const = default;
};

}  // namespace qv
