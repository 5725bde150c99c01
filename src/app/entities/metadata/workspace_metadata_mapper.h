// Metadata wire objects to business objects: the dropped keys go, lists keep the order received.
#pragma once

#include "entities/metadata/workspace_metadata_bo.h"
#include "entities/metadata/workspace_metadata_dtos.h"

namespace qv {

class MetadataDraftMapper {
 public:
  static MetadataDraftBo toBo(const MetadataDraftDto& dto);
};

class MetadataRuleSetMapper {
 public:
  static MetadataRuleSetBo toBo(const MetadataRuleSetDto& dto);
};

class MetadataAnalysisMapper {
 public:
  // Coverage and candidate rows are mapped alike.
  static MetadataAnalysisBo toBo(const MetadataAnalysisDto& dto);
};

}  // namespace qv
