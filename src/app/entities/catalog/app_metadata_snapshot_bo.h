// The part of an app's store metadata the client shows.
#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace qv {

struct AppMetadataSnapshotBo {
  std::optional<QString> description{};
  std::optional<QString> version{};
  QString primaryGenre{};
  // Icon size (60, 100, 512) to URL, only the sizes the store gave; ascending by size.
  QMap<int, QString> artworkUrls{};
  std::optional<double> averageUserRating{};
  std::optional<int> userRatingCount{};

  bool operator==(const AppMetadataSnapshotBo&) const = default;
};

}  // namespace qv
