// Painting, sizing and content placement of the floating card.
#include "views/components/qv_overlay_card.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

namespace {

constexpr int kBorderWidth = 1;

}  // namespace

QvOverlayCard::QvOverlayCard(Style style, int preferredWidth, QWidget* parent)
    : QWidget(parent), m_style(std::move(style)), m_preferredWidth(preferredWidth) {
  // Preferred lets a parent layout shrink the card as far as minimumSizeHint(), which counts the
  // chrome alone.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QvOverlayLayer::EntryOptions QvOverlayCard::entryOptions() const {
  return {.shadow = m_style.shadow, .radius = m_style.radius};
}

void QvOverlayCard::setCardStyle(Style style) {
  m_style = std::move(style);
  // New insets or a border that appears or goes move the content rectangle while the card may keep
  // its size, and then no resize event would place the content again.
  placeContent();
  updateGeometry();
  update();
}

void QvOverlayCard::setPreferredWidth(int width) {
  if (width == m_preferredWidth) return;
  m_preferredWidth = width;
  updateGeometry();
}

void QvOverlayCard::setHeightLimit(std::optional<int> limit) {
  if (limit == m_heightLimit) return;
  m_heightLimit = limit;
  // A negative limit counts as zero. Without a limit the maximum goes back to Qt's own default,
  // which lifts an earlier cap.
  setMaximumHeight(limit ? std::max(0, *limit) : QWIDGETSIZE_MAX);
  updateGeometry();
}

void QvOverlayCard::setContent(QWidget* content) {
  if (content == m_content) return;
  // The old content may already have been deleted elsewhere, in which case the guarded pointer
  // reads null and this is skipped. Otherwise it is hidden at once but deleted from the event
  // loop, so a handler running inside it can still replace it.
  if (QWidget* old = m_content) {
    old->hide();
    old->deleteLater();
  }
  m_content = content;
  if (content) {
    content->setParent(this);
    placeContent();
    // Changing a widget's parent hides it, so it has to be shown explicitly. Placing it first
    // means it first appears at its proper geometry.
    content->show();
  }
  updateGeometry();
}

int QvOverlayCard::chromeWidth() const {
  // A fully transparent border takes no room. With a visible border and left and right insets of
  // 12, the width is 2 * 1 + 12 + 12 = 26. contentRect() and chromeHeight() use the same test, and
  // the three must agree or the measured height would not fit the placed content.
  const int border = m_style.border.alpha() > 0 ? kBorderWidth : 0;
  return 2 * border + m_style.insets.left() + m_style.insets.right();
}

int QvOverlayCard::chromeHeight() const {
  const int border = m_style.border.alpha() > 0 ? kBorderWidth : 0;
  return 2 * border + m_style.insets.top() + m_style.insets.bottom();
}

QRect QvOverlayCard::contentRect() const {
  const int border = m_style.border.alpha() > 0 ? kBorderWidth : 0;
  return rect().marginsRemoved(m_style.insets + QMargins(border, border, border, border));
}

int QvOverlayCard::preferredHeight(const QWidget* widget, int width) {
  if (!widget) return 0;
  // Activation clears the cached heights of nested layouts too, which a change of a label's text
  // leaves stale until the layout is next activated (on show, or a turn of the event loop later).
  if (QLayout* layout = widget->layout()) layout->activate();
  // As a layout would size it: the hint, never below the minimum nor above the maximum.
  const int natural = widget->hasHeightForWidth()
                          ? widget->heightForWidth(width)
                          : widget->sizeHint().expandedTo(widget->minimumSizeHint()).height();
  // std::clamp needs a lower bound that is not above the upper one, so the minimum wins if the two
  // conflict: limits of 40 and 30 give 40.
  return std::clamp(natural, widget->minimumHeight(), std::max(widget->minimumHeight(), widget->maximumHeight()));
}

int QvOverlayCard::contentHeightFor(int contentWidth) const { return preferredHeight(m_content, contentWidth); }

int QvOverlayCard::heightForWidth(int width) const {
  // The content is measured at the width that is left inside the chrome. At width 300 with 26 of
  // chrome each way, the content gets 274; if it asks for 100 there, the card is 126 high, or 90
  // under a limit of 90. A card narrower than its chrome measures the content at width 0.
  const int natural = chromeHeight() + contentHeightFor(std::max(0, width - chromeWidth()));
  return m_heightLimit ? std::min(natural, std::max(0, *m_heightLimit)) : natural;
}

QSize QvOverlayCard::sizeHint() const {
  // A maximum width below the preferred one has to be applied before measuring, since wrapped
  // content grows taller as it gets narrower.
  const int width = std::min(m_preferredWidth, maximumWidth());
  return QSize(width, heightForWidth(width));
}

QSize QvOverlayCard::minimumSizeHint() const { return QSize(chromeWidth(), chromeHeight()); }

void QvOverlayCard::contentHintChanged() { updateGeometry(); }

bool QvOverlayCard::event(QEvent* event) {
  // The content has no layout above it to tell, so its size changes arrive here.
  if (event->type() == QEvent::LayoutRequest) {
    // Placed here as well because a new hint need not change the card's size, and then
    // resizeEvent() would not run. It comes before contentHintChanged(), which subclasses may
    // override.
    placeContent();
    contentHintChanged();
  }
  return QWidget::event(event);
}

void QvOverlayCard::resizeEvent(QResizeEvent*) { placeContent(); }

void QvOverlayCard::placeContent() {
  if (m_content) m_content->setGeometry(contentRect());
}

void QvOverlayCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto outline = [this](const QRectF& box, qreal radius) {
    QPainterPath path;
    if (!m_style.squareBottom) {
      path.addRoundedRect(box, radius, radius);
      return path;
    }
    // Rounded on top, square at the bottom.
    path.moveTo(box.left(), box.bottom());
    path.lineTo(box.left(), box.top() + radius);
    // Qt measures arc angles counterclockwise from three o'clock, so a sweep of -90 from 180 runs
    // clockwise from the left edge to the top. The second arc goes on from 90 to 0, down to the
    // right edge.
    path.arcTo(QRectF(box.left(), box.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(box.right() - radius, box.top());
    path.arcTo(QRectF(box.right() - 2 * radius, box.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    return path;
  };
  const QRectF box(rect());
  painter.fillPath(outline(box, m_style.radius), tokens::white);
  if (m_style.border.alpha() > 0) {
    // A pen is centred on its path. Moving the path in by half the line width keeps the whole line
    // inside the card: an edge at 0 is stroked along 0.5 and covers 0 to 1. The radius shrinks by
    // the same half, 12 to 11.5, so the line stays parallel to the filled corner.
    const qreal half = kBorderWidth / 2.0;
    painter.setPen(QPen(m_style.border, kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline(box.adjusted(half, half, -half, -half), m_style.radius - half));
  }
}

}  // namespace qv
