// Font, colour and text format of design-system labels.
#include "views/components/qv_text_label.h"

#include "views/components/qv_theme.h"

#include <QLabel>

namespace qv {

QLabel* createQvTextLabel(const tokens::TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(QvTheme::font(style));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, style.color);
  label->setPalette(palette);
  return label;
}

}  // namespace qv
