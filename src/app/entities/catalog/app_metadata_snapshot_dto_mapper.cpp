/*
 * Reduces a full store metadata snapshot to the fields shown, gathering three separate icon URLs
 * into one map keyed by size.
 */
#include "entities/catalog/app_metadata_snapshot_dto_mapper.h"

namespace qv {

AppMetadataSnapshotBo AppMetadataSnapshotDtoMapper::toBo(const AppMetadataSnapshotDto& dto) {
  QMap<int, QString> artwork;
  // A missing size gets no entry: with only 60 and 512 given, the map has two keys.
  if (dto.artworkUrl60) artwork.insert(60, *dto.artworkUrl60);
  if (dto.artworkUrl100) artwork.insert(100, *dto.artworkUrl100);
  if (dto.artworkUrl512) artwork.insert(512, *dto.artworkUrl512);
  return {.description = dto.description,
          .version = dto.version,
          .primaryGenre = dto.primaryGenre,
          .artworkUrls = artwork,
          .averageUserRating = dto.averageUserRating,
          .userRatingCount = dto.userRatingCount};
}

}  // namespace qv
