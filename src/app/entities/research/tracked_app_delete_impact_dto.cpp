/*
 * Reads and writes a delete impact under the same six keys, so what the writer produces has every
 * key the reader requires.
 */
#include "entities/research/tracked_app_delete_impact_dto.h"

namespace qv {

// The total is taken as sent and is not checked against the four other counts, so do not assume
// that it equals their sum.
TrackedAppDeleteImpactDto TrackedAppDeleteImpactDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.contexts = in.required<int>("contexts"),
          .keywords = in.required<int>("keywords"),
          .tagRelations = in.required<int>("tag_relations"),
          .drafts = in.required<int>("drafts"),
          .totalPrivateRecords = in.required<int>("total_private_records"),
          .requiresStrongConfirmation = in.required<bool>("requires_strong_confirmation")};
}

Json TrackedAppDeleteImpactDto::toJson() const {
  return JsonOut()
      .put("contexts", contexts)
      .put("keywords", keywords)
      .put("tag_relations", tagRelations)
      .put("drafts", drafts)
      .put("total_private_records", totalPrivateRecords)
      .put("requires_strong_confirmation", requiresStrongConfirmation)
      .json();
}

}  // namespace qv
