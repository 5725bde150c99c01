/*
 * Gives each filter operator two spellings, the value name and the wire name, and tells whether it
 * needs a comparison value. The wire name falls back to the value name where both agree, and
 * reading a wire name back searches through the same function, so both directions share one table.
 */
#include "entities/research/keyword_filter_operator_bo.h"

namespace qv {

QString valueName(KeywordFilterOperatorBo op) {
  switch (op) {
    case KeywordFilterOperatorBo::eq: return QStringLiteral("eq");
    case KeywordFilterOperatorBo::neq: return QStringLiteral("neq");
    case KeywordFilterOperatorBo::gt: return QStringLiteral("gt");
    case KeywordFilterOperatorBo::gte: return QStringLiteral("gte");
    case KeywordFilterOperatorBo::lt: return QStringLiteral("lt");
    case KeywordFilterOperatorBo::lte: return QStringLiteral("lte");
    case KeywordFilterOperatorBo::contains: return QStringLiteral("contains");
    case KeywordFilterOperatorBo::notContains: return QStringLiteral("notContains");
    case KeywordFilterOperatorBo::isNull: return QStringLiteral("isNull");
    case KeywordFilterOperatorBo::isNotNull: return QStringLiteral("isNotNull");
    case KeywordFilterOperatorBo::isEmpty: return QStringLiteral("isEmpty");
    case KeywordFilterOperatorBo::isNotEmpty: return QStringLiteral("isNotEmpty");
  }
  return {};
}

// Only the operators of more than one word differ from their value name: isNotNull becomes
// "is_not_null", while gte stays "gte".
QString wireValue(KeywordFilterOperatorBo op) {
  switch (op) {
    case KeywordFilterOperatorBo::notContains: return QStringLiteral("not_contains");
    case KeywordFilterOperatorBo::isNull: return QStringLiteral("is_null");
    case KeywordFilterOperatorBo::isNotNull: return QStringLiteral("is_not_null");
    case KeywordFilterOperatorBo::isEmpty: return QStringLiteral("is_empty");
    case KeywordFilterOperatorBo::isNotEmpty: return QStringLiteral("is_not_empty");
    // This default also catches an operator added later, which would then send its camel-case name
    // without a compiler warning unless it gets its own case above.
    default: return valueName(op);  // the first seven send their own name
  }
}

// Accepts wire names only: "is_null" gives isNull, but "isNull" matches nothing and gives none. An
// operator missing from kKeywordFilterOperators would never be found, even if it has a wire name.
std::optional<KeywordFilterOperatorBo> keywordFilterOperatorFromWireValue(const QString& text) {
  for (const auto op : kKeywordFilterOperators)
    if (wireValue(op) == text) return op;
  return std::nullopt;
}

// The four operators that test for presence or emptiness stand alone; any other, including one
// added later, counts as needing a value.
bool takesValue(KeywordFilterOperatorBo op) {
  switch (op) {
    case KeywordFilterOperatorBo::isNull:
    case KeywordFilterOperatorBo::isNotNull:
    case KeywordFilterOperatorBo::isEmpty:
    case KeywordFilterOperatorBo::isNotEmpty: return false;
    default: return true;
  }
}

}  // namespace qv
