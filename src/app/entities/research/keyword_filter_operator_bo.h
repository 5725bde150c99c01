// The operators of a column filter of the tracked-keyword table, with the value each sends.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace qv {

enum class KeywordFilterOperatorBo {
  eq,
  neq,
  gt,
  gte,
  lt,
  lte,
  contains,
  notContains,
  isNull,
  isNotNull,
  isEmpty,
  isNotEmpty,
};

inline constexpr std::array<KeywordFilterOperatorBo, 12> kKeywordFilterOperators{
    KeywordFilterOperatorBo::eq,        KeywordFilterOperatorBo::neq,         KeywordFilterOperatorBo::gt,
    KeywordFilterOperatorBo::gte,       KeywordFilterOperatorBo::lt,          KeywordFilterOperatorBo::lte,
    KeywordFilterOperatorBo::contains,  KeywordFilterOperatorBo::notContains, KeywordFilterOperatorBo::isNull,
    KeywordFilterOperatorBo::isNotNull, KeywordFilterOperatorBo::isEmpty,     KeywordFilterOperatorBo::isNotEmpty};

QString valueName(KeywordFilterOperatorBo op);  // "notContains"
QString wireValue(KeywordFilterOperatorBo op);  // "not_contains"
// The operator whose wire value is exactly `text`, or none.
std::optional<KeywordFilterOperatorBo> keywordFilterOperatorFromWireValue(const QString& text);
// isNull, isNotNull, isEmpty and isNotEmpty compare with nothing.
bool takesValue(KeywordFilterOperatorBo op);

}  // namespace qv
