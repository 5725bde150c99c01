// Colour assertions for component snapshots.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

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

inline bool containsColour(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

// What the screen shows of `window`: the backing store the platform was last given, after the
// paints already asked for have run (QWidget::grab would paint anew, and hide a stale screen).
inline QImage screenImage(QWidget& window) {
  QWidget* top = window.window();
  for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
  return top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels that differ between two images of the same size, counted inside `area` only.
inline int changedPixels(const QImage& before, const QImage& after, const QRect& area) {
  int changed = 0;
  const QRect inside = area.intersected(before.rect()).intersected(after.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    }
  }
  return changed;
}

}  // namespace qv::test
