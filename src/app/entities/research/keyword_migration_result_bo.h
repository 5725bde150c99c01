// The result of a keyword migration.
#pragma once

namespace qv {

struct KeywordMigrationResultBo {
  int added = 0;
  int duplicate = 0;
  int rejected = 0;

  bool operator==(const KeywordMigrationResultBo&) const = default;
};

}  // namespace qv
