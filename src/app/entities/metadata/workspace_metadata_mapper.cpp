// The metadata mappers: wire objects to the business objects the workspace shows.
#include "entities/metadata/workspace_metadata_mapper.h"

#include "core/mapped_list.h"

namespace qv {
namespace {

// The fields are named in the order the struct declares them, which C++ requires, so reordering
// the struct's members means reordering this list too.
MetadataCoverageBo metadataCoverageBo(const MetadataCoverageDto& dto) {
  return {.keyword = dto.keyword,
          .fields = dto.fields,
          .popularity = dto.popularity,
          .difficulty = dto.difficulty,
          .rank = dto.rank};
}

// Passed by name to mappedList below, which calls it for the rows of an analysis.
MetadataIssueBo metadataIssueBo(const MetadataIssueDto& dto) {
  return {.field = dto.field, .severity = dto.severity, .message = dto.message};
}

}  // namespace

// Copies values as they are; a field added to the business object but not listed here would
// silently keep its default.
MetadataDraftBo MetadataDraftMapper::toBo(const MetadataDraftDto& dto) {
  return {.uuid = dto.uuid,
          .ownerType = dto.ownerType,
          .ownerUuid = dto.ownerUuid,
          .storefront = dto.storefront,
          .title = dto.title,
          .subtitle = dto.subtitle,
          .keywordField = dto.keywordField,
          .version = dto.version,
          .createdAt = dto.createdAt};
}

MetadataRuleSetBo MetadataRuleSetMapper::toBo(const MetadataRuleSetDto& dto) { return {.limits = dto.limits}; }

// One row function serves both coverage and candidates, so a change to metadataCoverageBo alters
// the two lists together.
MetadataAnalysisBo MetadataAnalysisMapper::toBo(const MetadataAnalysisDto& dto) {
  return {.issues = mappedList(dto.issues, metadataIssueBo),
          .coverage = mappedList(dto.coverage, metadataCoverageBo),
          .candidates = mappedList(dto.candidates, metadataCoverageBo),
          .duplicatedTerms = dto.duplicatedTerms};
}

}  // namespace qv
