// Bodies and strict readers of the keyword migration preview and run.
#include "entities/research/keyword_migration_dtos.h"

namespace qv {

// Names the two apps only; the contexts and how they pair up come back in the answer.
Json KeywordMigrationPreviewRequestDto::toJson() const {
  return JsonOut()
      .put("temporary_app_uuid", temporaryAppUuid)
      .put("destination_tracked_app_uuid", destinationTrackedAppUuid)
      .json();
}

// The destination context and the reason may be absent. The other keys are required, so a context
// without a counterpart must still say so through "compatible".
MigrationContextPreviewDto MigrationContextPreviewDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.sourceContextUuid = in.required<QString>("source_context_uuid"),
          .storefront = in.required<QString>("storefront"),
          .platform = in.required<QString>("platform"),
          .keywordCount = in.required<int>("keyword_count"),
          .destinationContextUuid = in.optional<QString>("destination_context_uuid"),
          .compatible = in.required<bool>("compatible"),
          .reason = in.optional<QString>("reason")};
}

// Both totals are required although the mapper drops them, so a preview without them fails to read
// instead of showing up incomplete. The contexts keep the order of the answer.
KeywordMigrationPreviewDto KeywordMigrationPreviewDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.temporaryAppUuid = in.required<QString>("temporary_app_uuid"),
          .destinationTrackedAppUuid = in.required<QString>("destination_tracked_app_uuid"),
          .keywordCount = in.required<int>("keyword_count"),
          .compatibleKeywordCount = in.required<int>("compatible_keyword_count"),
          .contexts = in.required<QList<MigrationContextPreviewDto>>("contexts")};
}

// The keyword list is handed on as it is, with no special case for an empty one, which stands for
// every keyword of the source context.
Json KeywordMigrationMappingDto::toJson() const {
  return JsonOut()
      .put("source_context_uuid", sourceContextUuid)
      .put("destination_context_uuid", destinationContextUuid)
      .put("keyword_uuids", keywordUuids)
      .json();
}

// Each mapping carries its own pair of contexts, while the two copy flags apply to the whole run.
// The app pair uses the same keys as the preview request.
Json KeywordMigrationRequestDto::toJson() const {
  return JsonOut()
      .put("temporary_app_uuid", temporaryAppUuid)
      .put("destination_tracked_app_uuid", destinationTrackedAppUuid)
      .put("mappings", mappings)
      .put("copy_notes", copyNotes)
      .put("copy_tags", copyTags)
      .json();
}

// All six keys are required. The mapper keeps only added, duplicate and rejected, so callers that
// need the copy counts or the deletion flag must take them from this object.
KeywordMigrationResultDto KeywordMigrationResultDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.added = in.required<int>("added"),
          .duplicate = in.required<int>("duplicate"),
          .rejected = in.required<int>("rejected"),
          .notesCopied = in.required<int>("notes_copied"),
          .tagsCopied = in.required<int>("tags_copied"),
          .temporaryAppDeleted = in.required<bool>("temporary_app_deleted")};
}

}  // namespace qv
