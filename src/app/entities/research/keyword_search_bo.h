// The keyword candidates of one search in a market context, as the add-keywords sheet lists them.
#pragma once

#include "entities/research/keyword_competitor_preview_bo.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct KeywordCandidateBo {
  // Rank positions of the selected app meaning "not ranked that day" are stored as this position,
  // below any real ranking, so a chart of positions shows the gap at the bottom.
  static constexpr double kUnrankedPosition = 256.0;

  std::optional<QString> keywordUuid{};  // none while the keyword is not in the catalogue
  QString keyword{};
  std::optional<int> popularity{};
  std::optional<double> difficulty{};
  QList<double> trend{};  // daily positions of the selected app, oldest first
  std::optional<int> competitorTotal{};
  QList<KeywordCompetitorPreviewBo> competitors{};
  bool alreadyTracked = false;

  // A typed phrase offered as a candidate of its own: new, without metrics.
  static KeywordCandidateBo freeText(const QString& keyword) { return {.keyword = keyword}; }

  bool operator==(const KeywordCandidateBo&) const = default;
};

struct KeywordSearchPageBo {
  QList<KeywordCandidateBo> items{};  // in server order
  bool hasMore = false;

  bool operator==(const KeywordSearchPageBo&) const = default;
};

}  // namespace qv
