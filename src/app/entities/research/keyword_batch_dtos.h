// Wire objects of the batch writes on tracked keywords: adding, deleting and its impact, clearing
// notes and copying to another market context.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

namespace qv {

struct KeywordBatchWriteDto {
  QString marketContextUuid{};
  QList<QString> keywords{};  // the search terms to track

  Json toJson() const;
  bool operator==(const KeywordBatchWriteDto&) const = default;
};

// Tracked keywords to delete, or whose deletion impact to show.
struct KeywordSelectionDto {
  QList<QString> uuids{};

  Json toJson() const;
  bool operator==(const KeywordSelectionDto&) const = default;
};

// Tracked keywords whose notes to clear.
struct IdentifierBatchDto {
  QList<QString> uuids{};

  Json toJson() const;
  bool operator==(const IdentifierBatchDto&) const = default;
};

struct BatchKeywordResultDto {
  int added = 0;
  int duplicate = 0;
  int rejected = 0;
  QList<QString> rejectedUuids{};
  int affected = 0;

  static BatchKeywordResultDto fromJson(const Json& json);
  bool operator==(const BatchKeywordResultDto&) const = default;
};

struct KeywordDeleteImpactDto {
  int keywords = 0;
  int notes = 0;
  int tagRelations = 0;

  static KeywordDeleteImpactDto fromJson(const Json& json);
  bool operator==(const KeywordDeleteImpactDto&) const = default;
};

struct AffectedDto {
  int affected = 0;

  static AffectedDto fromJson(const Json& json);
  bool operator==(const AffectedDto&) const = default;
};

struct KeywordCopyWriteDto {
  QList<QString> sourceUuids{};
  QString destinationContextUuid{};
  bool copyNotes = false;
  bool copyTags = false;
  bool createMissingTags = false;

  Json toJson() const;
  bool operator==(const KeywordCopyWriteDto&) const = default;
};

struct KeywordCopyResultDto {
  int added = 0;
  int duplicate = 0;
  int rejected = 0;
  int notesCopied = 0;
  int tagsCopied = 0;
  int tagsCreated = 0;

  static KeywordCopyResultDto fromJson(const Json& json);
  bool operator==(const KeywordCopyResultDto&) const = default;
};

}  // namespace qv
