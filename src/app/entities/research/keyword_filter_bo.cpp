/*
 * Writes one column filter as JSON, with the operator under its wire name, for example
 * "not_contains" rather than "notContains".
 */
#include "entities/research/keyword_filter_bo.h"

namespace qv {

Json KeywordFilterBo::toJson() const {
  JsonOut out;
  out.put("field", field).put("operator", wireValue(operator_));
  if (!value.is_null()) out.put("value", value);
  return std::move(out).json();
}

}  // namespace qv
