// The result of copying tracked keywords to another market context.
#pragma once

namespace qv {

struct KeywordCopyResultBo {
  int added = 0;
  int duplicate = 0;

  bool operator==(const KeywordCopyResultBo&) const = default;
};

}  // namespace qv
