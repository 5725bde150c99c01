// Colour assertions for component snapshots, and what the screen shows.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>

#include "support/screen_shots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv::test {

inline bool near(const QColor& a, const QColor& b, int tolerance = 1) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline ::testing::AssertionResult colourIs(const QColor& actual, const QColor& expected) {
  if (near(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "colour " << actual.name(QColor::HexArgb).toStdString() << ", expected "
                                       << expected.name(QColor::HexArgb).toStdString();
}

// `top` drawn over the opaque `bottom`.
inline QColor over(const QColor& top, const QColor& bottom) {
  const qreal a = top.alphaF();
  return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                          top.blueF() * a + bottom.blueF() * (1 - a));
}

// How far apart two opaque colours read to the eye, as the ratio of their relative luminances
// (each plus 0.05): 1 for the same lightness whatever the hue, 21 for black on white. Marks that
// must be seen, like a focus ring, want at least 3 against what lies next to them.
inline qreal contrastRatio(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto linear = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const qreal la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline bool containsColour(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

// What the screen shows, read back from the window's backing store (the offscreen platform's
// screen). Unlike QWidget::grab, which paints the widgets afresh, this sees a change that never
// asked for a repaint as no change at all, and a frame painted before the layout settled as the
// user saw it.

// Runs the paints already asked for: update() posts its request to the window, which paints and
// flushes.
inline void flushQueuedPaints() {
  for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
}

// The screen's copy of `rect` of `widget` (its whole window by default) as it is now, without
// running anything queued; null before the window is on screen.
inline QImage screenImageNow(const QWidget& widget, QRect rect = {}) {
  const QWidget* window = widget.window();
  QScreen* screen = window->windowHandle() ? window->windowHandle()->screen() : nullptr;
  if (!screen) return {};
  if (rect.isNull()) rect = widget.rect();
  const QPoint at = widget.mapTo(window, rect.topLeft());
  return screen->grabWindow(window->winId(), at.x(), at.y(), rect.width(), rect.height())
      .toImage()
      .convertToFormat(QImage::Format_ARGB32);
}

// What the screen shows of `widget`'s whole window once the paints already asked for have run.
inline QImage screenImage(const QWidget& widget) {
  flushQueuedPaints();
  return screenImageNow(*widget.window());
}

// What the screen shows of `rect` of `widget` (all of it by default) once the queued paints ran.
inline QImage paintedOnScreen(const QWidget& widget, QRect rect = {}) {
  flushQueuedPaints();
  return screenImageNow(widget, rect);
}

// Shows `widget` (a window, or a widget in a window already on screen) and returns the first frame
// the screen got of its window: one turn of the event loop handles what was queued until then and
// paints; layout passes queued by that turn come later.
inline QImage showFirstFrame(QWidget& widget) {
  widget.show();
  QCoreApplication::processEvents();
  return screenImageNow(*widget.window());
}

// `image` of a window cut to `widget`'s rectangle in it.
inline QImage screenImageOf(const QImage& image, const QWidget& widget) {
  return image.copy(QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()));
}

// Pixels that differ between two images, counted inside `area` (everywhere by default); images of
// different sizes differ everywhere.
inline int changedPixels(const QImage& before, const QImage& after, const QRect& area = {}) {
  if (area.isNull() && before.size() != after.size()) {
    return std::max(before.width() * before.height(), after.width() * after.height());
  }
  int changed = 0;
  const QRect inside = (area.isNull() ? before.rect() : area).intersected(before.rect()).intersected(after.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    }
  }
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

// Keeps `image` as a PNG in the shots folder (QV_SCREENSHOT_DIR, else this process's own); the
// path written, empty when it could not be written.
inline QString saveScreenShot(const QImage& image, const QString& name) {
  const QString path = shotPath({}, name + QStringLiteral(".png"));
  return image.save(path) ? path : QString();
}

// Whether `widget` lies whole inside `outer`, itself given in `window`'s coordinates, with at
// least `margins` free on each side.
inline ::testing::AssertionResult liesInside(const QWidget& widget, const QWidget& window, QRect outer,
                                            QMargins margins = {}) {
  const QRect shown(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  const QRect room = outer.marginsRemoved(margins);
  if (widget.isVisibleTo(&window) && room.contains(shown)) return ::testing::AssertionSuccess();
  const auto text = [](QRect r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
  };
  return ::testing::AssertionFailure() << widget.objectName().toStdString() << " at " << text(shown)
                                       << (widget.isVisibleTo(&window) ? "" : " hidden") << ", room " << text(room);
}

}  // namespace qv::test
