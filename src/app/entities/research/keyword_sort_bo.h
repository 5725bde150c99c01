// The orderings of the tracked-keyword list. Each carries the text sent as "ordering" and stored
// as the user's ordering preference; a leading "-" means descending.
#pragma once

#include <QString>

#include <array>

namespace qv {

enum class KeywordSortBo {
  createdDesc,  // the default
  keywordAsc,
  keywordDesc,
  rankAsc,
  rankDesc,
  changeAsc,
  changeDesc,
  popularityAsc,
  popularityDesc,
  difficultyAsc,
  difficultyDesc,
  trendAsc,
  trendDesc,
  favoritesFirst,
};

inline constexpr std::array<KeywordSortBo, 14> kKeywordSorts{
    KeywordSortBo::createdDesc,   KeywordSortBo::keywordAsc,     KeywordSortBo::keywordDesc,
    KeywordSortBo::rankAsc,       KeywordSortBo::rankDesc,       KeywordSortBo::changeAsc,
    KeywordSortBo::changeDesc,    KeywordSortBo::popularityAsc,  KeywordSortBo::popularityDesc,
    KeywordSortBo::difficultyAsc, KeywordSortBo::difficultyDesc, KeywordSortBo::trendAsc,
    KeywordSortBo::trendDesc,     KeywordSortBo::favoritesFirst};

QString valueName(KeywordSortBo sort);    // "createdDesc"
QString wireText(KeywordSortBo sort);     // "-created_at"
// The ordering whose wire text is exactly `text`; any other text (a stored value from an older
// client, say) is `createdDesc`.
KeywordSortBo keywordSortFromWireText(const QString& text);

}  // namespace qv
