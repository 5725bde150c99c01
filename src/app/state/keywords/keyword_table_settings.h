// The keyword table's layout and filters as they are remembered per owner and market context: a
// JSON document of seven members in a fixed order ("version" 1, "columns", "widths", "filters",
// "include_tags", "exclude_tags", "favorite_only"). Page size and ordering are stored per owner
// elsewhere; the search text is never stored.
//
// Reading is lenient where a defect loses little and strict where it would show something the
// user never chose: unknown columns, widths that are not numbers and filters that are not
// {"field": text, "operator": a known wire value} are dropped one by one, but text that is not a
// JSON object, a member of the wrong JSON type, a tag that is not text or a column list without
// the keyword column makes the whole document ignored. "version" is not read.
#pragma once

#include "entities/research/keyword_column_bo.h"
#include "entities/research/keyword_filter_bo.h"
#include "state/keywords/keywords_state.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

inline constexpr double kMinKeywordColumnWidth = 64.0;
inline constexpr double kMinKeywordTextColumnWidth = 160.0;  // the keyword column, while resizing
inline constexpr double kMaxKeywordColumnWidth = 420.0;

struct KeywordTableSettings {
  QList<KeywordColumnBo> visibleColumns{};
  QMap<KeywordColumnBo, double> columnWidths{};
  QList<KeywordFilterBo> filters{};
  QStringList includeTagIds{};
  QStringList excludeTagIds{};
  bool favoriteOnly = false;

  bool operator==(const KeywordTableSettings&) const = default;
};

// The part of the state the document keeps.
KeywordTableSettings tableSettingsOf(const KeywordsState& state);

// Compact JSON; widths always carry a fraction (240.0) and a filter's "value" only when it has one.
QString encodeKeywordTableSettings(const KeywordTableSettings& settings);
// None when the document is to be ignored whole (see above).
std::optional<KeywordTableSettings> decodeKeywordTableSettings(const QString& text);

// A width the user drags to: 160..420 for the keyword column, 64..420 for the others.
double resizedKeywordColumnWidth(KeywordColumnBo column, double width);

}  // namespace qv
