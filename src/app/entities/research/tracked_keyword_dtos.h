// Wire objects of tracked keywords: the keyword list page, one keyword with its tags and competitor
// previews, and the update body. The page's writer keeps every key its reader knows, because the
// keyword-page cache stores the page as received and reads it back with the same reader.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct KeywordTagDto {
  QString uuid{};
  QString name{};
  QString color{};

  static KeywordTagDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const KeywordTagDto&) const = default;
};

// Also the competitor reader of the keyword search page.
struct KeywordCompetitorPreviewDto {
  QString appUuid{};
  std::optional<QString> storeAppId{};
  int position = 0;
  QString name{};
  std::optional<QString> artworkUrl{};
  std::optional<double> averageRating{};
  std::optional<int> ratingCount{};
  std::optional<double> quality{};
  bool isBanned = false;

  static KeywordCompetitorPreviewDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const KeywordCompetitorPreviewDto&) const = default;
};

struct TrackedKeywordDto {
  QString uuid{};
  QString marketContextUuid{};
  QString keywordUuid{};
  QString keyword{};
  QString state{};
  std::optional<QString> note{};
  bool isFavorite = false;
  Instant updatedAt{};
  QList<KeywordTagDto> tags{};
  std::optional<int> rank{};
  std::optional<int> rankChange{};
  std::optional<Instant> rankRegisteredAt{};
  std::optional<int> popularity{};
  std::optional<Instant> popularityRegisteredAt{};
  std::optional<double> difficulty{};
  std::optional<double> difficultyConfidence{};
  std::optional<Instant> difficultyRegisteredAt{};
  QList<int> trend{};
  int competitorTotal = 0;                           // 0 when the server sends none
  QList<KeywordCompetitorPreviewDto> competitors{};  // empty when the server sends none

  // An optional time that does not read is absent; "updated_at" must read.
  static TrackedKeywordDto fromJson(const Json& json);
  // Every key in the reader's order, absent values as null, times as whole-second UTC text.
  Json toJson() const;
  bool operator==(const TrackedKeywordDto&) const = default;
};

struct TrackedKeywordPageDto {
  int count = 0;
  int page = 0;
  int pageSize = 0;
  QList<TrackedKeywordDto> results{};

  static TrackedKeywordPageDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const TrackedKeywordPageDto&) const = default;
};

// A keyword update carries only what it changes: each key is written only when set.
struct TrackedKeywordUpdateDto {
  std::optional<bool> isFavorite{};
  std::optional<QString> note{};
  std::optional<Instant> expectedUpdatedAt{};  // the version the note change was made against

  Json toJson() const;
  bool operator==(const TrackedKeywordUpdateDto&) const = default;
};

}  // namespace qv
