// Bodies and strict readers of the batch keyword writes.
#include "entities/research/keyword_batch_dtos.h"

namespace qv {

// One request covers one market context, with all its search terms in a single list.
Json KeywordBatchWriteDto::toJson() const {
  return JsonOut().put("market_context_uuid", marketContextUuid).put("keywords", keywords).json();
}

Json KeywordSelectionDto::toJson() const { return JsonOut().put("uuids", uuids).json(); }

Json IdentifierBatchDto::toJson() const { return JsonOut().put("uuids", uuids).json(); }

// The values are matched to the struct by position, not by name. Four of the five are ints, so
// swapping two here or reordering the fields still compiles and puts counts in the wrong place.
// Braces evaluate left to right, so the keys are also read in this order.
BatchKeywordResultDto BatchKeywordResultDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<int>("added"), in.required<int>("duplicate"), in.required<int>("rejected"),
          in.required<QList<QString>>("rejected_uuids"), in.required<int>("affected")};
}

// Also positional: keywords, notes, then tag relations, as the struct declares them.
KeywordDeleteImpactDto KeywordDeleteImpactDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<int>("keywords"), in.required<int>("notes"), in.required<int>("tag_relations")};
}

AffectedDto AffectedDto::fromJson(const Json& json) { return {JsonIn(json).required<int>("affected")}; }

Json KeywordCopyWriteDto::toJson() const {
  return JsonOut()
      .put("source_uuids", sourceUuids)
      .put("destination_context_uuid", destinationContextUuid)
      .put("copy_notes", copyNotes)
      .put("copy_tags", copyTags)
      .put("create_missing_tags", createMissingTags)
      .json();
}

// Six ints in declaration order. All are required, although the mapper to the business object
// passes on just the first two, so an answer without "tags_created" is still refused.
KeywordCopyResultDto KeywordCopyResultDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<int>("added"),        in.required<int>("duplicate"),   in.required<int>("rejected"),
          in.required<int>("notes_copied"), in.required<int>("tags_copied"), in.required<int>("tags_created")};
}

}  // namespace qv
