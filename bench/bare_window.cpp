// The baseline of the start-up benchmark: the barest Qt Widgets window, a QLabel in a
// QApplication, with the host window's title and frame, closed like any window.
#include <QApplication>
#include <QLabel>
#include <QScreen>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Quorvanta"));
  label.setAlignment(Qt::AlignCenter);
  label.setWindowTitle(QStringLiteral("Quorvanta"));
  const QRect available = app.primaryScreen() ? app.primaryScreen()->availableGeometry() : QRect(0, 0, 1440, 900);
  const QSize size(qMin(1280, available.width()), qMin(820, available.height()));
  label.setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
  label.show();
  return app.exec();
}
