// Wire objects of the portfolio and app-search endpoints. Readers are strict: a missing or
// mistyped required key fails the whole answer. The overview's writers keep every key, because
// the overview is cached as its wire JSON and read back with the same readers.
#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "entities/catalog/catalog_dtos.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// --- answers ---

struct PortfolioFolderDto {
  QString uuid{};
  QString name{};
  int sortOrder = 0;
  int appCount = 0;
  Instant createdAt{};
  Instant updatedAt{};

  static PortfolioFolderDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const PortfolioFolderDto&) const = default;
};

struct TrackedAppDto {
  QString uuid{};
  QString appUuid{};
  std::optional<QString> storeAppId{};
  std::optional<QString> alias{};
  std::optional<QString> folderUuid{};
  bool paused = false;
  bool favorite = false;
  bool isBanned = false;  // a missing or null "is_banned" reads as false
  int sortOrder = 0;
  Instant createdAt{};
  Instant updatedAt{};
  std::optional<AppMetadataSnapshotDto> snapshot{};

  static TrackedAppDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const TrackedAppDto&) const = default;
};

struct TemporaryAppDto {
  QString uuid{};
  QString type{};
  QString name{};
  QString platform{};
  QString iconStyle{};
  std::optional<QString> notes{};
  std::optional<QString> folderUuid{};
  int sortOrder = 0;
  Instant createdAt{};
  Instant updatedAt{};

  static TemporaryAppDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const TemporaryAppDto&) const = default;
};

// The answer of the overview and of a layout save.
struct PortfolioOverviewDto {
  QList<PortfolioFolderDto> folders{};
  QList<TrackedAppDto> trackedApps{};
  QList<TemporaryAppDto> temporaryApps{};
  Instant generatedAt{};
  int appCount = 0;

  static PortfolioOverviewDto fromJson(const Json& json);
  // Timestamps at whole seconds with "Z".
  Json toJson() const;
  bool operator==(const PortfolioOverviewDto&) const = default;
};

// The answer of a folder delete; read, then dropped.
struct FolderDeleteDto {
  int affectedApps = 0;
  QString strategy{};

  static FolderDeleteDto fromJson(const Json& json);
  bool operator==(const FolderDeleteDto&) const = default;
};

struct AppSearchResultDto {
  std::optional<QString> appUuid{};
  std::optional<QString> storeAppId{};
  QString title{};
  std::optional<QString> developerName{};
  std::optional<QString> artworkUrl{};
  std::optional<QString> version{};
  QString primaryGenre{};
  std::optional<double> averageUserRating{};
  std::optional<int> userRatingCount{};
  QString storefront{};
  bool isBanned = false;  // a missing or null "is_banned" reads as false

  static AppSearchResultDto fromJson(const Json& json);
  bool operator==(const AppSearchResultDto&) const = default;
};

struct AppSearchPageDto {
  int count = 0;
  int page = 0;
  int pageSize = 0;
  QList<AppSearchResultDto> results{};

  static AppSearchPageDto fromJson(const Json& json);
  bool operator==(const AppSearchPageDto&) const = default;
};

// --- request bodies (keys in the order written; an absent value is written as null unless said) ---

struct TrackedAppWriteDto {
  QString storeAppId{};
  std::optional<QString> folderUuid{};
  QString storefront{};
  QString platform{};

  Json toJson() const;
};

struct TrackedAppUpdateDto {
  std::optional<QString> folderUuid{};  // always written; null is the top level
  std::optional<QString> alias{};       // written only when present
  bool paused = false;
  bool favorite = false;

  Json toJson() const;
};

struct TemporaryAppWriteDto {
  std::optional<QString> name{};  // null lets the backend name the app
  QString platform{};
  QString iconStyle{};
  std::optional<QString> folderUuid{};
  QString storefront{};

  Json toJson() const;
};

struct FolderWriteDto {
  QString name{};

  Json toJson() const;
};

struct PortfolioLayoutAppDto {
  QString uuid{};
  QString type{};  // the entry type's name: "tracked" or "temporary"
  std::optional<QString> folderUuid{};
  int sortOrder = 0;

  Json toJson() const;
};

struct PortfolioLayoutDto {
  QList<QString> folderUuids{};  // in display order
  QList<PortfolioLayoutAppDto> apps{};

  Json toJson() const;
};

struct AppSearchRequestDto {
  QString q{};
  QString mode{};  // an AppSearchMode name
  QString storefront{};
  QString platform{};
  int page = 1;
  int pageSize = 0;
  QString searchSession{};

  Json toJson() const;
};

}  // namespace qv
