/*
 * Converts table columns to the names under which the table preference stores them, and back. The
 * reverse lookup compares against the forward function, so the two directions cannot drift apart
 * and each name is spelled in one place. Changing a name makes preferences stored under the old
 * one unreadable.
 */
#include "entities/research/keyword_column_bo.h"

namespace qv {

QString valueName(KeywordColumnBo column) {
  switch (column) {
    case KeywordColumnBo::keyword: return QStringLiteral("keyword");
    case KeywordColumnBo::rank: return QStringLiteral("rank");
    case KeywordColumnBo::change: return QStringLiteral("change");
    case KeywordColumnBo::popularity: return QStringLiteral("popularity");
    case KeywordColumnBo::difficulty: return QStringLiteral("difficulty");
    case KeywordColumnBo::trend: return QStringLiteral("trend");
    case KeywordColumnBo::competitors: return QStringLiteral("competitors");
    case KeywordColumnBo::tags: return QStringLiteral("tags");
    case KeywordColumnBo::note: return QStringLiteral("note");
  }
  // Reached only by a value outside the enum, such as a bad cast; each enumerator returns above.
  // With no default case, compilers can warn when a new column lacks a name.
  return {};
}

// Case matters: "rank" gives the rank column, "Rank" gives none. Only columns listed in
// kKeywordColumns can be found, so a new enumerator must be added there too.
std::optional<KeywordColumnBo> keywordColumnFromName(const QString& name) {
  for (const auto column : kKeywordColumns)
    if (valueName(column) == name) return column;
  return std::nullopt;
}

}  // namespace qv
