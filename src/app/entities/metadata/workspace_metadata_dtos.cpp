// Readers of the metadata wire objects and the request bodies, keys in their wire order.
#include "entities/metadata/workspace_metadata_dtos.h"

#include "core/utc_time.h"

#include <limits>

namespace qv {
namespace {

// A JSON object whose every value is a JSON integer, kept in the order received.
QList<std::pair<QString, std::int64_t>> metadataIntegerMap(const Json& value) {
  // Iterating would also work on an array or null, so anything but an object is turned away before
  // the loop.
  if (!value.is_object()) json_detail::throwMistyped("an object", value);
  QList<std::pair<QString, std::int64_t>> entries;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    // True for whole JSON integers only, so 30 passes while 30.5, 30.0 and "30" fail. The test
    // comes first because a plain integer read, as used for a draft's version, truncates a
    // fraction instead of refusing it.
    if (!it.value().is_number_integer()) {
      try {
        // Thrown inside its own try so that the key can be added to the error: {"title": 30.5}
        // then reports "title" and not just a mistyped integer.
        json_detail::throwMistyped("an integer", it.value());
      } catch (const FormatError& error) {
        throw error.within(key);
      }
    }
    // The bounds are the full 64-bit range, so zero and negative limits pass; code that uses a
    // limit cannot assume it is positive.
    entries.append({key, json_detail::readInteger(it.value(), std::numeric_limits<std::int64_t>::min(),
                                                  std::numeric_limits<std::int64_t>::max())});
  }
  return entries;
}

// Throws when the time is missing or unreadable; no metadata object has an optional time.
Instant metadataTime(const JsonIn& in, std::string_view key) {
  return in.required(key, &UtcDateTimeJsonConverter::fromJson);
}

}  // namespace

MetadataDraftDto MetadataDraftDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Status and updated_at are read although the client drops them, so removing them from an answer
  // would fail the draft. The version is the number to hand to metadataDraftUpdateBody on the next
  // save.
  return {.uuid = in.required<QString>("uuid"),
          .ownerType = in.required<QString>("owner_type"),
          .ownerUuid = in.required<QString>("owner_uuid"),
          .storefront = in.required<QString>("storefront"),
          .title = in.required<QString>("title"),
          .subtitle = in.required<QString>("subtitle"),
          .keywordField = in.required<QString>("keyword_field"),
          .status = in.required<QString>("status"),
          .version = in.required<std::int64_t>("version"),
          .createdAt = metadataTime(in, "created_at"),
          .updatedAt = metadataTime(in, "updated_at")};
}

MetadataRuleSetDto MetadataRuleSetDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Limits goes through metadataIntegerMap because its keys are data, not a fixed set of members.
  // A new field name in the rules is kept without a change here.
  return {.platform = in.required<QString>("platform"),
          .countUnit = in.required<QString>("count_unit"),
          .separator = in.required<QString>("separator"),
          .limits = in.required("limits", &metadataIntegerMap)};
}

MetadataIssueDto MetadataIssueDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.field = in.required<QString>("field"),
          .code = in.required<QString>("code"),
          .severity = in.required<QString>("severity"),
          .message = in.required<QString>("message")};
}

// Serves both the coverage and the candidates of an analysis, so a change to its required keys
// affects both lists.
MetadataCoverageDto MetadataCoverageDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.keywordUuid = in.required<QString>("keyword_uuid"),
          .keyword = in.required<QString>("keyword"),
          .fields = in.required<QStringList>("fields"),
          .popularity = in.optional<std::int64_t>("popularity"),
          .difficulty = in.optional<double>("difficulty"),
          .rank = in.optional<std::int64_t>("rank"),
          .tags = in.required<QStringList>("tags")};
}

MetadataAnalysisDto MetadataAnalysisDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The parts are read as sent and not checked against each other: valid may be true while issues
  // has entries, and counts may name fields for which the rules hold no limit.
  return {.rules = in.required<MetadataRuleSetDto>("rules"),
          .counts = in.required("counts", &metadataIntegerMap),
          .valid = in.required<bool>("valid"),
          .issues = in.required<QList<MetadataIssueDto>>("issues"),
          .coverage = in.required<QList<MetadataCoverageDto>>("coverage"),
          .candidates = in.required<QList<MetadataCoverageDto>>("candidates"),
          .duplicatedTerms = in.required<QStringList>("duplicated_terms")};
}

// Takes no texts: they are first sent with metadataDraftUpdateBody, once the answer has given the
// draft its uuid and version.
Json metadataDraftCreateBody(const QString& ownerType, const QString& ownerUuid, const QString& storefront) {
  return JsonOut()
      .put("owner_type", ownerType)
      .put("owner_uuid", ownerUuid)
      .put("storefront", storefront)
      .put("title", "")
      .put("subtitle", "")
      .put("keyword_field", "")
      .put("status", "draft")
      .json();
}

// Sends all three texts each time, even if one was edited, so the caller must pass the unchanged
// ones too. For a draft read with version 4, expectedVersion is 4, not 5. The owner and storefront
// are not part of an update.
Json metadataDraftUpdateBody(std::int64_t expectedVersion, const QString& title, const QString& subtitle,
                             const QString& keywordField) {
  return JsonOut()
      .put("expected_version", expectedVersion)
      .put("title", title)
      .put("subtitle", subtitle)
      .put("keyword_field", keywordField)
      .json();
}

// Carries the texts themselves and no draft uuid or version, so unsaved edits can be analysed. All
// six parameters are strings, and swapped arguments would compile, so check their order at each
// call.
Json metadataAnalysisBody(const QString& ownerType, const QString& ownerUuid, const QString& storefront,
                          const QString& title, const QString& subtitle, const QString& keywordField) {
  return JsonOut()
      .put("owner_type", ownerType)
      .put("owner_uuid", ownerUuid)
      .put("storefront", storefront)
      .put("platform", "ios")
      .put("title", title)
      .put("subtitle", subtitle)
      .put("keyword_field", keywordField)
      .json();
}

}  // namespace qv
