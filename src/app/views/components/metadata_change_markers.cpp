// Placing the change markers, the marker itself and its popover with the day's comparisons.
#include "views/components/metadata_change_markers.h"

#include "core/task.h"
#include "services/images/artwork_loader.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_popover.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_transition.h"
#include "views/navigation/view_scope.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>

namespace qv {

namespace {

// Pairs change events with chart days, puts a marker on the strip for each pair, and lets a marker
// show its event in a popover. MetadataChangeMarkers::rebuild() fills m_placements and m_markers
// in the same order, so placeMarkers() reads both with one index. A press builds the nested
// content (details, comparisons, values, screenshots) and hands the popover to the window's
// overlay layer. From then on the marker follows scrolling, moves and layer changes through queued
// repositioning, until closePopover() drops the connections and removes the entry.
constexpr int kMarkerPopoverWidth = 420;
constexpr int kMarkerPopoverInset = 16;
constexpr int kMarkerPopoverMaxHeight = 460;
constexpr int kMarkerPopoverLift = 8;  // between the marker's top and the popover's anchor
constexpr int kMarkerGlyphSize = 17;
constexpr int kMarkerFillAlpha = 31;  // 12 % of 255
constexpr int kChangeShotWidth = 72;
constexpr int kChangeShotHeight = 96;
constexpr int kChangeShotGap = 6;
constexpr int kChangeShotBar = 6;
constexpr qreal kChangeShotRadius = 8;
constexpr qreal kMarkerLeftThird = 0.22;
constexpr qreal kMarkerRightThird = 0.78;
const QColor kMarkerViolet = tokens::purple;

// The day is taken in UTC whatever the machine's zone: 23:30 and 00:30 UTC an hour later are two
// days, even where local time puts both on one.
QDate markerUtcDate(Instant instant) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date();
}

// The search starts at the parent and stops at the nearest scroll area; a null widget or one
// outside any scroll area gives nullptr.
QAbstractScrollArea* markerScrollArea(QWidget* widget) {
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
  }
  return nullptr;
}

// A screenshot of the listing, cropped to fill its tile; a grey tile with a torn picture when it
// cannot be loaded.
class ChangeScreenshot final : public QWidget {
 public:
  ChangeScreenshot(const QString& address, ArtworkLoader* loader, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("changeScreenshot"));
    setFixedSize(kChangeShotWidth, kChangeShotHeight);
    // Without a loader or an address no request starts, and the tile is broken from its first
    // paint.
    if (!loader || address.isEmpty()) {
      m_broken = true;
      return;
    }
    // The coroutine takes everything as parameters, which live in its frame; captures would belong
    // to the temporary lambda and be gone after the first suspension.
    detach([](QPointer<ChangeScreenshot> self, QPointer<ArtworkLoader> loader, QString wanted) -> Task<void> {
      auto loading = loader->load(wanted);
      const std::optional<QPixmap> pixmap = co_await std::move(loading);
      // The popover may have closed during the load and destroyed this tile, so no member is
      // touched before this check.
      if (!self) co_return;
      if (pixmap) {
        self->m_pixmap = *pixmap;
      } else {
        self->m_broken = true;
      }
      self->update();
    }(QPointer<ChangeScreenshot>(this), QPointer<ArtworkLoader>(loader), address));
  }

  bool isBroken() const { return m_broken; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kChangeShotRadius, kChangeShotRadius);
    if (m_pixmap.isNull()) {
      painter.fillPath(clip, tokens::disabledFill);
      // A tile still loading stays plain grey; only a failed one gets the picture. The insets
      // leave a centred square: 72 - 44 = 28 wide and 96 - 68 = 28 high.
      if (m_broken) paintQvIcon(painter, QvIcon::brokenImage, QRectF(rect()).adjusted(22, 34, -22, -34), tokens::faintText);
      return;
    }
    painter.setClipPath(clip);
    const QSizeF source = m_pixmap.deviceIndependentSize();
    // The larger ratio fills the tile and lets the other side overflow. A 144 x 256 picture gives
    // 0.5 and 0.375; at 0.5 it is drawn 72 x 128 from y = -16, so the clip cuts 16 px at the top
    // and at the bottom.
    const qreal scale = std::max(width() / source.width(), height() / source.height());
    const QSizeF drawn = source * scale;
    const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
    // The source rectangle is in the pixmap's own pixels, unlike the device-independent size
    // above, so a high-density picture is still drawn whole.
    painter.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
  }

 private:
  QPixmap m_pixmap;
  bool m_broken = false;
};

// One side of a comparison: its caption over the text, or over a row of screenshots.
class ChangeValue final : public QWidget {
 public:
  ChangeValue(const QString& caption, const std::optional<QString>& text, const QStringList& addresses,
              ArtworkLoader* loader, QWidget* parent)
      : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* captionLabel = createQvTextLabel(tokens::labelMedium, caption, this);
    captionLabel->setObjectName(QStringLiteral("changeValueCaption"));
    column->addWidget(captionLabel);
    // Addresses win: when there are any, the text is not shown.
    if (addresses.isEmpty()) {
      QLabel* value = text ? createQvTextLabel(tokens::bodySmall, tokens::text, this)
                           : createQvTextLabel(tokens::bodySmall, tokens::faintText, this);
      value->setObjectName(QStringLiteral("changeValueText"));
      // Only a missing text becomes "No disponible", faint and not selectable; a text that is
      // present but empty stays empty.
      value->setText(text.value_or(QStringLiteral("No disponible")));
      value->setWordWrap(true);
      if (text) value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      column->addWidget(value);
    } else {
      const QvScrollList row = createQvScrollList(Qt::Horizontal, kChangeShotBar, this);
      row.area->setObjectName(QStringLiteral("changeValueScreenshots"));
      row.area->setFixedHeight(kChangeShotHeight + kChangeShotBar);
      row.layout->setSpacing(kChangeShotGap);
      int at = 0;
      // The rising index keeps the screenshots in address order, ahead of anything the layout
      // already holds.
      for (const QString& address : addresses) row.layout->insertWidget(at++, new ChangeScreenshot(address, loader, row.content));
      column->addWidget(row.area);
    }
    // Takes up the spare height, so the shorter side of a comparison stays aligned to the top.
    column->addStretch(1);
  }
};

// One changed field: its name, then before and after side by side with an arrow between.
class ChangeComparison final : public QWidget {
 public:
  ChangeComparison(const MetadataChangeBo& change, ArtworkLoader* loader, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("changeComparison"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* label = createQvTextLabel(tokens::labelLarge, change.label, this);
    label->setObjectName(QStringLiteral("changeLabel"));
    label->setWordWrap(true);
    column->addWidget(label);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* before = new ChangeValue(QStringLiteral("Antes"), change.before, change.beforeUrls, loader, this);
    before->setObjectName(QStringLiteral("changeBefore"));
    auto* after = new ChangeValue(QStringLiteral("Después"), change.after, change.afterUrls, loader, this);
    after->setObjectName(QStringLiteral("changeAfter"));
    // Both columns share the width equally, whatever their content asks.
    for (QWidget* side : {static_cast<QWidget*>(before), static_cast<QWidget*>(after)})
      side->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(before, 1);
    row->addWidget(new QvGlyph({.icon = QvIcon::arrowRight, .size = 16, .color = tokens::faintText}, this), 0,
                   Qt::AlignVCenter);
    row->addWidget(after, 1);
    column->addLayout(row);
  }
};

// The popover's content: the day's title with a close button, and the comparisons, scrolling when
// they are long.
class ChangeDetails final : public QWidget {
 public:
  ChangeDetails(const MetadataChangeEventBo& event, std::function<void()> onClose, ArtworkLoader* loader,
                QWidget* parent = nullptr)
      : QWidget(parent) {
    setObjectName(QStringLiteral("changeDetails"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(new QvGlyph({.icon = QvIcon::history, .size = 18, .color = kMarkerViolet}, m_header));
    QLabel* title = createQvTextLabel(tokens::headlineSmall, metadataChangeTitle(event.registeredAt, QTimeZone::systemTimeZone()), m_header);
    title->setObjectName(QStringLiteral("changeDetailsTitle"));
    header->addWidget(title, 1);
    auto* closeButton = new QvGlyphButton({.icon = QvIcon::close, .tooltip = QStringLiteral("Cerrar"), .onPressed = std::move(onClose)}, m_header);
    closeButton->setObjectName(QStringLiteral("changeDetailsClose"));
    header->addWidget(closeButton);
    column->addWidget(m_header);

    const QvScrollList list = createQvScrollList(Qt::Vertical, 6, this);
    list.area->setObjectName(QStringLiteral("changeDetailsList"));
    // Keeps the scrolled content, not the area around it: heightForWidth() needs the full height
    // of the comparisons.
    m_list = list.content;
    list.layout->setSpacing(12);
    int at = 0;
    for (int i = 0; i < event.changes.size(); ++i) {
      // Dividers go only between changes, so three changes insert five widgets, at positions 0 to
      // 4.
      if (i > 0) {
        auto* divider = new QFrame(list.content);
        divider->setFixedHeight(1);
        // The divider is nothing but its background; without the automatic fill the palette colour
        // would not be painted.
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, tokens::border);
        divider->setPalette(palette);
        list.layout->insertWidget(at++, divider);
      }
      list.layout->insertWidget(at++, new ChangeComparison(event.changes[i], loader, list.content));
    }
    // The list takes the height the header leaves, so when the total is capped it is the
    // comparisons that scroll and the close button stays in view.
    column->addWidget(list.area, 1);
  }

  bool hasHeightForWidth() const override { return true; }
  // Header, spacing and full content, capped at 460 - 2 * 16 = 428 so that the popover with its
  // insets stays within 460. A 28 px header, 12 px spacing and 500 px of content ask for 540 and
  // get 428.
  int heightForWidth(int width) const override {
    const int content = m_list->layout()->hasHeightForWidth() ? m_list->layout()->heightForWidth(width)
                                                               : m_list->sizeHint().height();
    const int natural = m_header->sizeHint().height() + layout()->spacing() + content;
    return std::min(natural, kMarkerPopoverMaxHeight - 2 * kMarkerPopoverInset);
  }
  QSize sizeHint() const override { return QSize(kMarkerPopoverWidth - 2 * kMarkerPopoverInset, heightForWidth(kMarkerPopoverWidth - 2 * kMarkerPopoverInset)); }

 private:
  QWidget* m_header;
  QWidget* m_list;
};

}  // namespace

bool sameUtcDay(Instant a, Instant b) { return markerUtcDate(a) == markerUtcDate(b); }

// The title may name another day than the one the marker stands on, since markers match by UTC: an
// event at 23:30 UTC on 4 March reads 5/3 in a zone one hour ahead.
QString metadataChangeTitle(Instant registeredAt, const QTimeZone& zone) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(registeredAt.time_since_epoch()).count();
  const QDate date = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
  return QStringLiteral("Cambios del %1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QList<MetadataMarkerPlacement> placeMetadataMarkers(const QList<AppVisibilityPointBo>& points,
                                                    const QList<MetadataChangeEventBo>& events) {
  QList<MetadataMarkerPlacement> placements;
  if (points.isEmpty()) return placements;
  const int count = int(points.size());
  for (int e = 0; e < events.size(); ++e) {
    const auto match = std::find_if(points.begin(), points.end(), [&](const AppVisibilityPointBo& point) {
      return sameUtcDay(point.registeredAt, events[e].registeredAt);
    });
    // An event whose day has no point gets no placement, so the result can be shorter than
    // `events`; `event` keeps the index into the full list.
    if (match == points.end()) continue;
    const int index = int(match - points.begin());
    // The first point is 0 and the last 1: index 3 of 5 points gives 3 / 4 = 0.75. A single point
    // sits in the middle, which also avoids dividing by zero.
    placements.append({.event = e, .point = index, .relative = count > 1 ? qreal(index) / (count - 1) : 0.5});
  }
  return placements;
}

// Both comparisons are strict, so the limits themselves count as centre. With 30 points, index 6
// (6 / 29 = 0.207) opens from the left corner and index 7 (0.241) is centred.
MetadataPopoverAnchor metadataPopoverAnchor(qreal relative) {
  if (relative < kMarkerLeftThird) return MetadataPopoverAnchor::bottomLeft;
  if (relative > kMarkerRightThird) return MetadataPopoverAnchor::bottomRight;
  return MetadataPopoverAnchor::bottomCenter;
}

// Spreads the points over the width less one marker, so the last marker ends at the strip's edge.
// When several points share a strip narrower than a marker, the max keeps the upper bound at 0, as
// std::clamp needs bounds in order.
qreal MetadataChangeMarkers::markerLeft(int point, int count, qreal width) {
  const qreal room = width - kMarkerSize;
  if (count <= 1) return room / 2;
  return std::clamp(qreal(point) / (count - 1) * room, qreal(0), std::max<qreal>(0, room));
}

MetadataChangeMarkers::MetadataChangeMarkers(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  rebuild();
}

void MetadataChangeMarkers::setParams(Params params) {
  // Equal params must not reach rebuild(), which deletes the markers and with them any open
  // popover.
  if (params == m_params) return;
  m_params = std::move(params);
  rebuild();
}

QSize MetadataChangeMarkers::sizeHint() const {
  if (m_placements.isEmpty()) return QSize(0, 0);
  return QSize(kLeftInset + kMarkerSize + kRightInset, kTopInset + kStripHeight);
}

void MetadataChangeMarkers::rebuild() {
  // Deleting a marker closes its popover through its destructor; a marker already gone reads as
  // null, which delete ignores.
  for (const QPointer<MetadataChangeMarker>& marker : m_markers) delete marker.data();
  m_markers.clear();
  m_placements = placeMetadataMarkers(m_params.points, m_params.events);
  for (const MetadataMarkerPlacement& placement : m_placements) {
    auto* marker = new MetadataChangeMarker(m_params.events[placement.event], placement.relative, this);
    marker->setObjectName(QStringLiteral("metadataChangeMarker"));
    m_markers.emplace_back(marker);
  }
  // Set once both lists are filled, because a change of height can run resizeEvent() and so
  // placeMarkers(). The direct call below covers a height that stays the same.
  setFixedHeight(sizeHint().height());
  placeMarkers();
  // Children added to a parent that is already on screen stay hidden until shown.
  for (const QPointer<MetadataChangeMarker>& marker : m_markers) marker->setVisible(true);
  updateGeometry();
}

void MetadataChangeMarkers::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeMarkers();
}

void MetadataChangeMarkers::placeMarkers() {
  const qreal strip = width() - kLeftInset - kRightInset;
  const int count = int(m_params.points.size());
  for (int i = 0; i < int(m_markers.size()); ++i) {
    // At a width of 360 the strip is 298 and the room 270: point 3 of 5 lies at 202.5, so the
    // marker starts at 54 + 202.5, rounded to 257. Its top is 8 + (30 - 28) / 2 = 9.
    const qreal left = kLeftInset + markerLeft(m_placements[i].point, count, strip);
    m_markers[std::size_t(i)]->setGeometry(qRound(left), kTopInset + (kStripHeight - kMarkerSize) / 2, kMarkerSize,
                                           kMarkerSize);
  }
}

MetadataChangeMarker::MetadataChangeMarker(MetadataChangeEventBo event, qreal relative, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent), m_event(std::move(event)), m_relative(relative) {
  setPressable(true);
  setToolTip(QStringLiteral("Cambios en la ficha"));
  setAccessibleName(QStringLiteral("Ver cambios de la ficha para este día"));
  setFixedSize(sizeHint());
}

// The popover belongs to the layer's tree and would not go with this widget, so it is removed
// here.
MetadataChangeMarker::~MetadataChangeMarker() { closePopover(); }

QSize MetadataChangeMarker::sizeHint() const {
  return QSize(MetadataChangeMarkers::kMarkerSize, MetadataChangeMarkers::kMarkerSize);
}

void MetadataChangeMarker::press() {
  if (isOpen()) {
    closePopover();
  } else {
    openPopover();
  }
}

void MetadataChangeMarker::openPopover() {
  if (isOpen()) return;
  QvOverlayLayer* layer = QvOverlayLayer::of(this);
  // Checked before anything is built, so giving up here leaves nothing to free.
  if (!layer || !isVisible()) return;
  const QPointer<MetadataChangeMarker> self(this);
  // Held by the close button and by the layer's entry, so it watches the marker through a QPointer
  // instead of relying on it to be alive.
  const auto close = [self] {
    if (self) self->closePopover();
  };
  // The popover lives in the window's layer, outside this widget's tree: it gets the loader here.
  auto* details = new ChangeDetails(m_event, close, lookup<ArtworkLoader>(this));
  auto* popover = new QvPopover({.child = details,
                                 .width = kMarkerPopoverWidth,
                                 .contentInsets = QMargins(kMarkerPopoverInset, kMarkerPopoverInset, kMarkerPopoverInset,
                                                           kMarkerPopoverInset)});
  popover->setObjectName(QStringLiteral("metadataChangePopover"));
  // Both pointers must be set before reposition(), which returns at once without them; placing
  // comes before addEntry() so the popover enters the layer with its geometry set.
  m_popover = popover;
  m_layer = layer;
  QvOverlayLayer::EntryOptions options = popover->entryOptions();
  options.onOutsidePress = close;
  // A press on the marker itself toggles through press() instead.
  options.tapGroup = {QPointer<QWidget>(this)};
  options.openedFrom = this;
  options.closeWithScope = close;
  reposition();
  layer->addEntry(popover, std::move(options));
  m_follow.push_back(connect(layer, &QvOverlayLayer::areaChanged, this, [this] { scheduleReposition(); }));
  // Scrolling moves an ancestor, not the marker within its parent, so moveEvent() does not report
  // it and the scroll bars are watched instead.
  if (QAbstractScrollArea* area = markerScrollArea(this)) {
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
      m_follow.push_back(connect(bar, &QScrollBar::valueChanged, this, [this] { scheduleReposition(); }));
  }
  update();
}

// Can be called at any time, also when nothing is open: hiding, destruction and the close
// callbacks all end here.
void MetadataChangeMarker::closePopover() {
  for (const auto& connection : std::exchange(m_follow, {})) disconnect(connection);
  QvPopover* popover = m_popover;
  // Cleared before the entry is removed, so a call that comes back in during the removal finds the
  // marker closed.
  m_popover = nullptr;
  if (popover && m_layer) m_layer->removeEntry(popover);
  update();
}

void MetadataChangeMarker::scheduleReposition() {
  if (!isOpen() || m_repositionScheduled) return;
  m_repositionScheduled = true;
  // Scrolling reports every pixel; one placement per turn of the event loop is enough.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Reset first, so later movement can queue again; if the popover closed in the meantime,
        // reposition() does nothing.
        m_repositionScheduled = false;
        reposition();
      },
      Qt::QueuedConnection);
}

void MetadataChangeMarker::reposition() {
  if (!m_popover || !m_layer) return;
  // Goes through the window because the marker and the layer sit in different branches of its
  // tree.
  const QPoint topCentre = m_layer->mapFrom(window(), mapTo(window(), QPoint(width() / 2, 0)));
  const QPoint anchor(topCentre.x(), topCentre.y() - kMarkerPopoverLift);
  const int w = kMarkerPopoverWidth;
  const int h = m_popover->heightForWidth(w);
  // The centred position is the default; the switch replaces it for the corners. With the anchor
  // at x = 800, bottomRight gives 380 and the card ends at 800.
  int left = anchor.x() - w / 2;
  switch (metadataPopoverAnchor(m_relative)) {
    case MetadataPopoverAnchor::bottomLeft: left = anchor.x(); break;
    case MetadataPopoverAnchor::bottomRight: left = anchor.x() - w; break;
    case MetadataPopoverAnchor::bottomCenter: break;
  }
  // Kept inside the window, so a marker near an edge still shows the whole card.
  const QRect area = m_layer->rect();
  // QRect::right() is one less than left plus width, hence the + 1. In a layer 1000 wide, a
  // centred card anchored at 980 would start at 770 and is moved to 580. In a layer narrower than
  // the card, the max pins it to the left edge.
  left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - w));
  // A marker close to the top leaves too little room above: an anchor at 200 with a height of 300
  // gives -100, which becomes 0, and the card then reaches down over the marker.
  const int top = std::clamp(anchor.y() - h, area.top(), std::max(area.top(), area.bottom() + 1 - h));
  m_popover->setGeometry(left, top, w, h);
}

void MetadataChangeMarker::moveEvent(QMoveEvent* event) {
  QvPressableWidget::moveEvent(event);
  scheduleReposition();
}

void MetadataChangeMarker::hideEvent(QHideEvent* event) {
  // A marker off the screen (another tab, a replaced chart) takes its popover with it.
  closePopover();
  QvPressableWidget::hideEvent(event);
}

void MetadataChangeMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool open = isOpen();
  // Half a pixel in on each side keeps the 1 px outline inside the widget.
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(kMarkerViolet, 1));
  painter.setBrush(open ? kMarkerViolet : qvWithAlpha(kMarkerViolet, kMarkerFillAlpha));
  painter.drawEllipse(circle);
  // The centre of the 28 px rectangle is the whole number 13, and 13 - (8.5 - 0.5) = 5, so the
  // glyph starts on a whole pixel.
  const QRectF glyph(QPointF(rect().center()) - QPointF(kMarkerGlyphSize / 2.0 - 0.5, kMarkerGlyphSize / 2.0 - 0.5),
                     QSizeF(kMarkerGlyphSize, kMarkerGlyphSize));
  paintQvIcon(painter, QvIcon::editNote, glyph, open ? tokens::white : kMarkerViolet);
}

}  // namespace qv
