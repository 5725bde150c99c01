// Font, colour and text format of design-system labels.
#include "views/components/qv_text_label.h"

#include "views/components/qv_theme.h"

#include <QLabel>
#include <QTextDocument>

namespace qv {

// Makes labels and tooltips that show foreign text literally. This overload passes the style's own
// colour to the one below.
QLabel* createQvTextLabel(const tokens::TextStyle& style, QWidget* parent) {
  return createQvTextLabel(style, style.color, parent);
}

QLabel* createQvTextLabel(const tokens::TextStyle& style, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(QvTheme::font(style));
  QPalette palette = label->palette();
  // Set without a colour group, so a disabled label keeps the same colour.
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

QString qvPlainToolTip(const QString& text) {
  // Text like "<b>x</b>" is escaped into rich text that displays the tags; other text passes
  // unchanged.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

}  // namespace qv
