/*
 * Pairs each list ordering with its display name and its wire text, and finds the ordering again
 * from the wire text. Both texts come from a single switch, and the reverse lookup compares
 * against what `wireText` returns, so writing and reading cannot drift apart.
 */
#include "entities/research/keyword_sort_bo.h"

namespace qv {
namespace {

struct SortTexts {
  const char* name;
  const char* wire;
};

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// an ordering is added.
SortTexts textsOf(KeywordSortBo sort) {
  switch (sort) {
    case KeywordSortBo::createdDesc: return {"createdDesc", "-created_at"};
    case KeywordSortBo::keywordAsc: return {"keywordAsc", "keyword"};
    case KeywordSortBo::keywordDesc: return {"keywordDesc", "-keyword"};
    case KeywordSortBo::rankAsc: return {"rankAsc", "rank"};
    case KeywordSortBo::rankDesc: return {"rankDesc", "-rank"};
    case KeywordSortBo::changeAsc: return {"changeAsc", "rank_change"};
    case KeywordSortBo::changeDesc: return {"changeDesc", "-rank_change"};
    case KeywordSortBo::popularityAsc: return {"popularityAsc", "popularity"};
    case KeywordSortBo::popularityDesc: return {"popularityDesc", "-popularity"};
    case KeywordSortBo::difficultyAsc: return {"difficultyAsc", "difficulty"};
    case KeywordSortBo::difficultyDesc: return {"difficultyDesc", "-difficulty"};
    case KeywordSortBo::trendAsc: return {"trendAsc", "trend"};
    case KeywordSortBo::trendDesc: return {"trendDesc", "-trend"};
    case KeywordSortBo::favoritesFirst: return {"favoritesFirst", "-favorite"};
  }
  // Reached only by a value outside the enumerators, such as a cast integer; the texts are then
  // empty rather than null.
  return {"", ""};
}

}  // namespace

QString valueName(KeywordSortBo sort) { return QString::fromLatin1(textsOf(sort).name); }

QString wireText(KeywordSortBo sort) { return QString::fromLatin1(textsOf(sort).wire); }

// Scans in the order of `kKeywordSorts`: "-rank" fails four comparisons and matches the fifth,
// `rankDesc`. An ordering missing from that array could be written but would read back as
// `createdDesc`.
KeywordSortBo keywordSortFromWireText(const QString& text) {
  for (const auto sort : kKeywordSorts)
    if (wireText(sort) == text) return sort;
  return KeywordSortBo::createdDesc;
}

}  // namespace qv
