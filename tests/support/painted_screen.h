// What the screen shows, read back from the window's backing store (the offscreen platform's
// screen), after the paints Qt has queued have run. Unlike QWidget::grab, which renders the widget
// afresh, this sees a change that never asked for a repaint as no change at all.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qv::test {

// Runs the queued paints: update() posts its request to the window, which paints and flushes.
inline void flushQueuedPaints() {
  for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
}

// The part of the screen `rect` (in the widget's coordinates, its whole area by default) covers.
inline QImage paintedOnScreen(const QWidget& widget, QRect rect = {}) {
  flushQueuedPaints();
  if (rect.isNull()) rect = widget.rect();
  const QWidget* window = widget.window();
  const QPoint at = widget.mapTo(window, rect.topLeft());
  QScreen* screen = window->screen();
  if (!screen) return {};
  return screen->grabWindow(window->winId(), at.x(), at.y(), rect.width(), rect.height())
      .toImage()
      .convertToFormat(QImage::Format_ARGB32);
}

// How many pixels differ between two images of the same size (all of them when the sizes differ).
inline int changedPixels(const QImage& before, const QImage& after) {
  if (before.size() != after.size()) return std::max(before.width() * before.height(), after.width() * after.height());
  int changed = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
  return changed;
}

// Whether the pixel at `at` is nearer in colour to `ink` than to `ground`: a glyph's stroke or
// fill covers that spot.
inline bool showsInk(const QImage& image, QPoint at, const QColor& ink, const QColor& ground) {
  const QColor pixel = image.pixelColor(at);
  const auto distance = [&pixel](const QColor& to) {
    const int r = pixel.red() - to.red(), g = pixel.green() - to.green(), b = pixel.blue() - to.blue();
    return r * r + g * g + b * b;
  };
  return distance(ink) < distance(ground);
}

}  // namespace qv::test
