// The ring, its hole text and the legend of the ranking distribution card.
#include "views/components/ranking_distribution_card.h"

#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {
namespace {

// Builds a card with a lasting title and a body that rebuild() replaces when the parameters
// change: either a centred "Sin datos" or a ring beside its legend. The ring sizes its sections by
// the sum of the positive counts, while the text in the hole and the shares in the legend use the
// given total. Ring and dots paint from values copied at construction, so a change reaches them
// only as new widgets.
constexpr int kDistributionCardPadding = 16;
constexpr int kDistributionCardTitleGap = 14;
constexpr int kDistributionCardHalvesGap = 18;
constexpr int kDistributionCardDot = 8;
constexpr qreal kDistributionCardSectionGapDegrees = 1;
constexpr tokens::TextStyle kDistributionCardTotalText{24, 700, 28, tokens::text};

}  // namespace

// A hole radius of 48 and a thickness of 18 make an outer radius of 66, which leaves 9 px between
// the ring and each edge of its 150 px square. A change to one of these sizes has to keep that sum
// within half the side, or the ring is cut off.
class RankingDistributionCard::Ring final : public QWidget {
 public:
  Ring(QList<QvDistributionSegment> segments, int total, QString caption, QWidget* parent)
      : QWidget(parent), m_segments(std::move(segments)), m_total(total), m_caption(std::move(caption)) {
    setFixedSize(kRingSide, kRingSide);
    setAccessibleName(ringLabel(m_segments));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal outer = kHoleRadius + kRingThickness;
    const QRectF outerBox(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer));
    const QRectF innerBox(centre - QPointF(kHoleRadius, kHoleRadius), QSizeF(2 * kHoleRadius, 2 * kHoleRadius));
    // Negative counts add nothing here and are skipped when drawing, so the sweeps of the drawn
    // sections add up to 360 degrees.
    int sum = 0;
    int drawn = 0;
    for (const QvDistributionSegment& segment : m_segments) sum += std::max(0, segment.count);
    for (const QvDistributionSegment& segment : m_segments) drawn += segment.count > 0 ? 1 : 0;
    qreal start = 90;  // from the top, clockwise
    for (const QvDistributionSegment& segment : m_segments) {
      if (segment.count <= 0 || sum <= 0) continue;
      // Counts of 3 and 1 sweep 270 and 90 degrees; with the gap taken off, 269 and 89 are
      // painted.
      const qreal sweep = 360.0 * segment.count / sum;
      // A lone section gets no gap and closes into a full ring.
      const qreal gap = drawn > 1 ? kDistributionCardSectionGapDegrees : 0;
      QPainterPath section;
      section.arcMoveTo(outerBox, start - gap / 2);
      // Qt measures arc angles counter-clockwise, so the negative sweep follows the outer edge
      // clockwise. The inner arc then runs back the other way, and closing the path joins the ends
      // into a band. Half the gap comes off each end of the section.
      section.arcTo(outerBox, start - gap / 2, -(sweep - gap));
      section.arcTo(innerBox, start - sweep + gap / 2, sweep - gap);
      section.closeSubpath();
      painter.fillPath(section, segment.color);
      start -= sweep;
    }
    // The texts get the hole less 4 px on each side, 88 px in width. The total's line ends 4 px
    // below the centre, where the caption's line begins.
    const QRectF hole = innerBox.adjusted(4, 4, -4, -4);
    painter.setPen(kDistributionCardTotalText.color);
    painter.setFont(QvTheme::font(kDistributionCardTotalText));
    painter.drawText(QRectF(hole.left(), hole.center().y() - kDistributionCardTotalText.lineHeight + 4, hole.width(),
                            kDistributionCardTotalText.lineHeight),
                     Qt::AlignCenter, QString::number(m_total));
    painter.setPen(tokens::bodySmall.color);
    painter.setFont(QvTheme::font(tokens::bodySmall));
    painter.drawText(QRectF(hole.left(), hole.center().y() + 4, hole.width(), tokens::bodySmall.lineHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_caption);
  }

 private:
  QList<QvDistributionSegment> m_segments;
  int m_total;
  QString m_caption;
};

namespace {

// The colour mark before a legend row, a circle that fills its 8 px square.
class DistributionCardDot final : public QWidget {
 public:
  DistributionCardDot(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedSize(kDistributionCardDot, kDistributionCardDot);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  QColor m_color;
};

}  // namespace

RankingDistributionCard::RankingDistributionCard(Params params, QWidget* parent)
    : QFrame(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("rankingDistributionCard"));
  setProperty("qvCard", true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kDistributionCardPadding, kDistributionCardPadding, kDistributionCardPadding,
                             kDistributionCardPadding);
  layout->setSpacing(kDistributionCardTitleGap);
  layout->addWidget(createQvTextLabel(tokens::headlineSmall, QStringLiteral("Distribución de rankings"), this));
  // The body has a layout of its own, so rebuild() can exchange it and leave the title alone.
  m_content = new QVBoxLayout();
  m_content->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(m_content, 1);
  rebuild();
}

void RankingDistributionCard::setParams(Params params) {
  // Equal parameters keep the present widgets; a difference replaces them, so a pointer taken from
  // ring() or emptyLabel() should not be kept across this call.
  if (params == m_params) return;
  m_params = std::move(params);
  rebuild();
}

QString RankingDistributionCard::shareText(int count, int total) {
  // The factor 100.0 moves the sum to floating point, which keeps the fraction and avoids int
  // overflow: 3 of 8 gives 37.5. A total of zero or less yields a share of 0 instead of a division
  // by it.
  const double share = total > 0 ? count * 100.0 / total : 0;
  return QString::number(count) + QStringLiteral(" · ") + QString::number(share, 'f', 1) + QStringLiteral("%");
}

QString RankingDistributionCard::ringLabel(const QList<QvDistributionSegment>& segments) {
  QStringList parts;
  for (const QvDistributionSegment& segment : segments)
    parts << segment.label + QStringLiteral(": ") + QString::number(segment.count);
  return parts.join(QStringLiteral(", "));
}

QStringList RankingDistributionCard::legendShares() const {
  QStringList texts;
  for (const QLabel* label : m_shares) texts << label->text();
  return texts;
}

void RankingDistributionCard::rebuild() {
  // The old body lives on until the event loop deletes it, so a rebuild started from one of its
  // own handlers does not destroy it in mid-call. Its ring and labels go with it, which is why the
  // pointers to them are cleared below.
  if (m_body) {
    m_content->removeWidget(m_body);
    m_body->deleteLater();
  }
  m_ring = nullptr;
  m_empty = nullptr;
  m_shares.clear();
  m_body = new QWidget(this);
  m_content->addWidget(m_body, 1);

  // Only an empty list or a total of 0 leads here. Segments that all count 0 under another total
  // still get a ring, with no sections in it, and a legend.
  if (m_params.segments.isEmpty() || m_params.total == 0) {
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_empty = createQvTextLabel(tokens::bodySmall, QStringLiteral("Sin datos"), m_body);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty, 1);
    return;
  }
  auto* row = new QHBoxLayout(m_body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kDistributionCardHalvesGap);
  m_ring = new Ring(m_params.segments, m_params.total, m_params.caption, m_body);
  row->addWidget(m_ring, 1, Qt::AlignCenter);
  auto* legend = new QVBoxLayout();
  legend->setSpacing(8);
  // This stretch and its twin after the rows keep the legend vertically centred beside the ring.
  legend->addStretch(1);
  for (const QvDistributionSegment& segment : m_params.segments) {
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    line->addWidget(new DistributionCardDot(segment.color, m_body), 0, Qt::AlignVCenter);
    line->addWidget(createQvTextLabel(tokens::bodyMedium, segment.label, m_body), 1);
    QLabel* share = createQvTextLabel(tokens::labelLarge, shareText(segment.count, m_params.total), m_body);
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(share);
    m_shares << share;
    legend->addLayout(line);
  }
  legend->addStretch(1);
  row->addLayout(legend, 1);
}

}  // namespace qv
