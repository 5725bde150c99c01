#include "entities/research/tracked_app_delete_impact_dto.h"

namespace qv {

TrackedAppDeleteImpactDto TrackedAppDeleteImpactDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<int>("contexts"),      in.required<int>("keywords"),
          in.required<int>("tag_relations"), in.required<int>("drafts"),
          in.required<int>("total_private_records"), in.required<bool>("requires_strong_confirmation")};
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
