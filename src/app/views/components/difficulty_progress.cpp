// Painting of the difficulty bar.
#include "views/components/difficulty_progress.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

// Paints a rounded track, a gradient fill over its left share and the value text at the right
// edge. The value is clamped once at construction and has no setter, so the accessible name built
// there keeps matching what is painted.
DifficultyProgress::DifficultyProgress(double difficulty, QWidget* parent)
    : QWidget(parent), m_value(std::clamp(difficulty, 0.0, 100.0)) {
  setAccessibleName(QStringLiteral("Dificultad ") + valueText() + QStringLiteral(" sobre 100"));
}

QString DifficultyProgress::valueText() const { return QString::number(m_value, 'f', 1); }

void DifficultyProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // At the hinted 125 by 20 the bar is 125 - 8 - 34 = 83 wide and starts at y = 6. Below 42 pixels
  // the width is held at 0 instead of turning negative.
  const QRectF bar(0, (height() - kBarHeight) / 2.0, std::max(0, width() - kGap - kValueWidth), kBarHeight);
  QPainterPath track;
  track.addRoundedRect(bar, kBarHeight / 2.0, kBarHeight / 2.0);
  painter.fillPath(track, tokens::border);
  if (m_value > 0) {
    // The gradient runs over the whole bar, not the fill, so a value of 50 ends in amber.
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, QColor(0x1F, 0xAE, 0x63));
    gradient.setColorAt(0.5, QColor(0xF4, 0xB6, 0x3F));
    gradient.setColorAt(1, QColor(0xE6, 0x50, 0x50));
    QPainterPath filled;
    filled.addRoundedRect(QRectF(bar.topLeft(), QSizeF(bar.width() * m_value / 100.0, bar.height())), kBarHeight / 2.0,
                          kBarHeight / 2.0);
    painter.fillPath(filled, gradient);
  }
  painter.setFont(QvTheme::font(tokens::labelLarge));
  painter.setPen(tokens::text);
  painter.drawText(QRectF(width() - kValueWidth, 0, kValueWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                   valueText());
}

}  // namespace qv
