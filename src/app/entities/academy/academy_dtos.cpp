// Reading and writing the academy's wire objects.
#include "entities/academy/academy_dtos.h"

#include "core/utc_time.h"

namespace qv {

AcademyProgressDto AcademyProgressDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The values fill the struct by position, so their order must follow its declaration; swapping
  // two integers here would still compile.
  return {in.optional<std::int64_t>("position_ms").value_or(0), in.optional<std::int64_t>("page").value_or(1),
          in.optional<bool>("completed").value_or(false), in.optional<std::int64_t>("revision").value_or(0)};
}

Json AcademyProgressDto::toJson() const {
  // The keys match those fromJson reads. AcademyProgressUpdateDto merges this object into its own
  // body, so a key added here is also sent with each progress save.
  return JsonOut()
      .put("position_ms", positionMs)
      .put("page", page)
      .put("completed", completed)
      .put("revision", revision)
      .json();
}

AcademyAttachmentDto AcademyAttachmentDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QString>("uuid"), in.required<QString>("title"),
          in.optional<std::int64_t>("size_bytes").value_or(0)};
}

AcademyLessonDto AcademyLessonDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Filled by position as well, with many QString neighbours, so a new member needs the same place
  // here and in the struct. The date may be ISO text or a number. The progress object must be
  // present, yet an empty one is enough and reads as position 0, page 1, not completed, revision
  // 0.
  return {in.required<QString>("uuid"),
          in.required<QString>("category_uuid"),
          in.required<QString>("category_title"),
          in.required<QString>("title"),
          in.required<QString>("description"),
          in.required<QString>("kind"),
          in.required("published_at", &UtcDateTimeJsonConverter::fromJson),
          in.required<std::int64_t>("duration_ms"),
          in.required<std::int64_t>("pages"),
          in.required<QString>("file_version"),
          in.required<AcademyProgressDto>("progress"),
          in.optional<QList<AcademyAttachmentDto>>("attachments").value_or(QList<AcademyAttachmentDto>{}),
          in.optional<QString>("previous_uuid"),
          in.optional<QString>("next_uuid")};
}

AcademyCatalogueDto AcademyCatalogueDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QList<AcademyLessonDto>>("items"), in.optional<AcademyLessonDto>("welcome"),
          in.required<std::int64_t>("total"), in.required<std::int64_t>("offset"), in.required<std::int64_t>("limit")};
}

AcademyAccessDto AcademyAccessDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<bool>("enabled"), in.required<bool>("allowed")};
}

AcademyTicketDto AcademyTicketDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QString>("url"), in.required<std::int64_t>("expires_in")};
}

Json AcademyProgressUpdateDto::toJson() const {
  Json body = JsonOut().put("file_version", fileVersion).json();
  // Merging gives one flat object instead of a nested progress; no progress key is called
  // "file_version", so that entry is not overwritten.
  body.update(progress.toJson());  // the progress keys follow, in their order
  return body;
}

}  // namespace qv
