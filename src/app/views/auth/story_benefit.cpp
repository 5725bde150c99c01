// Size and painting of one benefit chip.
#include "views/auth/story_benefit.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetrics>
#include <QPainter>

namespace qv {

namespace {

// Paints a fixed-size chip, a translucent white pill holding an icon and one line of text. The
// width comes from the text, so sizeHint and paintEvent share the same constants and font and must
// stay in step.
constexpr int kHeight = 36;
constexpr int kStoryBenefitPaddingX = 14;
constexpr int kStoryBenefitGlyph = 16;
constexpr int kStoryBenefitGap = 8;

QFont chipFont() { return QvTheme::font(tokens::labelLarge); }

}  // namespace

StoryBenefit::StoryBenefit(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(m_params.text);
}

void StoryBenefit::setParams(Params params) {
  if (params == m_params) return;
  m_params = std::move(params);
  setAccessibleName(m_params.text);
  // The size policy is fixed to sizeHint, so the layout has to ask again after the text changes.
  updateGeometry();
  update();
}

QSize StoryBenefit::sizeHint() const {
  // 14 * 2 + 16 + 8 = 52 plus the text's advance: a text 100 wide makes a chip 152 wide.
  return {kStoryBenefitPaddingX * 2 + kStoryBenefitGlyph + kStoryBenefitGap + QFontMetrics(chipFont()).horizontalAdvance(m_params.text), kHeight};
}

void StoryBenefit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
  painter.setBrush(QColor(255, 255, 255, 38));
  // Half the height as radius gives full round ends: 36 high leaves a 35-high pill with radius
  // 17.5.
  painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  paintQvIcon(painter, m_params.icon, QRectF(kStoryBenefitPaddingX, (height() - kStoryBenefitGlyph) / 2.0, kStoryBenefitGlyph, kStoryBenefitGlyph), tokens::white);
  painter.setFont(chipFont());
  painter.setPen(tokens::white);
  // The text starts at 14 + 16 + 8 = 38 and gets the width less 52, exactly the advance measured
  // in sizeHint.
  painter.drawText(QRectF(kStoryBenefitPaddingX + kStoryBenefitGlyph + kStoryBenefitGap, 0, width() - kStoryBenefitPaddingX * 2 - kStoryBenefitGlyph - kStoryBenefitGap, height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_params.text);
}

}  // namespace qv
