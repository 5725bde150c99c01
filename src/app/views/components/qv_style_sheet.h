// Style-sheet pieces shared by components that host standard Qt widgets (line edits, scroll
// areas), written from the tokens.
#pragma once

#include <QColor>
#include <QString>

namespace qv {

// "rgba(r, g, b, a)" for a style sheet.
QString qvCss(const QColor& color);

// A transparent scroll area whose bar in `orientation` is a thin rounded handle `thickness` wide
// with no arrow buttons.
QString qvThinScrollBarStyle(Qt::Orientation orientation, int thickness);

}  // namespace qv
