// Strict readers and bodies of the user's keyword tags.
#include "entities/research/user_tag_dtos.h"

namespace qv {

// Filled by position, and the first three are all strings, so a swapped pair would compile
// unnoticed.
UserTagDto UserTagDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QString>("uuid"), in.required<QString>("name"), in.required<QString>("color"),
          in.required<int>("keyword_count")};
}

Json TagWriteDto::toJson() const { return JsonOut().put("name", name).put("color", color).json(); }

TagDeleteResultDto TagDeleteResultDto::fromJson(const Json& json) {
  return {JsonIn(json).required<int>("affected_relations")};
}

// Every action other than `assign` is sent as "remove", so a new action needs its own branch here.
Json TagRelationWriteDto::toJson() const {
  return JsonOut()
      .put("tag_uuid", tagUuid)
      .put("tracked_keyword_uuids", trackedKeywordUuids)
      .put("action", action == TagRelationAction::assign ? "assign" : "remove")
      .json();
}

}  // namespace qv
