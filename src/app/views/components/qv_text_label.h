// A plain-text label in one style of the type scale, drawn in that style's colour.
#pragma once

#include "views/components/qv_tokens.h"

#include <QString>

class QLabel;
class QWidget;

namespace qv {

// Server and user text never turns into rich text here.
QLabel* createQvTextLabel(const tokens::TextStyle& style, QWidget* parent = nullptr);
// The same in `color` instead of the style's own (an error line, text on the accent).
QLabel* createQvTextLabel(const tokens::TextStyle& style, const QColor& color, QWidget* parent);

// A tooltip that shows `text` as it stands: tooltips take anything that looks like markup as rich
// text, so such a text is handed over escaped.
QString qvPlainToolTip(const QString& text);

}  // namespace qv
