// One segment of a distribution bar or its legend.
#pragma once

#include <QColor>
#include <QString>

namespace qv {

struct QvDistributionSegment {
  QString label;
  int count = 0;
  QColor color;

  bool operator==(const QvDistributionSegment&) const = default;
};

}  // namespace qv
