// The strip of store-listing change markers under a daily chart: one round marker per change
// event that falls on one of the chart's days (same UTC day), at that day's place along the
// strip; a click opens a popover listing the day's changes as before/after comparisons of texts
// or screenshots. Events on days without a point are left out; without any marker the strip
// takes no room at all.
#pragma once

#include "entities/analytics/product_analytics_bo.h"
#include "views/components/qv_popover.h"
#include "views/components/qv_pressable_widget.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <vector>

namespace qv {

class ArtworkLoader;
class QvOverlayLayer;

// Both instants fall on the same UTC calendar day.
bool sameUtcDay(Instant a, Instant b);

// "Cambios del " and the event's day in `zone` (local time on screen), without leading zeros.
QString metadataChangeTitle(Instant registeredAt, const QTimeZone& zone);

// One marker: the event's index, the index of the first point on its day, and its relative
// place along the strip, 0 to 1.
struct MetadataMarkerPlacement {
  int event;
  int point;
  qreal relative;
  bool operator==(const MetadataMarkerPlacement&) const = default;
};

// In event order; two events on one day give two markers on one spot.
QList<MetadataMarkerPlacement> placeMetadataMarkers(const QList<AppVisibilityPointBo>& points,
                                                    const QList<MetadataChangeEventBo>& events);

// Which corner of the popover's bottom edge sits over the marker: the popover opens towards the
// middle of the strip.
enum class MetadataPopoverAnchor { bottomLeft, bottomCenter, bottomRight };
MetadataPopoverAnchor metadataPopoverAnchor(qreal relative);

class MetadataChangeMarker;

class MetadataChangeMarkers final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QList<AppVisibilityPointBo> points;
    QList<MetadataChangeEventBo> events;
    bool operator==(const Params&) const = default;
  };

  static constexpr int kStripHeight = 30;
  static constexpr int kLeftInset = 54;  // the charts' value band
  static constexpr int kRightInset = 8;
  static constexpr int kTopInset = 8;
  static constexpr int kMarkerSize = 28;

  // A marker's left edge in a strip `width` wide, for `point` of `count` points.
  static qreal markerLeft(int point, int count, qreal width);

  explicit MetadataChangeMarkers(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);
  const QList<MetadataMarkerPlacement>& placements() const { return m_placements; }
  const std::vector<QPointer<MetadataChangeMarker>>& markers() const { return m_markers; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void placeMarkers();

  Params m_params;
  QList<MetadataMarkerPlacement> m_placements;
  std::vector<QPointer<MetadataChangeMarker>> m_markers;
};

// One marker: violet ring and note glyph; filled while its popover is open.
class MetadataChangeMarker final : public QvPressableWidget {
  Q_OBJECT

 public:
  MetadataChangeMarker(MetadataChangeEventBo event, qreal relative, QWidget* parent);
  ~MetadataChangeMarker() override;

  const MetadataChangeEventBo& changeRecord() const { return m_event; }
  qreal relative() const { return m_relative; }
  bool isOpen() const { return !m_popover.isNull(); }
  QvPopover* popover() const { return m_popover; }

  // Named apart from QWidget's show() and close(), which a layout or a window may call.
  void openPopover();
  void closePopover();

  QSize sizeHint() const override;

 protected:
  bool canPress() const override { return true; }
  void press() override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void reposition();
  void scheduleReposition();

  MetadataChangeEventBo m_event;
  qreal m_relative;
  QPointer<QvPopover> m_popover;
  QPointer<QvOverlayLayer> m_layer;
  std::vector<QMetaObject::Connection> m_follow;
  bool m_repositionScheduled = false;
};

}  // namespace qv
