// Cutting of the one-line label.
#include "views/portfolio/elided_text_label.h"

#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"

#include <QFontMetrics>

#include <algorithm>

namespace qv {

// Keeps the whole text in m_fullText and hands QLabel only the part that fits. Both setFullText
// and resizeEvent end in elide, which cuts for the current width. The preferred width and the
// accessible name come from the whole text, so cutting it changes neither.
ElidedTextLabel::ElidedTextLabel(const tokens::TextStyle& style, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFont(QvTheme::font(style));
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, style.color);
  setPalette(palette);
  // Ignored lets a layout make the label narrower or wider than its size hint.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedTextLabel::setFullText(const QString& text) {
  if (text == m_fullText && !this->text().isEmpty()) return;
  m_fullText = text;
  setAccessibleName(text);
  updateGeometry();
  elide();
}

QSize ElidedTextLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return QSize(metrics.horizontalAdvance(m_fullText) + 1, metrics.height());
}

// Zero width lets the row shrink past the text, while the height stays one line.
QSize ElidedTextLabel::minimumSizeHint() const { return QSize(0, QFontMetrics(font()).height()); }

void ElidedTextLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedTextLabel::elide() {
  const QString shown = QFontMetrics(font()).elidedText(m_fullText, Qt::ElideRight, std::max(0, width()));
  if (shown == text()) return;
  setText(shown);
  // The whole text stays within reach while it is cut.
  setToolTip(shown == m_fullText ? QString() : qvPlainToolTip(m_fullText));
}

}  // namespace qv
