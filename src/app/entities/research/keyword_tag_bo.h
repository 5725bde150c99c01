// A tag on a tracked keyword: its uuid only; views find name and colour among the user's tags.
#pragma once

#include <QString>

namespace qv {

struct KeywordTagBo {
  QString uuid{};

  bool operator==(const KeywordTagBo&) const = default;
};

}  // namespace qv
