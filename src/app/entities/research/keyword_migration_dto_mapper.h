// Keyword migration answers from the wire to the business objects: the preview without its
// totals and reasons, the result without what was copied along.
#pragma once

#include "core/mapped_list.h"
#include "entities/research/keyword_migration_dtos.h"
#include "entities/research/keyword_migration_preview_bo.h"
#include "entities/research/keyword_migration_result_bo.h"

namespace qv {

class KeywordMigrationPreviewDtoMapper {
 public:
  static KeywordMigrationPreviewBo toBo(const KeywordMigrationPreviewDto& dto) {
    return {dto.temporaryAppUuid, dto.destinationTrackedAppUuid,
            mappedList(dto.contexts, [](const MigrationContextPreviewDto& context) {
              return MigrationContextPreviewBo{.sourceContextUuid = context.sourceContextUuid,
                                               .storefront = context.storefront,
                                               .platform = context.platform,
                                               .keywordCount = context.keywordCount,
                                               .destinationContextUuid = context.destinationContextUuid,
                                               .compatible = context.compatible};
            })};
  }
};

class KeywordMigrationResultDtoMapper {
 public:
  static KeywordMigrationResultBo toBo(const KeywordMigrationResultDto& dto) {
    return {dto.added, dto.duplicate, dto.rejected};
  }
};

}  // namespace qv
