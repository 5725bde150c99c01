// Wire objects of the storefront catalog and of an app's store metadata snapshot. Readers are
// strict: a missing or mistyped required key fails the whole object.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct CatalogStorefrontDto {
  QString uuid{};  // read, never used
  QString code{};
  QString displayName{};

  static CatalogStorefrontDto fromJson(const Json& json);
  bool operator==(const CatalogStorefrontDto&) const = default;
};

struct CatalogStorefrontPageDto {
  int count = 0;
  int page = 0;
  int pageSize = 0;
  QList<CatalogStorefrontDto> results{};

  static CatalogStorefrontPageDto fromJson(const Json& json);
  bool operator==(const CatalogStorefrontPageDto&) const = default;
};

// An app's store metadata as the backend keeps it. The portfolio stores overviews holding these
// in the local cache and reads them back with the same reader, so the writer keeps every key.
struct AppMetadataSnapshotDto {
  QString uuid{};
  QString appUuid{};
  std::optional<QString> storeAppId{};
  std::optional<Instant> registerDate{};
  QString storefront{};
  QString trackName{};
  std::optional<QString> description{};
  std::optional<QString> version{};
  std::optional<QString> releaseNotes{};
  std::optional<QString> developerName{};
  QString primaryGenre{};
  QList<QString> genres{};
  std::optional<QString> currency{};
  std::optional<double> price{};
  std::optional<QString> formattedPrice{};
  std::optional<QString> artworkUrl60{};
  std::optional<QString> artworkUrl100{};
  std::optional<QString> artworkUrl512{};
  std::optional<QString> artistViewUrl{};
  std::optional<QString> trackViewUrl{};
  std::optional<QString> sellerUrl{};
  std::optional<QString> bundleId{};
  std::optional<std::int64_t> fileSizeBytes{};
  std::optional<double> averageUserRating{};
  std::optional<double> averageUserRatingForCurrentVersion{};
  std::optional<int> userRatingCount{};
  std::optional<int> userRatingCountForCurrentVersion{};
  std::optional<QString> contentAdvisoryRating{};
  std::optional<QString> trackContentRating{};
  std::optional<QString> minimumOsVersion{};
  std::optional<QString> wrapperType{};
  std::optional<QString> kind{};
  std::optional<Instant> releaseDate{};
  std::optional<Instant> currentVersionReleaseDate{};
  std::optional<bool> isGameCenterEnabled{};
  std::optional<bool> isVppDeviceBasedLicensingEnabled{};
  QList<QString> advisories{};
  QList<QString> devices{};
  QList<QString> features{};

  // Optional keys may be missing or null; an optional date-time that does not read is absent.
  static AppMetadataSnapshotDto fromJson(const Json& json);
  // All 39 keys in the reader's order, absent values as null, date-times as whole-second UTC text.
  Json toJson() const;
  bool operator==(const AppMetadataSnapshotDto&) const = default;
};

}  // namespace qv
