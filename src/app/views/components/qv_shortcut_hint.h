// The framed key hint ("Ctrl Shift F") that search boxes show at their right end.
#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace qv {

// The chip's size around `label`: 11/600 text, 5 and 2 inside a 1 px border.
QSize qvShortcutHintSize(const QString& label);
// The chip filling `box`: a 1 px strong border with radius 4 around the label.
void paintQvShortcutHint(QPainter& painter, const QRectF& box, const QString& label);

}  // namespace qv
