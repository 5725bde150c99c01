// The visibility charts' parameters and their markers strip.
#include "views/components/visibility_daily_chart.h"

#include "views/components/metadata_change_markers.h"

#include <QPainterPath>

namespace qv {

// Keeps the parameters of a daily chart and lays its change markers along the bottom edge. New
// parameters run through apply(), which lets the subclass take the points, hands points and events
// to the markers, and only then asks the strip for its height. The constructor leaves apply() to
// the subclass, because the pure virtual applyPoints() has no implementation until the subclass is
// being constructed.
VisibilityDailyChart::VisibilityDailyChart(Params params, QWidget* parent)
    : QvDailyChart(parent), m_params(std::move(params)), m_markers(new MetadataChangeMarkers({}, this)) {
  m_markers->setObjectName(QStringLiteral("metadataChangeMarkers"));
}

void VisibilityDailyChart::setParams(Params params) {
  if (params == m_params) return;
  m_params = std::move(params);
  apply();
}

void VisibilityDailyChart::apply() {
  applyPoints();
  m_markers->setParams({.points = m_params.points, .events = m_params.metadataChanges});
  placeRows();
}

void VisibilityDailyChart::resizeEvent(QResizeEvent* event) {
  QvDailyChart::resizeEvent(event);
  placeRows();
}

void VisibilityDailyChart::placeRows() {
  const int strip = m_markers->sizeHint().height();
  m_markers->setGeometry(0, height() - strip, width(), strip);
  // With a height of 200 and a strip of 16, the markers start at y = 184 and the frame reserves 16
  // below the plot.
  setReservedRows(topRowHeight(width()), strip);
}

QPainterPath VisibilityDailyChart::seriesPath(std::size_t series) const {
  QPainterPath path;
  for (int day = 0; day < dayCount(); ++day) {
    const QPointF point(dayX(day), yFor(shownValue(series, day)));
    if (day == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  return path;
}

}  // namespace qv
