// Wire objects of a keyword search page: the candidates that match a phrase in one market context.
// Read only; a missing or mistyped required key fails the whole page.
#pragma once

#include "core/json.h"
#include "entities/research/tracked_keyword_dtos.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct KeywordSearchDto {
  QString keywordUuid{};  // empty: the keyword is not in the catalogue yet
  QString keyword{};
  std::optional<int> popularity{};
  std::optional<double> difficulty{};
  QList<int> trend{};
  std::optional<int> competitorTotal{};
  QList<KeywordCompetitorPreviewDto> competitors{};
  bool alreadyTracked = false;

  static KeywordSearchDto fromJson(const Json& json);
  bool operator==(const KeywordSearchDto&) const = default;
};

struct KeywordSearchPageDto {
  QList<KeywordSearchDto> items{};
  bool hasMore = false;

  static KeywordSearchPageDto fromJson(const Json& json);
  bool operator==(const KeywordSearchPageDto&) const = default;
};

}  // namespace qv
