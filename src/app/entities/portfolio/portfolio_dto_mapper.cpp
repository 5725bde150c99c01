/*
 * Turns decoded portfolio and search answers into business objects by picking an overload of toBo
 * from the argument type. The overview overload calls the folder, tracked and temporary ones row
 * by row and merges both kinds of app into one sorted list; the search page overload does the same
 * for its rows. No state is kept between calls, so a result depends on its argument alone.
 */
#include "entities/portfolio/portfolio_dto_mapper.h"

#include "entities/catalog/app_metadata_snapshot_dto_mapper.h"

#include <algorithm>

namespace qv {

PortfolioOverviewBo PortfolioDtoMapper::toBo(const PortfolioOverviewDto& dto) {
  PortfolioOverviewBo overview{.generatedAt = dto.generatedAt};
  overview.folders.reserve(dto.folders.size());
  for (const auto& folder : dto.folders) overview.folders.append(toBo(folder));
  // Room for both kinds is reserved at once, since the two loops below fill the same list.
  overview.items.reserve(dto.trackedApps.size() + dto.temporaryApps.size());
  for (const auto& app : dto.trackedApps) overview.items.append(toBo(app));
  for (const auto& app : dto.temporaryApps) overview.items.append(toBo(app));
  // Both kinds can use the same sort orders, so ties are normal. Tracked A=0 and B=1 with
  // temporary T=0 are appended as A, B, T and end as A, T, B; an unstable sort could put T before
  // A.
  std::stable_sort(overview.items.begin(), overview.items.end(),
                   [](const PortfolioItemBo& a, const PortfolioItemBo& b) { return a.sortOrder < b.sortOrder; });
  return overview;
}

PortfolioItemBo PortfolioDtoMapper::toBo(const TrackedAppDto& dto) {
  std::optional<QString> storeTitle;
  if (dto.snapshot) storeTitle = dto.snapshot->trackName;
  // Kept apart from the shown name so that clearing the alias later has a name to return to; it
  // stays empty when there is neither a snapshot title nor a store id.
  const std::optional<QString> officialName = storeTitle ? storeTitle : dto.storeAppId;
  QString name;
  // Trimming only tests for blankness, and the alias itself is used untrimmed. With alias "  ", no
  // snapshot and store id "123", the name becomes "123".
  if (dto.alias && !dto.alias->trimmed().isEmpty()) name = *dto.alias;
  else name = officialName.value_or(QStringLiteral("App"));

  return {.uuid = dto.uuid,
          .type = PortfolioItemType::tracked,
          .name = name,
          .folderUuid = dto.folderUuid,
          .platform = QStringLiteral("ios"),
          .sortOrder = dto.sortOrder,
          .createdAt = dto.createdAt,
          .updatedAt = dto.updatedAt,
          .appUuid = dto.appUuid,
          .storeAppId = dto.storeAppId,
          .paused = dto.paused,
          .favorite = dto.favorite,
          .isBanned = dto.isBanned,
          .snapshot = dto.snapshot ? std::optional(AppMetadataSnapshotDtoMapper::toBo(*dto.snapshot)) : std::nullopt,
          .alias = dto.alias,
          .officialName = officialName};
}

// The fields not listed keep their defaults: no app uuid, store id, snapshot or alias, and false
// flags. The official name repeats the name, so PortfolioItemBo::copyWith with clearAlias leaves
// the entry's name unchanged.
PortfolioItemBo PortfolioDtoMapper::toBo(const TemporaryAppDto& dto) {
  return {.uuid = dto.uuid,
          .type = PortfolioItemType::temporary,
          .name = dto.name,
          .folderUuid = dto.folderUuid,
          .platform = dto.platform,
          .sortOrder = dto.sortOrder,
          .createdAt = dto.createdAt,
          .updatedAt = dto.updatedAt,
          .officialName = dto.name};
}

PortfolioFolderBo PortfolioDtoMapper::toBo(const PortfolioFolderDto& dto) {
  return {.uuid = dto.uuid,
          .name = dto.name,
          .sortOrder = dto.sortOrder,
          .appCount = dto.appCount,
          .createdAt = dto.createdAt,
          .updatedAt = dto.updatedAt};
}

AppSearchResultBo PortfolioDtoMapper::toBo(const AppSearchResultDto& dto) {
  return {.appUuid = dto.appUuid,
          .storeAppId = dto.storeAppId,
          .title = dto.title,
          .developerName = dto.developerName,
          .artworkUrl = dto.artworkUrl,
          .version = dto.version,
          .primaryGenre = dto.primaryGenre,
          .averageUserRating = dto.averageUserRating,
          .userRatingCount = dto.userRatingCount,
          .storefront = dto.storefront,
          .isBanned = dto.isBanned};
}

PageBo<AppSearchResultBo> PortfolioDtoMapper::toBo(const AppSearchPageDto& dto) {
  // The paging numbers are the backend's own and are not derived from the number of rows received.
  PageBo<AppSearchResultBo> page{.count = dto.count, .page = dto.page, .pageSize = dto.pageSize};
  page.items.reserve(dto.results.size());
  for (const auto& row : dto.results) page.items.append(toBo(row));
  return page;
}

}  // namespace qv
