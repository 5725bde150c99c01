// The state of the add-keywords sheet: the normalised query and its search status, the rows of the
// current server page, the selection (in the order picked), paging, the server ordering, and the
// outcome of the last batch add. A search error lasts only while the status is `error`; a save
// error only until the next emission that does not pass one.
#pragma once

#include "core/app_error.h"
#include "entities/research/batch_keyword_result_bo.h"
#include "entities/research/keyword_search_bo.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace qv {

enum class KeywordSearchStatus { idle, waiting, loading, loaded, error };

// Declaration order is the column order of the sheet; the name is the wire ordering key.
enum class KeywordCandidateSort { popularity, trend, difficulty };
inline constexpr std::array kKeywordCandidateSorts{KeywordCandidateSort::popularity, KeywordCandidateSort::trend,
                                                   KeywordCandidateSort::difficulty};
QString wireName(KeywordCandidateSort sort);

struct KeywordPickerState {
  static constexpr int kMaxSelected = 100;
  static constexpr int kMaxPage = 5;

  QString query{};
  KeywordSearchStatus status = KeywordSearchStatus::idle;
  QList<KeywordCandidateBo> items{};
  QList<KeywordCandidateBo> selected{};
  int page = 1;
  bool hasMore = false;
  bool saving = false;
  std::optional<AppError> error{};
  std::optional<AppError> saveError{};
  std::optional<BatchKeywordResultBo> result{};
  std::optional<KeywordCandidateSort> sort{};  // none: relevance
  bool sortAscending = true;

  // "keyword" for relevance, else the sort's name, with "-" in front when descending.
  QString ordering() const;
  // A search is waiting for its debounce or running.
  bool searching() const { return status == KeywordSearchStatus::waiting || status == KeywordSearchStatus::loading; }

  struct Changes {
    std::optional<QString> query = {};
    std::optional<KeywordSearchStatus> status = {};
    std::optional<QList<KeywordCandidateBo>> items = {};
    std::optional<QList<KeywordCandidateBo>> selected = {};
    std::optional<int> page = {};
    std::optional<bool> hasMore = {};
    std::optional<bool> saving = {};
    std::optional<AppError> error = {};      // without one, kept only while the status stays `error`
    std::optional<AppError> saveError = {};  // without one, cleared
    std::optional<BatchKeywordResultBo> result = {};
    std::optional<KeywordCandidateSort> sort = {};
    std::optional<bool> sortAscending = {};
    bool clearSort = false;  // wins over `sort`
  };
  KeywordPickerState copyWith(const Changes& changes) const;

  bool operator==(const KeywordPickerState&) const = default;
};

}  // namespace qv
