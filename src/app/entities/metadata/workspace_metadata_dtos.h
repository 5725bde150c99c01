// Wire objects of the "/api/v1/desktop/workspace/" metadata endpoints: drafts, listing rules and
// analyses. Readers are strict: a missing or mistyped required key fails the whole answer, also a
// key the client drops afterwards ("status", "updated_at", "counts", "valid", "tags"); keys not
// listed are ignored. A "limits" or "counts" value must be a JSON integer: 30.5 fails.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

namespace qv {

struct MetadataDraftDto {
  QString uuid;
  QString ownerType;
  QString ownerUuid;
  QString storefront;
  QString title;
  QString subtitle;
  QString keywordField;
  QString status;
  std::int64_t version = 0;  // a fraction is truncated toward zero
  Instant createdAt{};
  Instant updatedAt{};

  static MetadataDraftDto fromJson(const Json& json);
};

struct MetadataRuleSetDto {
  QString platform;
  QString countUnit;
  QString separator;
  QList<std::pair<QString, std::int64_t>> limits;  // in the order received

  static MetadataRuleSetDto fromJson(const Json& json);
};

struct MetadataIssueDto {
  QString field;
  QString code;
  QString severity;
  QString message;

  static MetadataIssueDto fromJson(const Json& json);
};

struct MetadataCoverageDto {
  QString keywordUuid;
  QString keyword;
  QStringList fields;
  std::optional<std::int64_t> popularity;
  std::optional<double> difficulty;
  std::optional<std::int64_t> rank;
  QStringList tags;

  static MetadataCoverageDto fromJson(const Json& json);
};

struct MetadataAnalysisDto {
  MetadataRuleSetDto rules;
  QList<std::pair<QString, std::int64_t>> counts;
  bool valid = false;
  QList<MetadataIssueDto> issues;
  QList<MetadataCoverageDto> coverage;
  QList<MetadataCoverageDto> candidates;
  QStringList duplicatedTerms;

  static MetadataAnalysisDto fromJson(const Json& json);
};

// Request bodies, keys in the order the endpoints expect.

// POST metadata-drafts/: a new draft with empty texts and the status "draft".
Json metadataDraftCreateBody(const QString& ownerType, const QString& ownerUuid, const QString& storefront);
// PATCH metadata-drafts/<uuid>/: the texts with the version they were edited from.
Json metadataDraftUpdateBody(std::int64_t expectedVersion, const QString& title, const QString& subtitle,
                             const QString& keywordField);
// POST metadata-analysis/ for the iOS platform.
Json metadataAnalysisBody(const QString& ownerType, const QString& ownerUuid, const QString& storefront,
                          const QString& title, const QString& subtitle, const QString& keywordField);

}  // namespace qv
