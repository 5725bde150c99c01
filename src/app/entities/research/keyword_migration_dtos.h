// Wire objects of moving a temporary app's keywords to a tracked app: the preview asked for and
// answered, the migration request with its context mappings, and its result.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// Asks for the preview that should precede a KeywordMigrationRequestDto for the same two apps.
struct KeywordMigrationPreviewRequestDto {
  QString temporaryAppUuid{};
  QString destinationTrackedAppUuid{};

  Json toJson() const;
  bool operator==(const KeywordMigrationPreviewRequestDto&) const = default;
};

// One source context of the temporary app, with the context it would move to. The reason is read
// here but not passed on to the business object.
struct MigrationContextPreviewDto {
  QString sourceContextUuid{};
  QString storefront{};
  QString platform{};
  int keywordCount = 0;
  // Can be none, so check it before using it as the destination of a KeywordMigrationMappingDto,
  // which needs a plain text.
  std::optional<QString> destinationContextUuid{};
  bool compatible = false;
  std::optional<QString> reason{};

  static MigrationContextPreviewDto fromJson(const Json& json);
  bool operator==(const MigrationContextPreviewDto&) const = default;
};

// Carries totals over the whole preview beside the per-context counts. The business object keeps
// only the two apps and the contexts.
struct KeywordMigrationPreviewDto {
  QString temporaryAppUuid{};
  QString destinationTrackedAppUuid{};
  int keywordCount = 0;
  int compatibleKeywordCount = 0;
  QList<MigrationContextPreviewDto> contexts{};

  static KeywordMigrationPreviewDto fromJson(const Json& json);
  bool operator==(const KeywordMigrationPreviewDto&) const = default;
};

// Pairs one source context with one destination context; moving several contexts takes one mapping
// for each.
struct KeywordMigrationMappingDto {
  QString sourceContextUuid{};
  QString destinationContextUuid{};
  QList<QString> keywordUuids{};  // empty: every keyword of the source context

  Json toJson() const;
  bool operator==(const KeywordMigrationMappingDto&) const = default;
};

// Both copy flags start as false, so notes and tags are left behind unless the caller asks for
// them.
struct KeywordMigrationRequestDto {
  QString temporaryAppUuid{};
  QString destinationTrackedAppUuid{};
  QList<KeywordMigrationMappingDto> mappings{};
  bool copyNotes = false;
  bool copyTags = false;

  Json toJson() const;
  bool operator==(const KeywordMigrationRequestDto&) const = default;
};

// Counts what happened to the keywords and to the data copied along with them.
struct KeywordMigrationResultDto {
  int added = 0;
  int duplicate = 0;
  int rejected = 0;
  int notesCopied = 0;
  int tagsCopied = 0;
  // Says whether the temporary app is gone after the run; its identifier should not be reused when
  // this is true.
  bool temporaryAppDeleted = false;

  static KeywordMigrationResultDto fromJson(const Json& json);
  bool operator==(const KeywordMigrationResultDto&) const = default;
};

}  // namespace qv
