// Tracked keywords from the wire to the business objects: tags reduced to their uuids,
// competitor previews to what the table shows.
#pragma once

#include "entities/catalog/page_bo.h"
#include "entities/research/keyword_competitor_preview_bo.h"
#include "entities/research/tracked_keyword_bo.h"
#include "entities/research/tracked_keyword_dtos.h"

namespace qv {

// Also maps the competitors of keyword search candidates.
class KeywordCompetitorPreviewDtoMapper {
 public:
  // Store app id, position, name and artwork address; an address that does not parse (or an
  // empty one) gives none and the preview is kept.
  static KeywordCompetitorPreviewBo toBo(const KeywordCompetitorPreviewDto& dto);
};

class TrackedKeywordDtoMapper {
 public:
  static TrackedKeywordBo toBo(const TrackedKeywordDto& dto);
};

class TrackedKeywordPageDtoMapper {
 public:
  static PageBo<TrackedKeywordBo> toBo(const TrackedKeywordPageDto& dto);
};

}  // namespace qv
