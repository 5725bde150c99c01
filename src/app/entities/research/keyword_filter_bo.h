// One column filter of the tracked-keyword table: sent in the "filters" query value and stored
// in the keyword-table preference, both in the toJson form.
#pragma once

#include "core/json.h"
#include "entities/research/keyword_filter_operator_bo.h"

#include <QString>

namespace qv {

struct KeywordFilterBo {
  // The server's name of the filtered field: "rank", "rank_change", "popularity", "difficulty",
  // "difficulty_confidence", "keyword", "note", "state", "created_at", "updated_at".
  QString field{};
  KeywordFilterOperatorBo operator_ = KeywordFilterOperatorBo::eq;
  // An int for rank, rank change and popularity, a double for difficulty and its confidence,
  // text otherwise; null (no value) for the operators that take none.
  Json value{};

  // {"field", "operator" (the wire value), "value"}; "value" only when there is one.
  Json toJson() const;

  bool operator==(const KeywordFilterBo&) const = default;
};

}  // namespace qv
