// The columns of the tracked-keyword table; the table preference stores them by value name.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace qv {

enum class KeywordColumnBo { keyword, rank, change, popularity, difficulty, trend, competitors, tags, note };

inline constexpr std::array<KeywordColumnBo, 9> kKeywordColumns{
    KeywordColumnBo::keyword,     KeywordColumnBo::rank,       KeywordColumnBo::change,
    KeywordColumnBo::popularity,  KeywordColumnBo::difficulty, KeywordColumnBo::trend,
    KeywordColumnBo::competitors, KeywordColumnBo::tags,       KeywordColumnBo::note};

QString valueName(KeywordColumnBo column);
// The column of exactly that name, or none.
std::optional<KeywordColumnBo> keywordColumnFromName(const QString& name);

}  // namespace qv
