// Limit lookup of the metadata rules.
#include "entities/metadata/workspace_metadata_bo.h"

namespace qv {

std::optional<std::int64_t> MetadataRuleSetBo::limitFor(const QString& field) const {
  for (const auto& [name, limit] : limits)
    if (name == field) return limit;
  return std::nullopt;
}

}  // namespace qv
