// The result of adding, deleting or re-tagging tracked keywords.
#pragma once

#include <QList>
#include <QString>

namespace qv {

struct BatchKeywordResultBo {
  int added = 0;
  int duplicate = 0;
  int rejected = 0;
  QList<QString> rejectedValues{};  // the rejected items as the server lists them
  int affected = 0;

  bool operator==(const BatchKeywordResultBo&) const = default;
};

}  // namespace qv
