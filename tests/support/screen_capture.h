// What a window shows on screen: its backing store as the screen holds it (QScreen::grabWindow,
// served by the offscreen platform), not a fresh paint of the widgets (QWidget::grab), so a frame
// painted before the layout settled is seen as the user saw it. `saveScreenShot` keeps it as a PNG
// under the folder of QV_SCREENSHOT_DIR, else the system's temporary folder.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>

namespace qv::test {

// The window of `widget` as on screen, one device pixel per logical pixel; null before it is shown.
inline QImage screenImage(const QWidget& widget) {
  const QWidget* window = widget.window();
  const QWindow* handle = window->windowHandle();
  QScreen* screen = handle ? handle->screen() : QGuiApplication::primaryScreen();
  if (!handle || !screen) return {};
  return screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Shows `widget` (a window, or a widget in a window already on screen) and returns the first frame
// the screen got of its window: one turn of the event loop handles what was queued until then and
// paints; layout passes queued by that turn come later.
inline QImage showFirstFrame(QWidget& widget) {
  widget.show();
  QCoreApplication::processEvents();
  return screenImage(widget);
}

// `image` cut to `widget`'s rectangle in its window.
inline QImage screenImageOf(const QImage& image, const QWidget& widget) {
  return image.copy(QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()));
}

// The path the PNG was written to, empty when it could not be written.
inline QString saveScreenShot(const QImage& image, const QString& name) {
  QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = QDir::temp().filePath(QStringLiteral("quorvanta-shots"));
  if (!QDir().mkpath(folder)) return {};
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  return image.save(path) ? path : QString();
}

}  // namespace qv::test
