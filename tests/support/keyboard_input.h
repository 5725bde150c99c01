// Typing as the keyboard does: key presses sent to the window, which hands them to whatever has
// the focus there (and Tab moves it), rather than to a widget the test chose.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace qv::test {

// "\t" in `text` is Tab.
inline void typeAtFocus(QWidget& window, const QString& text) {
  QWindow* handle = window.window()->windowHandle();
  for (const QChar c : text) {
    if (c == QLatin1Char('\t')) {
      QTest::keyClick(handle, Qt::Key_Tab);
    } else {
      QTest::keyClick(handle, c.toLatin1());
    }
  }
}

}  // namespace qv::test
