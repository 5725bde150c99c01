/*
 * Names the metric kinds and the measurement states as text, through two overloads of the same
 * function chosen by the enum type. A value outside its enum gives a null string.
 */
#include "entities/research/keyword_metric_bo.h"

namespace qv {

QString valueName(KeywordMetricKindBo kind) {
  switch (kind) {
    case KeywordMetricKindBo::rank: return QStringLiteral("rank");
    case KeywordMetricKindBo::popularity: return QStringLiteral("popularity");
    case KeywordMetricKindBo::difficulty: return QStringLiteral("difficulty");
  }
  return {};
}

// Gives the name of a state that is already decided; the 48-hour limit described at the enum is
// not applied here.
QString valueName(KeywordMetricStateBo state) {
  switch (state) {
    case KeywordMetricStateBo::available: return QStringLiteral("available");
    case KeywordMetricStateBo::pending: return QStringLiteral("pending");
    case KeywordMetricStateBo::stale: return QStringLiteral("stale");
    case KeywordMetricStateBo::partialError: return QStringLiteral("partialError");
  }
  return {};
}

}  // namespace qv
