// One tab of the segmented tabs; selection reports its id.
#pragma once

#include <QString>

namespace qv {

struct QvTabItem {
  QString id;
  QString label;

  bool operator==(const QvTabItem&) const = default;
};

}  // namespace qv
