// One automatic competitor of an app: a store app that ranks for many of the same keywords.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qv {

struct CompetitorInsightBo {
  QString appUuid{};
  std::optional<QString> storeAppId{};
  QString name{};
  std::optional<QUrl> artworkUrl{};  // none when the server sent none or an address that does not parse
  int overlapCount = 0;              // keywords the two apps share
  std::optional<double> rankingFrequency{};  // a fraction of 1
  std::optional<double> averageRating{};
  std::optional<double> quality{};

  bool operator==(const CompetitorInsightBo&) const = default;
};

}  // namespace qv
