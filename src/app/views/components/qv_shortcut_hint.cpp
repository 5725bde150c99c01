// Size and painting of the key hint chip.
#include "views/components/qv_shortcut_hint.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qv {

namespace {

// Measures and paints a small framed key label. Both functions take the same font, and the painter
// only centres the label, so the padding exists only if the box has the measured size.
constexpr int kShortcutHintPaddingX = 5;
constexpr int kShortcutHintPaddingY = 2;
constexpr qreal kShortcutHintRadius = 4;

QFont hintFont() { return QvTheme::font(tokens::labelMedium); }

}  // namespace

QSize qvShortcutHintSize(const QString& label) {
  const int text = int(std::ceil(QFontMetricsF(hintFont()).horizontalAdvance(label)));
  // A text 60.3 px wide rounds up to 61, giving 61 + 12 = 73 by 16 + 6 = 22.
  return QSize(1 + kShortcutHintPaddingX + text + kShortcutHintPaddingX + 1, 1 + kShortcutHintPaddingY + tokens::labelMedium.lineHeight + kShortcutHintPaddingY + 1);
}

void paintQvShortcutHint(QPainter& painter, const QRectF& box, const QString& label) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(tokens::strongBorder, 1));
  painter.setBrush(Qt::NoBrush);
  // Half a pixel inwards, the 1 px pen covers exactly the outermost pixels of the box.
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kShortcutHintRadius, kShortcutHintRadius);
  painter.setFont(hintFont());
  painter.setPen(tokens::labelMedium.color);
  painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label);
  painter.restore();
}

}  // namespace qv
