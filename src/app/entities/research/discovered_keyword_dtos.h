// Wire objects of a discovered-keyword page: keywords for which the backend has seen the app in
// the store's search results. Read only; a missing or mistyped required key fails the whole page.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct DiscoveredKeywordDto {
  QString keywordUuid{};
  QString keyword{};
  int position = 0;  // the app's rank for the keyword
  std::optional<int> popularity{};
  std::optional<double> difficulty{};
  bool alreadyTracked = false;

  static DiscoveredKeywordDto fromJson(const Json& json);
  bool operator==(const DiscoveredKeywordDto&) const = default;
};

struct DiscoveredKeywordPageDto {
  QList<DiscoveredKeywordDto> items{};
  int count = 0;  // over all pages
  int page = 0;
  Instant dataAsOf{};  // when the backend computed the list; must read

  static DiscoveredKeywordPageDto fromJson(const Json& json);
  bool operator==(const DiscoveredKeywordPageDto&) const = default;
};

}  // namespace qv
