// Keeps of a store metadata snapshot what the client shows.
#pragma once

#include "entities/catalog/app_metadata_snapshot_bo.h"
#include "entities/catalog/catalog_dtos.h"

namespace qv {

class AppMetadataSnapshotDtoMapper {
 public:
  static AppMetadataSnapshotBo toBo(const AppMetadataSnapshotDto& dto);
};

}  // namespace qv
