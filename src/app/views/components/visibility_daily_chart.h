// What the two charts of an app's visibility overview share: the overview's daily points and
// store-listing changes as their parameters, and the strip of change markers along their bottom
// edge, which takes room only while it shows a marker.
#pragma once

#include "entities/analytics/product_analytics_bo.h"
#include "views/components/qv_daily_chart.h"

namespace qv {

class MetadataChangeMarkers;

class VisibilityDailyChart : public QvDailyChart {
  Q_OBJECT

 public:
  struct Params {
    QList<AppVisibilityPointBo> points;  // in the order received, oldest first
    QList<MetadataChangeEventBo> metadataChanges;
    bool operator==(const Params&) const = default;
  };

  const Params& params() const { return m_params; }
  void setParams(Params params);
  MetadataChangeMarkers* markers() const { return m_markers; }

 protected:
  VisibilityDailyChart(Params params, QWidget* parent);

  // Hands the points to the frame (setFrame) and sets the accessibility label; the markers and
  // the rows are done here. Subclasses call apply() once at the end of their constructor.
  virtual void applyPoints() = 0;
  // The room the chart keeps above the plot at `width`.
  virtual int topRowHeight(int width) const {
    Q_UNUSED(width)
    return 0;
  }
  void apply();
  void resizeEvent(QResizeEvent* event) override;
  // The path through every day's value of `series`, as it stands in the animation.
  QPainterPath seriesPath(std::size_t series) const;

 private:
  void placeRows();

  Params m_params;
  MetadataChangeMarkers* m_markers;
};

}  // namespace qv
