// The thin scroll bar of menus and tab rows.
#include "views/components/qv_style_sheet.h"

#include "views/components/qv_tokens.h"

namespace qv {

// Writes style-sheet text from colours and sizes. Alpha is put out on the same 0 to 255 scale as
// the other channels, so the scroll handle's colour becomes "rgba(140, 147, 163, 140)".
QString qvCss(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString qvThinScrollBarStyle(Qt::Orientation orientation, int thickness) {
  const bool vertical = orientation == Qt::Vertical;
  const QString bar = vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal");
  const QColor handle(tokens::faintText.red(), tokens::faintText.green(), tokens::faintText.blue(), 140);
  // Each arg call fills the lowest placeholders still left: %1 and %2, then %3, then %4 to %6, so
  // the calls must keep this order. The margin takes 1 px off each long side of the handle: at
  // thickness 8 it is 6 px wide, which the radius of 3 rounds fully.
  return QStringLiteral("QScrollArea { background: transparent; border: none; }\n"
                        "QScrollBar:%1 { background: transparent; %2: %3px; margin: 0; }\n"
                        "QScrollBar::handle:%1 { background: %4; border-radius: 3px; min-%5: 24px; margin: %6; }\n"
                        "QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { %5: 0; }\n"
                        "QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: none; }")
      .arg(bar, vertical ? QStringLiteral("width") : QStringLiteral("height"))
      .arg(thickness)
      .arg(qvCss(handle), vertical ? QStringLiteral("height") : QStringLiteral("width"),
           vertical ? QStringLiteral("2px 1px") : QStringLiteral("1px 2px"));
}

}  // namespace qv
