// One row of an app search, matched across the two search phases and across pages by searchKey.
#pragma once

#include <QString>

#include <optional>

namespace qv {

struct AppSearchResultBo {
  std::optional<QString> appUuid{};  // when the backend already knows the app
  std::optional<QString> storeAppId{};
  QString title{};
  std::optional<QString> developerName{};
  std::optional<QString> artworkUrl{};
  std::optional<QString> version{};
  QString primaryGenre{};
  std::optional<double> averageUserRating{};
  std::optional<int> userRatingCount{};
  QString storefront{};  // two-letter store country code
  bool isBanned = false;

  // The storefront lower-cased, ":", then the store app id, or the app uuid without one.
  QString searchKey() const {
    return storefront.toLower() + QLatin1Char(':') + storeAppId.value_or(appUuid.value_or(QString()));
  }

  bool operator==(const AppSearchResultBo&) const = default;
};

}  // namespace qv
