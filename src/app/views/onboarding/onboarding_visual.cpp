// Painting of the three example illustrations: the opportunity's two metrics and its pill, three
// ranked competitors with their strength bars, and visibility bars rising after a change.
#include "views/onboarding/onboarding_visual.h"

#include "views/components/qv_icon.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_shadow.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_transition.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace qv {

namespace {

// Paints one of three fixed example pictures onto the widget's frame and gives screen readers a
// single name for it. The paint event draws the gradient ground and its outline, then passes the
// same painter to the routine for the current kind. That routine totals the height of its parts,
// asks for a centred column of that height and works downwards through it. The small drawing
// helpers change the painter's pen, brush and font without restoring them, so each drawing step
// sets what it needs. The kind is the only state, and both the picture and the spoken name are
// read from it.
constexpr qreal kFrameRadius = 16;
constexpr qreal kContentMaxWidth = 360;
constexpr qreal kSideMargin = 24;
constexpr QColor kOrange{0xF9, 0x73, 0x16};

void drawText(QPainter& painter, const QRectF& box, const tokens::TextStyle& style, const QColor& color,
              Qt::Alignment alignment, const QString& text) {
  // Font and pen are set on every call because the helpers leave their own behind: a badge, for
  // one, ends its circle with no pen, and text drawn with that would not show.
  painter.setFont(QvTheme::font(style));
  painter.setPen(color);
  painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// A white tile with the small shadow, as the cards of the workspace.
void tile(QPainter& painter, const QRectF& box) {
  paintQvShadow(painter, box, tokens::radiusLarge, tokens::shadowSmall);
  paintQvRoundedBox(painter, box, tokens::radiusLarge, tokens::white, tokens::border, 1);
}

// An icon in a circle of its own colour, lightly onboardingVisualTinted.
void badge(QPainter& painter, const QPointF& centre, qreal diameter, QvIcon icon, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(qvWithAlpha(color, 30));
  painter.drawEllipse(centre, diameter / 2, diameter / 2);
  // The icon takes 55% of the circle: a badge 36 across holds a glyph of 19.8, centred on the same
  // point.
  const qreal glyph = diameter * 0.55;
  paintQvIcon(painter, icon, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph), color);
}

// The column the example stands in: at most 360 wide, centred, `height` high.
QRectF content(const QRectF& frame, qreal height) {
  // A widget 420 wide has a frame of 419, which leaves 371 between the margins, so the cap of 360
  // applies. At the minimum width of 240 the column is 239 - 48 = 191 wide.
  const qreal width = std::min(kContentMaxWidth, frame.width() - 2 * kSideMargin);
  return QRectF(frame.center().x() - width / 2, frame.center().y() - height / 2, width, height);
}

void paintOpportunity(QPainter& painter, const QRectF& frame) {
  constexpr qreal kTile = 64, kGap = 12, kPillGap = 20, kPill = 34;
  // Two tiles, the gap between them, the gap above the pill and the pill: 128 + 12 + 20 + 34 =
  // 194. A part added below must be added here too, or the example no longer sits centred.
  const QRectF area = content(frame, 2 * kTile + kGap + kPillGap + kPill);
  struct Metric {
    QvIcon icon;
    const char* name;
    const char* value;
    QColor color;
  };
  const std::array<Metric, 2> metrics{{{QvIcon::search, "Demanda", "82", tokens::primary},
                                       {QvIcon::speedometer, "Dificultad", "34", tokens::success}}};
  qreal top = area.top();
  for (const Metric& metric : metrics) {
    const QRectF box(area.left(), top, area.width(), kTile);
    tile(painter, box);
    badge(painter, QPointF(box.left() + 16 + 18, box.center().y()), 36, metric.icon, metric.color);
    // The name starts 66 in, past the left padding, the badge and a gap of 14. The value shares
    // the tile but is aligned to the right, so the two are kept apart only by the tile's width.
    drawText(painter, box.adjusted(16 + 36 + 14, 0, -16, 0), tokens::labelLarge, tokens::secondaryText,
             Qt::AlignLeft, QString::fromUtf8(metric.name));
    drawText(painter, box.adjusted(16, 0, -18, 0), tokens::titleLarge, metric.color, Qt::AlignRight,
             QString::fromUtf8(metric.value));
    top += kTile + kGap;
  }
  // The loop has already added a tile gap after the last tile. Swapping it for the pill's larger
  // gap adds 8, so the pill starts 152 + 8 = 160 below the column's top.
  top += kPillGap - kGap;

  const QString pillText = QStringLiteral("Oportunidad detectada");
  const QFont pillFont = QvTheme::font(tokens::labelLarge);
  const qreal textWidth = QFontMetricsF(pillFont).horizontalAdvance(pillText);
  constexpr qreal kCheck = 16, kPad = 14, kSpace = 8;
  // The pill hugs its measured text, 52 wider than it, but never grows past the column.
  const qreal pillWidth = std::min(area.width(), kPad + kCheck + kSpace + textWidth + kPad);
  const QRectF pill(area.center().x() - pillWidth / 2, top, pillWidth, kPill);
  paintQvRoundedBox(painter, pill, kPill / 2, qvWithAlpha(tokens::success, 36), qvWithAlpha(tokens::success, 90), 1);
  paintQvIcon(painter, QvIcon::check, QRectF(pill.left() + kPad, pill.center().y() - kCheck / 2, kCheck, kCheck),
              tokens::success);
  // The right inset is 10 instead of 14, so an uncapped pill gives the text 4 more than its
  // measured width. A box of exactly that width could clip the last letter through rounding.
  drawText(painter, pill.adjusted(kPad + kCheck + kSpace, 0, -kPad + 4, 0), tokens::labelLarge,
           tokens::success.darker(125), Qt::AlignLeft, pillText);
}

void paintCompetition(QPainter& painter, const QRectF& frame) {
  constexpr qreal kRow = 60, kGap = 12, kTrack = 10;
  // Three rows and two gaps make 204.
  const QRectF area = content(frame, 3 * kRow + 2 * kGap);
  struct Rank {
    qreal strength;
    QColor color;
  };
  const std::array<Rank, 3> ranks{{{0.88, tokens::primary}, {0.68, tokens::purple}, {0.46, kOrange}}};
  qreal top = area.top();
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    const Rank& rank = ranks[i];
    const QRectF box(area.left(), top, area.width(), kRow);
    tile(painter, box);
    drawText(painter, QRectF(box.left() + 16, box.top(), 18, kRow), tokens::headlineMedium, tokens::text,
             Qt::AlignLeft, QString::number(i + 1));
    badge(painter, QPointF(box.left() + 16 + 20 + 18, box.center().y()), 36, QvIcon::apps, rank.color);
    // The track starts 88 into the row, after the number and the badge, and ends 18 before its
    // right edge. In a row 360 wide it is 254 long.
    const qreal trackLeft = box.left() + 16 + 20 + 36 + 16;
    const QRectF track(trackLeft, box.center().y() - kTrack / 2, box.right() - 18 - trackLeft, kTrack);
    paintQvRoundedBox(painter, track, kTrack / 2, tokens::disabledFill);
    QRectF filled = track;
    // The bar keeps the track's left edge and height, and strength is a fraction from 0 to 1: 0.88
    // of a 254 track fills about 223.5.
    filled.setWidth(track.width() * rank.strength);
    paintQvRoundedBox(painter, filled, kTrack / 2, rank.color);
    top += kRow + kGap;
  }
}

void paintGrowth(QPainter& painter, const QRectF& frame) {
  constexpr qreal kCaption = 20, kChart = 150, kGap = 14, kLine = 24;
  const QRectF area = content(frame, kCaption + kGap + kChart + kGap + kLine);
  drawText(painter, QRectF(area.left(), area.top(), area.width(), kCaption), tokens::labelLarge, tokens::secondaryText,
           Qt::AlignLeft, QStringLiteral("Visibilidad"));

  // Heights are in the widget's own units, not percentages, so the tallest must stay within the
  // chart's 150.
  const std::array<qreal, 6> heights{46, 66, 58, 95, 118, 142};
  const QRectF chart(area.left(), area.top() + kCaption + kGap, area.width(), kChart);
  painter.setPen(QPen(tokens::border, 1));
  // The half unit puts the line of width 1 just under the bars instead of straddling their feet.
  painter.drawLine(QPointF(chart.left(), chart.bottom() + 0.5), QPointF(chart.right(), chart.bottom() + 0.5));
  const qreal slot = chart.width() / heights.size();
  // In a column 360 wide each slot is 60, and 62% of it would be 37.2, so the bar stops at 34 with
  // 13 free on either side. In a column of 191 the share wins, at about 19.7.
  const qreal barWidth = std::min<qreal>(34, slot * 0.62);
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const QRectF bar(chart.left() + slot * i + (slot - barWidth) / 2, chart.bottom() - heights[i], barWidth,
                     heights[i]);
    // The bars after the change stand out from those before it.
    const bool afterChange = i >= 3;
    QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
    fill.setColorAt(0, afterChange ? tokens::primary : qvWithAlpha(tokens::primary, 110));
    fill.setColorAt(1, afterChange ? tokens::info : qvWithAlpha(tokens::info, 70));
    QPainterPath shape;
    shape.addRoundedRect(bar, 6, 6);
    painter.fillPath(shape, fill);
  }

  const QRectF line(area.left(), chart.bottom() + kGap, area.width(), kLine);
  constexpr qreal kArrow = 20;
  paintQvIcon(painter, QvIcon::trendingUp, QRectF(line.left(), line.center().y() - kArrow / 2, kArrow, kArrow),
              tokens::success);
  drawText(painter, line.adjusted(kArrow + 8, 0, 0, 0), tokens::labelLarge, tokens::success.darker(125), Qt::AlignLeft,
           QStringLiteral("Cambio medido"));
}

// One image for screen readers, named by its label; the painted texts are not read one by one.
class OnboardingVisualAccessible final : public QAccessibleWidget {
 public:
  explicit OnboardingVisualAccessible(QWidget* visual) : QAccessibleWidget(visual, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    // The name is worked out from the widget's current kind on each request, so nothing here needs
    // refreshing when the slide changes. The cast relies on this class being installed for
    // OnboardingVisual alone.
    if (t == QAccessible::Name) return OnboardingVisual::label(static_cast<OnboardingVisual*>(widget())->kind());
    return QAccessibleWidget::text(t);
  }
};

}  // namespace

OnboardingVisual::OnboardingVisual(OnboardingVisualKind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
  installQvAccessibleFactory<OnboardingVisual, OnboardingVisualAccessible>();
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OnboardingVisual::setKind(OnboardingVisualKind kind) {
  // The page sets the kind on each render of the first three slides, also when only the saving
  // flag or the error changed. Leaving early avoids a needless repaint and a repeated
  // announcement.
  if (kind == m_kind) return;
  m_kind = kind;
  update();
  // Sent after the new kind is stored, because a screen reader may ask for the name again while
  // handling the event.
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

QString OnboardingVisual::label(OnboardingVisualKind kind) {
  switch (kind) {
    case OnboardingVisualKind::opportunity:
      return QStringLiteral("Ejemplo de una oportunidad con demanda alta y dificultad moderada.");
    case OnboardingVisualKind::competition:
      return QStringLiteral("Ejemplo de tres competidores ordenados por posición y fortaleza.");
    case OnboardingVisualKind::growth:
      return QStringLiteral("Ejemplo de una gráfica de visibilidad ascendente después de un cambio medido.");
  }
  // Reached only by a value outside the three enumerators, which gets an empty label.
  return {};
}

QSize OnboardingVisual::sizeHint() const { return QSize(420, kHeight); }

QSize OnboardingVisual::minimumSizeHint() const { return QSize(240, kHeight); }

void OnboardingVisual::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The outline is 1 wide and centred on its path, so the inset of half a unit keeps it whole
  // inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient ground(frame.topLeft(), frame.bottomRight());
  ground.setColorAt(0, QColor(0xEE, 0xF3, 0xFF));
  ground.setColorAt(1, QColor(0xF5, 0xF0, 0xFF));
  QPainterPath shape;
  shape.addRoundedRect(frame, kFrameRadius, kFrameRadius);
  painter.fillPath(shape, ground);
  painter.setPen(QPen(qvWithAlpha(tokens::primary, 28), 1));
  // The outline has to come before the example: the painter still has no brush here, whereas a
  // badge leaves one set, and drawPath would then fill the whole frame with it.
  painter.drawPath(shape);

  switch (m_kind) {
    case OnboardingVisualKind::opportunity:
      paintOpportunity(painter, frame);
      break;
    case OnboardingVisualKind::competition:
      paintCompetition(painter, frame);
      break;
    case OnboardingVisualKind::growth:
      paintGrowth(painter, frame);
      break;
  }
}

}  // namespace qv
