// The state of keyword discovery: the market context and source app being browsed (suggestions of
// the source app, or, with a tracked keyword, terms of its title and description matching that
// keyword), the current server page, the selection on that page, the filters and ordering sent to
// the server, whether a batch add runs, and the outcome line of the last add. A new source or new
// filters are set by building a fresh state; `copyWith` keeps them.
#pragma once

#include "core/app_error.h"
#include "entities/insights/market_insights_bo.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace qv {

enum class KeywordDiscoveryStatus { initial, loading, loaded, error };

// The orderings offered, in the order the dialog lists them.
inline const std::array<QString, 5> kKeywordDiscoveryOrderings{
    QStringLiteral("-frequency"), QStringLiteral("-popularity"), QStringLiteral("popularity"),
    QStringLiteral("difficulty"), QStringLiteral("keyword")};

struct KeywordDiscoveryState {
  KeywordDiscoveryStatus status = KeywordDiscoveryStatus::initial;
  std::optional<QString> contextUuid{};
  std::optional<QString> sourceUuid{};  // a portfolio app or a ranking app
  QString sourceName{};
  std::optional<QString> trackedKeywordUuid{};  // set: competitor terms; none: suggestions
  std::optional<SuggestionPageBo> page{};
  QList<QString> selected{};  // keyword uuids of the current page, in the order ticked, no repeats
  std::optional<int> minPopularity{};
  std::optional<double> maxDifficulty{};
  QString ordering = QStringLiteral("-frequency");
  bool saving = false;
  std::optional<QString> notice{};  // stays until a fresh state is built
  std::optional<AppError> error{};

  // Saving, or a page loading.
  bool busy() const { return saving || status == KeywordDiscoveryStatus::loading; }

  struct Changes {
    std::optional<KeywordDiscoveryStatus> status = {};
    std::optional<SuggestionPageBo> page = {};
    std::optional<QList<QString>> selected = {};
    std::optional<bool> saving = {};
    std::optional<QString> notice = {};
    std::optional<AppError> error = {};
    bool clearError = false;  // wins over `error`
  };
  KeywordDiscoveryState copyWith(const Changes& changes) const;

  bool operator==(const KeywordDiscoveryState&) const = default;
};

}  // namespace qv
